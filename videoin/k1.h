// The first-generation decoder: register access by register index (plain
// and through the chip's indirect window), start-up, stop, the choice of
// video standard, video input and reference crystal, and the five small
// video-BIOS calls kept beside it.  The per-standard register values and
// their writers are in k1_standards.h.
#pragma once
#include "inc/qrl_types.h"
#include "qrl/regmap.h"

constexpr u8 NUM_VID_STDS = 9;

// The module state, for the whole run.
struct K1State {
    u8 device;    // VIP device of the chip
    u8 standard;  // current video standard 0..8
    u8 input;     // current video input: 0-4 composite, 5-6 S-video
    u8 crystal;   // reference crystal in whole MHz, 27 or 29
    u8 revision;  // low byte of the revision register, stored by k1_start
};
extern K1State k1_state;

// Each returns the 1 or 0 of the VIP cycle; register index x 4 is the VIP
// address on the module's device.
int k1_read_reg(u16 index, u32* value);
int k1_read_reg16(u16 index, u32* value);
int k1_read_reg8(u16 index, u32* value);
int k1_write_reg(u16 index, u32 value);
int k1_write_reg16(u16 index, u32 value);
int k1_write_reg8(u16 index, u32 value);
// The owned bits of a register := value: a whole write when every bit is
// owned, else a read-modify-write that keeps the others.
void k1_write_field(u16 index, u32 owned, u32 value);
// A named field of the rows := value.
void k1_write_field(RegField f, u32 value);
// Through the indirect window: 1 done, 0 not acknowledged within 1000
// polls (a failed read leaves *value as it was).
int k1_write_indirect(u16 address, u32 value);
int k1_read_indirect(u16 address, u32* value);
void k1_set_device(u8 device);

// 1 when a VIP device 0-3 answered with the chip's VIP id and the chip was
// started; 0 when none did (after the VIP port set-up, nothing written).
int k1_start();
void k1_stop();
// Standards above 8 are ignored.
void k1_set_standard(u8 standard);
u8 k1_get_standard();
// Waits 400 ms for the input to settle.
void k1_select_input(u8 input);
// Select the crystal and reprogram the video PLL for the current standard.
void k1_set_xtal27();
void k1_set_xtal29();

// Video-BIOS calls: the A015h option bit 1 and the A016h TV standard.
int vbios_a015_set();
int vbios_a015_clear();
int vbios_a015_query();
void vbios_set_tv_standard(u8 standard);
u8 vbios_get_tv_standard();

// The module state as at load time.
void k1_reset_state();
