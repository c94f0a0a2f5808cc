// The video-decoder chip on the VIP bus: detection, register access, power-
// up, default registers, block resets, its three PLLs and the PLL search,
// the millisecond delay and the time-stamp stopwatch.
#pragma once
#include "decoder_regs/register_names.h"
#include "inc/qrl_types.h"

struct DecoderDevice {
    u8 vip_device;     // 0..3, 0xFF when none was found
    u8 i2c_10bit;
    u16 i2c_address;
    i16 direct_mode;   // 1: blocks programmed by registers, 0: host-command mode
    i16 graphics_console;
};
extern DecoderDevice decoder_device;

// The path every decoder register access takes: the automatic VIP
// accessors, unless a program reaches the chip another way.
struct DECODER_REG_PATH {
    u32 (*read32)(u16 offset);
    void (*write32)(u16 offset, u32 value);
};
extern DECODER_REG_PATH decoder_reg_path;

void decoder_read_reg(u32 offset, u32* value);
void decoder_write_reg(u32 offset, u32 value);
// The register's value, read through decoder_read_reg.
u32 decoder_reg(u32 offset);
int decoder_detect(u16* chip_id);
void decoder_power_up();
// dsp_pll: the program's DSP PLL option, 0 for the default.
void decoder_load_defaults(u32 dsp_pll);
void decoder_reset_block(u8 block);
void decoder_set_pll(u32 value, u8 pll);
// A PLL register's fields: M in bits 10..0, N in bits 21..11, P in bits 27..24.
constexpr u32 PLL_M_MAX = 0x7FF, PLL_N_MAX = 0x7FF, PLL_P_MAX = 0xF;
constexpr u32 PLL_N_SHIFT = 11, PLL_P_SHIFT = 24;
// No range check: a value too large for its field spills into the next.
constexpr u32 pll_value(u32 m, u32 n, u32 p) { return p << PLL_P_SHIFT | n << PLL_N_SHIFT | m; }
u32 decoder_calc_pll(double reference, float target);

void delay_ms(u32 ms);
void tsc_timer_start();
void tsc_timer_lap();
void tsc_timer_read(u32* high, u32* low);

void decoder_reset_state();
