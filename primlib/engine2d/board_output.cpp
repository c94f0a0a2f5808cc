// The board's video-output devices for output modes 1 to 4, chosen by the
// board multimedia type and sub-type from the video BIOS's multimedia
// table: registers 1 and 11 of the board's I2C device, three bytes to the
// device at 0x90, and one bit of the output switch.  I2C errors are recorded
// by the I2C routines and not looked at here.
#include "primlib/engine2d/engine2d.h"
#include "videoin/i2c_bus.h"

namespace {
constexpr u8 ENCODER_ADDRESS = 0x90;
constexpr u8 BOARD_TYPE_3 = 3, BOARD_TYPE_4 = 4;
constexpr u8 SUB_TYPE_3 = 3;
constexpr u8 MODE_REG = 1, OUTPUT_REG = 11;

// One mode's writes for one board column.  A register value of -1 is not
// written; the encoder's bytes go out when `encoder` is set; the switch
// bit is set (mode 3) or cleared (mode 1) when `switch_bit` is set.
struct OutputWrites {
    i16 mode_reg, output_reg;
    bool encoder;
    u8 encoder_bytes[3];
    bool switch_bit;
};
constexpr i16 NONE = -1;
constexpr OutputWrites NOTHING{NONE, NONE, false, {}, false};

// Columns: board type 4, type 3 sub-type 3, type 3 other sub-types, other
// types; rows: modes 1 to 4.
enum Column { TYPE4, TYPE3_SUB3, TYPE3_OTHER, OTHER, COLUMNS };
constexpr OutputWrites WRITES[4][COLUMNS] = {
    {{0x58, 0x20, false, {}, false},
     {0x78, 0x20, true, {0x44, 0x00, 0x00}, false},
     {0x78, 0x20, false, {}, true},
     NOTHING},
    {{0x38, 0x20, false, {}, false},
     {0x38, 0x20, true, {0x00, 0x00, 0x00}, false},
     {0x38, 0x20, false, {}, false},
     {0x38, 0x20, false, {}, false}},
    {{0x78, 0x60, false, {}, false},
     {0x78, 0x20, true, {0x55, 0x00, 0x00}, false},
     {0x78, 0x20, false, {}, true},
     NOTHING},
    {{NONE, 0x60, true, {0x60, 0x70, 0x00}, false},
     {0x78, 0x60, true, {0x60, 0x70, 0x00}, false},
     {NONE, 0x60, true, {0x60, 0x70, 0x00}, false},
     {NONE, 0x60, true, {0x60, 0x70, 0x00}, false}},
};

Column column(const BoardMmContext& b) {
    if (b.board_type == BOARD_TYPE_4) return TYPE4;
    if (b.board_type != BOARD_TYPE_3) return OTHER;
    return b.board_sub_type == SUB_TYPE_3 ? TYPE3_SUB3 : TYPE3_OTHER;
}

// The switch bit of the sub-type: 6 for sub-type 0, 4 for 1 and 2; none
// for the others, whose byte goes back as read.
u8 switch_mask(u8 sub_type) {
    if (sub_type == 0) return 1u << 6;
    if (sub_type == 1 || sub_type == 2) return 1u << 4;
    return 0;
}

void change_switch(const BoardMmContext& b, bool set) {
    u8 byte = 0;
    i2c_routines.read(static_cast<u8>(b.switch_address | 1), 1, &byte, I2C_START_STOP);
    const u8 mask = switch_mask(b.board_sub_type);
    byte = static_cast<u8>(set ? byte | mask : byte & ~mask);
    const u8 bytes[] = {b.switch_address, byte};
    i2c_routines.write(2, bytes, I2C_START_STOP);
}
}  // namespace

void board_set_output_mode(i16 mode) {
    if (mode < 1 || mode > 4) return;
    const BoardMmContext& b = board_mm_context;
    const OutputWrites& w = WRITES[mode - 1][column(b)];
    if (w.mode_reg != NONE) i2c_reg_write(MODE_REG, static_cast<u8>(w.mode_reg));
    if (w.output_reg != NONE) i2c_reg_write(OUTPUT_REG, static_cast<u8>(w.output_reg));
    if (w.encoder) {
        const u8 bytes[] = {ENCODER_ADDRESS, w.encoder_bytes[0], w.encoder_bytes[1], w.encoder_bytes[2]};
        i2c_routines.write(4, bytes, I2C_START_STOP);
    }
    if (w.switch_bit) change_switch(b, mode == 3);
}
