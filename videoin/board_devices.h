// The board's multimedia table and its devices on I2C: the audio processor
// (register access, set-up, standard detection), the audio chips at 0x82,
// 0xB4 and 0xB6, the EEPROM, the board I2C device and the external video
// chip; the audio-input selection by board type, the board probe and the
// further controls of the audio and video chips.  Failures show only in the
// board context's flags; nothing here prints.
#pragma once
#include "inc/qrl_types.h"

// Devices (8-bit write addresses).
constexpr u8 MSP_I2C = 0x80;
constexpr u8 AUDIO_X82_I2C = 0x82;
constexpr u8 AUDIO_B4_I2C = 0xB4;
constexpr u8 AUDIO_B6_I2C = 0xB6;
constexpr u8 EEPROM_I2C = 0xA8;
constexpr u8 BOARD_DEVICE_I2C = 0x8A;
constexpr u8 EXT_VIDEO_I2C = 0x76;

// Audio-processor sub-addresses: write and read of a demodulator and of a
// DSP register, and the control word.
constexpr u8 MSP_DEM_WRITE = 0x10, MSP_DEM_READ = 0x11, MSP_DSP_WRITE = 0x12, MSP_DSP_READ = 0x13,
             MSP_CONTROL = 0x00;

void board_read_mm_table();

void msp_write_reg(u8 sub_address, u8 reg_high, u8 reg_low, u8 data_high, u8 data_low);
void msp_read_reg(u8 sub_address, u8 reg_high, u8 reg_low, u16* value);
void msp_write_control(u8 b0, u8 b1, u8 b2);
// One demodulator or DSP register through the sub-addresses above.
void msp_dem_write(u16 reg, u16 value);
void msp_dsp_write(u16 reg, u16 value);
u16 msp_dem_read(u16 reg);
u16 msp_dsp_read(u16 reg);
// The second-standard flag that the detection and input selection follow.
extern u8 msp_second_standard_flag;
bool msp_second_standard();
void msp_init();
// Gives up after about 2 s while the result register stays above 0x7FF.
void msp_detect_standard();

void audio_select_input(int input);
void audio_chip_init_from_eeprom();
void eeprom_read_byte(u8 address, u8* value);
void eeprom_write_byte(u8 address, u8 value);
void b4_write_reg(u8 reg, u8 value);
void x82_write_reg(u8 reg, u8 value);

// The board I2C device's input code (register 0x3F bits 1..0, kept the
// other bits), and whether its identity (register 0x17) has 0xE0 in bits 7..4.
void board_set_input_code(u8 code);
bool board_identity_e0();

// Further operations: no sequence of the programs calls them.
void board_probe_devices();
// The external video chip's picture controls take v in 0..63, 32 the middle.
void ext_video_set_brightness(int v);
int ext_video_get_brightness();
void ext_video_set_hue(int v);
int ext_video_get_hue();
void ext_video_set_contrast(int v);
void ext_video_set_saturation(int v);
// standard 1 NTSC-like, 2 and 3 PAL-like; the width is clamped to 50..720.
void ext_video_set_standard(int standard, int width);
// Volume and balance of the 0x82 chip: levels 0..63, balance -63..63 (a
// positive balance takes from the left).
void x82_set_volume(int volume, int balance);
void x82_set_tone(int bass, int treble);
void x82_set_source(int source);
void x82_set_mute(int on);
void msp_mute_loudspeaker();
// Sources 1..3.
void msp_select_source(int source);
void msp_reset();
void msp_set_second_standard(u8 flag);
void audio_mute();
void eeprom_pointer_write();
void b5_read(u8* bytes);

void msp_reset_state();
