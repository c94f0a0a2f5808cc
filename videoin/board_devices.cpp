// The board's multimedia table, the audio-input selection by board type,
// the 0xB4 chip's set-up from the EEPROM and the board probe.
#include "videoin/board_devices.h"

#include <initializer_list>

#include "videoin/i2c_bus.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/rom_reader.h"
#include "videoin/tuner.h"

namespace {
// Finds out what is on a video board's I2C bus and routes its audio input. The shared
// board_mm_context is filled in two ways: board_read_mm_table takes the types from a table in the
// video BIOS, and board_probe_devices tries addresses on the bus. audio_select_input then branches
// on the board type, and for type 4 on the audio chip type as well, so these fields must be set
// before it is called. The transfer routines report a missing device through i2c_no_ack in the
// same context, which has to be looked at before a further transfer can change it.
BoardMmContext& board_ctx() { return board_mm_context; }

// The multimedia table: the information table's word 0x38.
constexpr u32 INFO_MM_TABLE = 0x38;
// board_read_mm_table leaves a board type of 3 alone and turns any other value, 2 and 6 included,
// into 4.
constexpr u8 BOARD_TYPE_KEPT = 3, BOARD_TYPE_OTHER = 4;

// These are address bytes as sent for a write, with bit 0 clear; reads on this bus set that bit.
constexpr u8 ADDRESS_PROBE = 0x88, ADDRESS_PROBE_OTHER = 0x42;
constexpr u8 REG_IDENTITY = 0x17, REG_INPUT = 0x3F;
constexpr u8 IDENTITY_E0 = 0xE0;
constexpr u8 INPUT_BITS = 0x03;

// The EEPROM: its checksum over eight 16-byte blocks at 8b, the sum at 127,
// and the maker's block at 64.
constexpr u8 EEPROM_FIRST_READ = 64;
constexpr int EEPROM_BLOCKS = 8, EEPROM_BLOCK = 16;
constexpr u8 EEPROM_SUM = 127, EEPROM_MAKER = 64;
constexpr int EEPROM_MAKER_BYTES = 6;
constexpr u32 EEPROM_WRITE_TICKS = 2;
constexpr u8 B4_INPUT_REG = 6, B4_INPUT_DEFAULT = 0x40;

// The value starts at 0, so a read that stores nothing gives 0.
u8 board_reg(u8 reg) {
    u8 v = 0;
    i2c_reg_read(reg, &v);
    return v;
}
// Input code 01 for input 1, 00 for inputs 2 and 3.
u8 input_code(int input) { return input == 1 ? 1 : 0; }

// --- The audio processor by input ---------------------------------------------
void msp_input_chip8(int input) {
    msp_init();
    // Only input 1 uses this value: if its low four bits are 1, register 0x0000 gets 0x7300,
    // otherwise 0x7F00.
    const u16 mode = msp_dsp_read(0x001F);
    if (input == 1) {
        msp_dsp_write(0x0008, 0x0320);
        msp_dsp_write(0x0000, (mode & 0xF) == 1 ? 0x7300 : 0x7F00);
    } else {
        msp_dsp_write(0x000D, 0x1900);
        msp_dsp_write(0x0008, 0x0220);
        msp_dsp_write(0x0000, 0x7400);
    }
}

void msp_input_chip7(int input) {
    // Runs for each input, ahead of the msp_second_standard queries in both paths.
    msp_detect_standard();
    if (input == 1) {
        if (msp_second_standard()) msp_dsp_write(0x0010, 0x5A00);
        msp_dsp_write(0x0000, 0x7300);
        return;
    }
    // Inputs 2 and 3 start again from a reset chip, so all the registers they need are written
    // after it.
    msp_reset();
    msp_write_control(MSP_CONTROL, 0x00, 0x00);
    msp_dem_write(0x0020, 0x0001);
    msp_dsp_write(0x000E, 0);
    msp_dsp_write(0x0010, 0);
    msp_dsp_write(0x0008, 0x0220);
    msp_dsp_write(0x000D, 0x2800);
    msp_dsp_write(0x0013, 0);
    msp_dsp_write(0x0000, 0x7202);
    // For the second standard, registers 0x0010 and 0x0000 are written once more and replace the 0
    // and 0x7202 from above, so this must stay last.
    if (msp_second_standard()) {
        msp_dsp_write(0x0010, 0x5A00);
        msp_dsp_write(0x0000, 0x6D00);
    }
}

// The audio switch's three bytes for inputs 1 to 3.
constexpr u8 SWITCH_INPUTS[3][3] = {{0x44, 0x00, 0x00}, {0x55, 0x00, 0x00}, {0x65, 0x70, 0x00}};

// Chip types 7 and 8 are switched through the audio processor, the others through the input code.
// A chip type not listed is switched only if the identity register shows 0xE0; otherwise nothing
// is written.
void select_on_type4(int input) {
    switch (board_ctx().audio_chip_type) {
        case 2:
            board_set_input_code(input_code(input));
            audio_chip_init_from_eeprom();
            break;
        case 8: msp_input_chip8(input); break;
        case 7: msp_input_chip7(input); break;
        default:
            if (board_identity_e0()) board_set_input_code(input_code(input));
            break;
    }
}

void select_on_type6(int input) {
    board_set_input_code(input_code(input));
    u8 b = 0;
    i2c_read_wait(AUDIO_B6_I2C | 1, 1, &b, I2C_START_STOP);
    // Keeps bit 0 of the byte just read, sets bit 2 and clears the rest: 0x03 becomes 0x05.
    const u8 bytes[] = {AUDIO_B6_I2C, static_cast<u8>((b & 1) | 4)};
    i2c_write_wait(2, bytes, I2C_START_STOP);
}

// --- The board probe ------------------------------------------------------------
// Writes two registers of the board device and reads them back: 1 when both
// match, 0 when they differ, -1 when the device did not answer.
int echo(u8 reg_a, u8 value_a, u8 reg_b, u8 value_b) {
    i2c_reg_write(reg_a, value_a);
    // Tested after the first write, before the next transfer can change the flag. The probe goes
    // on to its other address only for -1, not for a mismatch.
    if (board_ctx().i2c_no_ack) return -1;
    i2c_reg_write(reg_b, value_b);
    // Both registers are written before either is read back, so a device that merely returns the
    // last byte it received fails: it would give value_b for both.
    const u8 a = board_reg(reg_a);
    const u8 b = board_reg(reg_b);
    return a == value_a && b == value_b ? 1 : 0;
}

// Only the high four bits count, so 0x71 and 0x7A both give 1. 0xFF stands for an unknown chip.
u8 video_chip_from_identity() {
    switch (board_reg(REG_IDENTITY) & 0xF0) {
        case 0x70: return 1;
        case 0xE0: return 2;
        default: return 0xFF;
    }
}

struct TunerKind {
    u32 types;  // a bit per tuner type
    u8 kind;
    // Makes set_tuner_kind overwrite the video chip type with 2, whatever was found before.
    bool video_chip_2;
};
// No tuner type is in two sets, so at most one row matches and the order of the rows does not
// matter.
constexpr TunerKind TUNER_KINDS[] = {
    {tuner_type_set({1, 2, 6, 8, 12, 18}), 1, false},
    {tuner_type_set({3, 4, 9, 10, 13}), 2, false},
    {tuner_type_set({5, 11}), 4, true},
    {tuner_type_set({7}), 3, true},
};

// A type in none of the sets, such as 0 or 14, leaves the kind at 0xFF. Type 7 gives kind 3 and
// also sets the video chip type to 2.
void set_tuner_kind() {
    board_ctx().tuner_kind = 0xFF;
    const u8 t = board_ctx().tuner_type;
    for (const TunerKind& k : TUNER_KINDS) {
        if (tuner_type_in(k.types, t)) {
            board_ctx().tuner_kind = k.kind;
            if (k.video_chip_2) board_ctx().video_chip_type = 2;
        }
    }
}
}  // namespace

