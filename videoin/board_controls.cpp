// The board's further controls, which no sequence of the programs calls:
// the external video chip's picture and standard, the 0x82 chip's volume,
// tone, source and mute, the audio mute by board type, the EEPROM-pointer
// write and the 0xB5 read.
#include <algorithm>
#include <initializer_list>

#include "videoin/board_devices.h"
#include "videoin/i2c_bus.h"

namespace {
BoardMmContext& ctx() { return board_mm_context; }

// --- The external video chip ---------------------------------------------------
constexpr u8 R_BRIGHTNESS = 10, R_HIGH_BITS = 11, R_CONTRAST = 12, R_SATURATION_U = 13, R_SATURATION_V = 14,
             R_HUE = 15;
constexpr u8 R_SCALE = 18, R_START = 20, R_WIDTH = 22, R_LINES = 24, R_STANDARD = 26;
// Bit 8 of contrast and of the two saturations, in register 11.
constexpr u8 CONTRAST_BIT8 = 2, SATURATION_U_BIT8 = 1, SATURATION_V_BIT8 = 0;
constexpr int MIDDLE = 32, TOP = 63;

void ext_write(u8 reg, u8 value) {
    const u8 bytes[] = {ctx().ext_video_chip_address, reg, value};
    i2c_write_wait(3, bytes, I2C_START_STOP);
}
u8 ext_read(u8 reg) {
    const u8 bytes[] = {ctx().ext_video_chip_address, reg};
    i2c_write_wait(2, bytes, I2C_START_STOP);
    u8 v = 0;
    i2c_read_wait(static_cast<u8>(ctx().ext_video_chip_address | 1), 1, &v, I2C_START_STOP);
    return v;
}
void ext_write16(u8 reg, int value) {
    ext_write(reg, static_cast<u8>(value));
    ext_write(static_cast<u8>(reg + 1), static_cast<u8>(value >> 8));
}

int clamp_level(int v) { return std::clamp(v, 0, TOP); }
// A signed offset from the middle, 4 a step.
u8 offset_value(int v) { return static_cast<u8>((clamp_level(v) - MIDDLE) * 256 / 64); }
int offset_level(u8 reg) { return static_cast<i8>(reg) / 4 + MIDDLE; }

// A 9-bit gain: `middle` at 32, below it `middle` per 32 steps, above it
// `slope_up` per 32 steps.
int gain(int v, int middle, int slope_up) {
    v = clamp_level(v);
    return v < MIDDLE ? v * middle / MIDDLE : middle + (v - MIDDLE) * slope_up / MIDDLE;
}

// Sets or clears bit 8 of a gain in register 11, keeping its other bits.
void set_high_bits(std::initializer_list<std::pair<u8, int>> bits) {
    u8 v = ext_read(R_HIGH_BITS);
    for (const auto& [bit, value] : bits) v = static_cast<u8>((v & ~(1u << bit)) | ((value >> 8) & 1) << bit);
    ext_write(R_HIGH_BITS, v);
}

// Scaling of a standard: the horizontal factor's numerator (the standard's
// active pixels times 4096), its total pixels and lines.
struct ExtStandard {
    u32 numerator;
    int total, lines;
};
constexpr ExtStandard NTSC_LIKE = {0x2D0000, 720, 480};
constexpr ExtStandard PAL_LIKE = {0x389000, 896, 576};
constexpr int MIN_WIDTH = 50, MAX_WIDTH = 720;
constexpr int FACTOR_ONE = 4096;

// --- The 0x82 chip --------------------------------------------------------------
constexpr u8 X82_LEFT = 0, X82_RIGHT = 1, X82_BASS = 2, X82_TREBLE = 3, X82_SWITCH = 8;
constexpr u8 X82_LEVEL_BITS = 0xC0, X82_TONE_BITS = 0xF0;
constexpr u8 X82_SOURCE = 1u << 3, X82_MUTE = 1u << 4;

void x82_switch_bit(u8 bit, bool on) {
    u8& shadow = ctx().audio_switch_shadow;
    shadow = static_cast<u8>(on ? shadow | bit : shadow & ~bit);
    x82_write_reg(X82_SWITCH, shadow);
}

// --- Audio mute ---------------------------------------------------------------------
constexpr u8 INPUT_MUTED = 2;
constexpr u8 EXT_AUDIO_BIT = 1u << 4;
constexpr u8 B6_MUTE = 0x02;
constexpr u8 EEPROM_POINTER = 0x40;
constexpr u8 B4_MUTED = 24;

void mute_type3() {
    if (ctx().audio_option == 3) {
        if (ctx().audio_chip_type == 2) {
            eeprom_pointer_write();
        } else if (ctx().audio_chip_type == 6) {
            const u8 bytes[] = {AUDIO_B6_I2C, B6_MUTE};
            i2c_write_wait(2, bytes, I2C_START_STOP);
        }
        return;
    }
    // The external video chip's audio bit, from the byte it gives first.
    u8 v = 0;
    i2c_read_wait(static_cast<u8>(ctx().ext_video_chip_address | 1), 1, &v, I2C_START_STOP);
    const u8 bytes[] = {ctx().ext_video_chip_address, static_cast<u8>(v & ~EXT_AUDIO_BIT)};
    i2c_write_wait(2, bytes, I2C_START_STOP);
}

void mute_type4() {
    switch (ctx().audio_chip_type) {
        case 2:
            board_set_input_code(INPUT_MUTED);
            eeprom_pointer_write();
            break;
        case 6: board_set_input_code(INPUT_MUTED); break;
        case 7:
        case 8: msp_mute_loudspeaker(); break;
        default:
            if (board_identity_e0()) board_set_input_code(INPUT_MUTED);
            break;
    }
}
}  // namespace

