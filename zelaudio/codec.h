// The board's UDA1380 audio codec on the graphics chip's I2C engine: its
// 16-bit register access, the register sets of the audio-path modes, and
// the decoder-side audio reset pulse.
#pragma once
#include "inc/qrl_types.h"

constexpr u8 UDA1380_WRITE = 0x30;
constexpr u8 UDA1380_READ = 0x31;

// Each clears the board's I2C error byte first; 1 when the codec
// acknowledged, else 0 (a read stores its value in either case).
int uda1380_write_reg(u8 reg, u16 value);
int uda1380_read_reg(u8 reg, u16* value);

// The codec sets of the path modes; modes 1 and 3 end differently for the
// first-generation decoder.
void codec_setup_mode0();
void codec_setup_mode1(u16 chip_id);
void codec_setup_mode2();
void codec_setup_mode3(u16 chip_id);
// The set of modes 4 and 5: 1 when its last write was acknowledged.
int codec_setup_loopback();

// The decoder's audio reset pulse on its GPIO lines, by generation.
void codec_gpio_pulse(u16 chip_id);
