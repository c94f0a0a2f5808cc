// The board's I2C buses: the graphics chip's I2C engine and two bit-banged
// GPIO lines, each offering the same write and read routines; the current
// pair that board-device code calls; the board context that records the
// engine's acknowledge failures and holds the board's device addresses and
// bus-master memory; and the BIOS microsecond wait.
#pragma once
#include "inc/qrl_types.h"

// The last argument of every I2C write and read: start and stop conditions,
// the start only, the stop only; any other value sends neither.
constexpr u16 I2C_START_STOP = 0;
constexpr u16 I2C_START_ONLY = 0x100;
constexpr u16 I2C_STOP_ONLY = 0x200;

// Where the GPIO bus's lines are: graphics register offsets of the output
// enables, the outputs (both written in a_reg) and the inputs, and the bit
// numbers of SCL's and SDA's enable, output and input.
struct GpioI2cConfig {
    i16 en_reg, a_reg, y_reg;
    i16 scl_en, scl_a, scl_y;
    i16 sda_en, sda_a, sda_y;
};

#pragma pack(push, 1)
// The tuner's automatic fine tuning: the status it looks for (T), the
// second status of the AFC device's up phase (T2), the up step (U), the
// step (S) and range (R) in dividers, the read address of the status byte
// (A) and the settle delay after each divider (D).
struct TunerAfcBlock {
    u8 target, target2, up_step, step, range, status_address;
    u32 settle_us;
};
#pragma pack(pop)
static_assert(sizeof(TunerAfcBlock) == 10);

struct TunerChannelRow;  // one row of a channel plan (tuner.h)

// The board context, zero at start.  The board table's reader fills the
// board fields; the tuner code adds its own state.
struct BoardMmContext {
    u8 board_type;              // board multimedia type; selects the audio path and output devices
    u8 board_sub_type;          // from the multimedia table; selects the output devices
    u8 switch_address;          // I2C address of the output switch device, 8-bit write form
    u8 tuner_type;              // byte 0 of the multimedia table
    u8 video_chip_type;         // bits 2..0 of table byte 5
    u8 tuner_kind;              // 1..4, or 0xFF, from the board probe
    u8 audio_chip_type;         // bits 3..0 of table byte 1
    u8 audio_option;            // bits 7..3 of table byte 1
    u8 table_byte2;
    u8 ext_video_chip_address;  // I2C addresses, 8-bit write form
    u8 board_i2c_address;       // the device of i2c_reg_read / i2c_reg_write
    u8 tuner_address;
    u8 eeprom_address;
    u8 audio_switch_shadow;     // last value written to the audio switch register
    u8 i2c_no_ack;              // set by the engine wait
    u8 i2c_halted;
    // Bus-master memory: the conventional-memory block (its linear address
    // is its physical one), the descriptor-table pointer (the same address,
    // 0 when no block is held) and the block's selector.
    u32 bm_block;
    u32 bm_descriptors;
    u16 bm_selector;
    GpioI2cConfig gpio;
    // The tuner's state (tuner.cpp); its second multimedia code is the
    // audio option above, the same bits of the table.
    u8 channel_plan_index;  // 0..4: the air plan of classes 33 to 36
    TunerAfcBlock afc;
    u8 afc_mode;            // 0 none, 1 on the tuner's status, 2 on the AFC device
    u8 channel_table_mode;  // 0 built-in plans, 1 the caller's table
    const TunerChannelRow* channel_table;
};
extern BoardMmContext board_mm_context;

// The current I2C routines: the engine's at start.  write: count bytes, the
// first the device address; read: count bytes from the device address (bit
// 0 clear or set) into the buffer.
struct I2C_ROUTINES {
    void (*write)(i16 count, const u8* bytes, u16 flags);
    void (*read)(u8 device, i16 count, u8* buffer, u16 flags);
};
extern I2C_ROUTINES i2c_routines;

void i2c_set_prescale(u32 value);
void i2c_set_time_limit(u32 value);
void i2c_engine_write(i16 count, const u8* bytes, u16 flags);
void i2c_engine_read(u8 device, i16 count, u8* buffer, u16 flags);
// Waits until the engine is idle, at most its time limit and a margin (the
// halted flag is then set), records the failure flags and returns the status.
u32 i2c_engine_wait();
// One write or read through the current routines, then the engine wait.
void i2c_write_wait(i16 count, const u8* bytes, u16 flags);
void i2c_read_wait(u8 device, i16 count, u8* buffer, u16 flags);
// A register of the board I2C device, through the current routines.
void i2c_reg_write(u8 reg, u8 value);
void i2c_reg_read(u8 reg, u8* value);
void int15_wait_us(u32 microseconds);

void i2c_use_gpio();
void gpio_i2c_config(i16 en_reg, i16 a_reg, i16 y_reg, i16 scl_en, i16 scl_a, i16 scl_y, i16 sda_en, i16 sda_a,
                     i16 sda_y);
void gpio_i2c_default_config();
void gpio_i2c_write(i16 count, const u8* bytes, u16 flags);
void gpio_i2c_read(u8 device, i16 count, u8* buffer, u16 flags);
void gpio_i2c_write_reg(u8 device, u8 reg, u8 value);
u8 gpio_i2c_read_reg(u8 device, u8 reg);
void gpio_i2c_idle();

void i2c_reset_state();