void ext_video_set_brightness(int v) { ext_write(R_BRIGHTNESS, offset_value(v)); }
int ext_video_get_brightness() { return offset_level(ext_read(R_BRIGHTNESS)); }
void ext_video_set_hue(int v) { ext_write(R_HUE, offset_value(v)); }
int ext_video_get_hue() { return offset_level(ext_read(R_HUE)); }

void ext_video_set_contrast(int v) {
    const int c = gain(v, 216, 295);
    ext_write(R_CONTRAST, static_cast<u8>(c));
    set_high_bits({{CONTRAST_BIT8, c}});
}

void ext_video_set_saturation(int v) {
    const int u = gain(v, 254, 257), w = gain(v, 180, 331);
    ext_write(R_SATURATION_U, static_cast<u8>(u));
    ext_write(R_SATURATION_V, static_cast<u8>(w));
    set_high_bits({{SATURATION_U_BIT8, u}, {SATURATION_V_BIT8, w}});
}

// Registers 18-19 the horizontal factor, 20-21 the start that centres the
// window, 22-23 the window's width, 24-25 the lines, 26 the standard.
void ext_video_set_standard(int standard, int width) {
    if (standard < 1 || standard > 3) return;
    const ExtStandard& s = standard == 1 ? NTSC_LIKE : PAL_LIKE;
    width = std::clamp(width, MIN_WIDTH, MAX_WIDTH);
    ext_write16(R_SCALE, static_cast<int>(s.numerator / static_cast<u32>(width)) - FACTOR_ONE);
    ext_write16(R_START, (s.total - width) / 2);
    ext_write16(R_WIDTH, width);
    ext_write16(R_LINES, s.lines);
    ext_write(R_STANDARD, static_cast<u8>(standard));
}

void x82_set_volume(int volume, int balance) {
    const int left = clamp_level(volume - std::max(balance, 0));
    const int right = clamp_level(volume + std::min(balance, 0));
    x82_write_reg(X82_LEFT, static_cast<u8>(left | X82_LEVEL_BITS));
    x82_write_reg(X82_RIGHT, static_cast<u8>(right | X82_LEVEL_BITS));
}

void x82_set_tone(int bass, int treble) {
    x82_write_reg(X82_BASS, static_cast<u8>((bass & 0x0F) | X82_TONE_BITS));
    x82_write_reg(X82_TREBLE, static_cast<u8>((treble & 0x0F) | X82_TONE_BITS));
}

void x82_set_source(int source) { x82_switch_bit(X82_SOURCE, source != 0); }
void x82_set_mute(int on) { x82_switch_bit(X82_MUTE, on != 0); }

void audio_mute() {
    if (ctx().board_type == 3)
        mute_type3();
    else if (ctx().board_type == 4)
        mute_type4();
}

void eeprom_pointer_write() {
    const u8 bytes[] = {ctx().eeprom_address, EEPROM_POINTER};
    i2c_write_wait(2, bytes, I2C_START_STOP);
    if (!ctx().i2c_no_ack) b4_write_reg(6, B4_MUTED);
}

void b5_read(u8* bytes) { i2c_read_wait(AUDIO_B4_I2C | 1, 2, bytes, I2C_START_STOP); }