// Changes only bits 0 and 1 of the register: 0xA6 with code 1 becomes 0xA5. The code is not
// masked, so it must be 0 to 3.
void board_set_input_code(u8 code) {
    const u8 v = board_reg(REG_INPUT);
    i2c_reg_write(REG_INPUT, static_cast<u8>((v & ~INPUT_BITS) | code));
}

// Reads the register anew on each call, so the answer depends on the device being addressed at
// that moment.
bool board_identity_e0() { return (board_reg(REG_IDENTITY) & 0xF0) == IDENTITY_E0; }

void board_read_mm_table() {
    BoardMmContext& c = board_ctx();
    if (c.board_type != BOARD_TYPE_KEPT) c.board_type = BOARD_TYPE_OTHER;
    // A table word of 0 names no table: every table field reads 0.
    u8 table[6] = {};
    // The low 16 bits hold the ROM's segment, and times 16 gives its address: 0xC000 becomes
    // 0xC0000.
    const u32 rom = (QRL_regr32(qrl_reg::BIOS_1_SCRATCH) & 0xFFFF) * 16;
    const std::optional<u32> at = rom_info_entry(rom, INFO_MM_TABLE);
    // Without a table the six bytes stay 0, and so does a byte that cannot be read.
    if (at && *at != 0)
        for (u32 i = 0; i < sizeof table; ++i) table[i] = rom_byte(*at + i).value_or(0);
    c.tuner_type = table[0];
    c.video_chip_type = table[5] & 7;
    c.audio_chip_type = table[1] & 0xF;
    c.audio_option = (table[1] >> 3) & 0x1F;
    c.table_byte2 = table[2];
    // The addresses are constants and not table fields; they also replace the board address that a
    // probe has left.
    c.ext_video_chip_address = EXT_VIDEO_I2C;
    c.board_i2c_address = BOARD_DEVICE_I2C;
    c.eeprom_address = EEPROM_I2C;
    c.tuner_address = TUNER_MODULE_I2C;
}

void audio_select_input(int input) {
    // Also guards the index into SWITCH_INPUTS below, which has rows for inputs 1 to 3 only.
    if (input < 1 || input > 3) return;
    switch (board_ctx().board_type) {
        case 2:
            audio_chip_init_from_eeprom();
            board_ctx().audio_switch_shadow = B4_INPUT_DEFAULT;
            // Needed although the set-up writes the same value: it returns early when the EEPROM
            // does not answer, and register 6 would then stay unset.
            b4_write_reg(B4_INPUT_REG, B4_INPUT_DEFAULT);
            break;
        case 3: audio_switch_write(SWITCH_INPUTS[input - 1]); break;
        case 4: select_on_type4(input); break;
        case 6: select_on_type6(input); break;
        default: break;
    }
}

void audio_chip_init_from_eeprom() {
    u8 first = 0;
    // Only the acknowledge of this read matters; the byte is not used. Without an EEPROM the
    // function leaves before it writes any register of the audio chip.
    eeprom_read_byte(EEPROM_FIRST_READ, &first);
    if (board_ctx().i2c_no_ack) return;
    u8 buffer[EEPROM_BLOCK] = {};
    u8 sum = 0;
    for (int b = 0; b < EEPROM_BLOCKS; ++b) {
        for (int i = 0; i < EEPROM_BLOCK; ++i) {
            eeprom_read_byte(static_cast<u8>(8 * b + i), &buffer[i]);
            sum ^= buffer[i];
        }
    }
    u8 stored = 0;
    eeprom_read_byte(EEPROM_SUM, &stored);
    // A good sum: the maker's block (its signature, then the values), which
    // nothing below checks the signature of.
    if (stored == sum)
        for (int i = 0; i < EEPROM_MAKER_BYTES; ++i) eeprom_read_byte(static_cast<u8>(EEPROM_MAKER + i), &buffer[i]);
    // The EEPROM's values are written first and replaced in the same run.
    b4_write_reg(8, buffer[3] & 0x1F);
    b4_write_reg(9, static_cast<u8>((buffer[4] & 0x1F) | 0x80));
    // Registers 8 and 9 end at 0x10 whatever the EEPROM held, because these writes come after the
    // two above.
    constexpr u8 DEFAULTS[][2] = {{4, 7}, {5, 7}, {6, 0x40}, {7, 7}, {8, 0x10}, {9, 0x10}, {10, 3}};
    for (const auto& d : DEFAULTS) b4_write_reg(d[0], d[1]);
}

// Takes two transfers: the first sends only the address, which sets the EEPROM's internal pointer,
// and the second reads the byte there.
void eeprom_read_byte(u8 address, u8* value) {
    const u8 bytes[] = {board_ctx().eeprom_address, address};
    i2c_write_wait(2, bytes, I2C_START_STOP);
    i2c_read_wait(static_cast<u8>(board_ctx().eeprom_address | 1), 1, value, I2C_START_STOP);
}

void eeprom_write_byte(u8 address, u8 value) {
    const u8 bytes[] = {board_ctx().eeprom_address, address, value};
    i2c_write_wait(3, bytes, I2C_START_STOP);
    // An EEPROM does not answer on the bus while it stores a byte, so the next access has to wait.
    QRL_wait_ticks(EEPROM_WRITE_TICKS);
}

void b4_write_reg(u8 reg, u8 value) {
    const u8 bytes[] = {AUDIO_B4_I2C, reg, value};
    i2c_write_wait(3, bytes, I2C_START_STOP);
}

void x82_write_reg(u8 reg, u8 value) {
    const u8 bytes[] = {AUDIO_X82_I2C, reg, value};
    i2c_write_wait(3, bytes, I2C_START_STOP);
}

void board_probe_devices() {
    BoardMmContext& c = board_ctx();
    // 0xFF means unknown. The probe does not set the board type again, so audio_select_input does
    // nothing until another routine has set it.
    c.board_type = c.video_chip_type = c.audio_chip_type = 0xFF;
    c.board_i2c_address = ADDRESS_PROBE;
    c.i2c_no_ack = c.i2c_halted = 0;
    u8 two[2] = {};
    // The bytes from these two reads are not used below.
    i2c_read_wait(AUDIO_B4_I2C | 1, 2, two, I2C_START_STOP);
    i2c_read_wait(0x23, 2, two, I2C_START_STOP);
    const int at_88 = echo(0x12, 0x0A, 0x1A, 0x80);
    if (at_88 == 1) {
        c.video_chip_type = video_chip_from_identity();
    } else if (at_88 < 0) {
        // Reached only when nothing answered at 0x88. The address stays at 0x42 afterwards, even
        // if the second test fails too.
        c.board_i2c_address = ADDRESS_PROBE_OTHER;
        if (echo(2, 0xAA, 3, 0x55) == 1) c.video_chip_type = 0x0B;
    }
    // Comes last because it may replace the video chip type found above. It relies on the tuner
    // type already in the context, which the probe does not set.
    set_tuner_kind();
}
