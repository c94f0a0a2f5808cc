// The board's multimedia table and audio devices on the simulated board:
// the table's fields, the audio processor's set-up and standard detection,
// the audio-input selection by board type, the 0xB4 chip's set-up from the
// EEPROM, the board probe and the further controls.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "videoin/board_devices.h"
#include "tests/videoin/board_i2c_fixture.h"
#include "platform/platform.h"
#include "videoin/tuner.h"

namespace {
// 0x8A, 0xA8 and 0x76 repeat the addresses the fixture's open() stores in board_mm_context. They
// have to stay equal, or the code under test talks to one device while the checks look at another.
constexpr u8 MSP = 0x80, B4 = 0xB4, EEPROM = 0xA8, BOARD = 0x8A, EXT = 0x76, X82 = 0x82;
// Ends in a newline because a test appends a further configuration line directly behind it.
const char* const ALL_AUDIO =
    "board1.i2c_board_devices = audio_processor audio_chips eeprom board_device audio_switch external_video\n";

// The expected log entry of a write through sub-address 0x12, register and value high byte first:
// dsp(0x000E, 0x2403) is 80 12 00 0E 24 03.
std::vector<u8> dsp(u16 reg, u16 v) {
    return {MSP, 0x12, static_cast<u8>(reg >> 8), static_cast<u8>(reg), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}
// The same layout through sub-address 0x10, a separate register space: dem(0x0020, v) and
// dsp(0x0020, v) are different writes.
std::vector<u8> dem(u16 reg, u16 v) {
    return {MSP, 0x10, static_cast<u8>(reg >> 8), static_cast<u8>(reg), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}
// Sub-address 0x00 with the control words 0x8000 and 0x0000, which the simulated chip also records
// in its controls list.
const std::vector<u8> RESET = {MSP, 0x00, 0x80, 0x00}, RELEASE = {MSP, 0x00, 0x00, 0x00};
// Compared as a whole list, so an added, dropped or reordered write in msp_init fails the tests
// that use it.
const I2cWrites MSP_INIT = {RESET,
                            RELEASE,
                            dem(0x0030, 0x2003),
                            dem(0x0020, 0x0020),
                            dsp(0x000E, 0x2403),
                            dsp(0x0008, 0x0320),
                            dsp(0x0000, 0x6D00)};
// The 0xB4 writes of the EEPROM set-up with the two EEPROM bytes.
I2cWrites b4_setup(u8 a, u8 b) {
    // Only the low five bits of the EEPROM bytes go out, the second with bit 7 set: 67 and 68 give
    // 0x03 and 0x84, 59 and 60 give 0x1B and 0x9C. Registers 8 and 9 are written again further
    // down with 0x10, so the final register values no longer show the bytes. That is why the tests
    // compare the write list.
    return {{B4, 8, static_cast<u8>(a & 0x1F)}, {B4, 9, static_cast<u8>((b & 0x1F) | 0x80)},
            {B4, 4, 7},
            {B4, 5, 7},
            {B4, 6, 0x40},
            {B4, 7, 7},
            {B4, 8, 0x10},
            {B4, 9, 0x10},
            {B4, 10, 3}};
}
// Takes its first list by value, so the constant MSP_INIT can be extended without being changed.
I2cWrites concat(I2cWrites a, const I2cWrites& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

class BoardDevicesTest : public BoardI2cTest {
  public:
    // The lookup throws if the opened machine has no device at this address or one of another
    // class, so a test must name audio_processor in its configuration first.
    sim::AudioProcessor& msp() { return device<sim::AudioProcessor>(MSP); }
    I2cWrites msp_writes() { return writes(MSP); }
};

TEST_F(BoardDevicesTest, TheTableGivesTunerAndChipTypesAndATableWordOf0GivesNone) {
    // The context's board type is given before and after the read: 3 stays 3, while 0, 1, 2 and 4
    // end as 4. The configured bytes arrive split up or reduced, for example 0x2A as chip 0xA with
    // option 5, and 0x0E as video chip 6.
    struct Case {
        const char* machine;
        u8 board_before, board_after;
        u8 tuner, audio_chip, option, byte2, video_chip;
    } cases[] = {
        {"board1.mm_audio_chip = 0x2A\n", 0, 4, 0, 0xA, 5, 7, 0},
        {"board1.tuner = 5\nboard1.mm_video_chip = 0x0E\n", 3, 3, 5, 0, 0, 7, 6},
        {"board1.display_table = 2\n", 1, 4, 0, 0, 0, 2, 0},
        {"", 2, 4, 0, 0, 0, 0, 0},  // no table: not the ROM's header
        {"", 4, 4, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        // open() has just stored the four device addresses. Clearing the context afterwards makes
        // the address check below prove that board_read_mm_table sets them itself, also in the
        // rows without a table.
        board_mm_context = {};
        board_mm_context.board_type = c.board_before;
        board_read_mm_table();
        const BoardMmContext& b = board_mm_context;
        EXPECT_EQ(b.board_type, c.board_after);
        EXPECT_EQ(b.tuner_type, c.tuner);
        EXPECT_EQ(b.audio_chip_type, c.audio_chip);
        EXPECT_EQ(b.audio_option, c.option);
        EXPECT_EQ(b.table_byte2, c.byte2);
        EXPECT_EQ(b.video_chip_type, c.video_chip);
        EXPECT_EQ((std::vector<int>{b.ext_video_chip_address, b.board_i2c_address, b.eeprom_address, b.tuner_address}),
                  (std::vector<int>{0x76, 0x8A, 0xA8, 0xC6}));
        sim::shutdown();
    }
}

TEST_F(BoardDevicesTest, TheAudioProcessorsSetUpAndRegisterAccess) {
    open("board1.i2c_board_devices = audio_processor\n");
    msp_init();
    EXPECT_EQ(msp_writes(), MSP_INIT);
    // Reset is asserted and then released; the registers written afterwards must survive, as the
    // next check shows.
    EXPECT_EQ(msp().controls, (std::vector<u16>{0x8000, 0x0000}));
    EXPECT_EQ(msp().dsp.at(0x0000), 0x6D00);
    EXPECT_EQ(msp_dem_read(0x0030), 0x2003) << "reads the register back, high byte first";
    EXPECT_EQ(msp_dem_read(0x007E), 0x0003) << "the standard result";
}

TEST_F(BoardDevicesTest, StandardDetectionWritesTheBlockOfTheResultOrGivesUpAfter2Seconds) {
    sim::Machine& m = open("board1.i2c_board_devices = audio_processor\n");
    msp_detect_standard();
    EXPECT_EQ(msp().dsp.at(0x0008), 0x0120);
    EXPECT_EQ(msp().dsp.at(0x000E), 0x3000);
    EXPECT_EQ(msp().dsp.at(0x0010), 0x0000);
    EXPECT_EQ(msp().dsp.at(0x0013), 0x3F60);
    const I2cWrites w = msp_writes();
    // The block and then only the status reads' register addresses.
    ASSERT_GE(w.size(), 14u);
    EXPECT_EQ(std::count(w.begin(), w.end(), dsp(0x0000, 0x7F00)), 1);
    // A register read first sends the register address as a write, so polling 0x001E leaves this
    // entry at the end of the write log.
    EXPECT_EQ(w.back(), (std::vector<u8>{MSP, 0x11, 0x00, 0x1E}));

    sim::shutdown();
    // With this result the detection never settles, so the call has to end by its own time limit.
    sim::Machine& stuck = open("board1.i2c_board_devices = audio_processor\nboard1.audio_standard_result = 0x800\n");
    const u64 start = stuck.clock().now_ns();
    msp_detect_standard();
    // Measured on the simulated clock in nanoseconds, so the limits do not depend on the speed of
    // the host. The 200 ms above 2000 leave room for the bus transfers and the last wait.
    const u64 ms = (stuck.clock().now_ns() - start) / 1'000'000;
    EXPECT_GE(ms, 2000u);
    EXPECT_LT(ms, 2200u);
    // The first half found 0x3F60 in this register, so its absence here shows that no block was
    // written.
    EXPECT_EQ(msp().dsp.count(0x0013), 0u) << "no block";
    (void)m;
}

TEST_F(BoardDevicesTest, TheAudioInputIsSelectedByBoardTypeAndChip) {
    // Each row runs on a freshly opened board. preset may be empty and prepares device registers
    // before the call; check sees the board after it. The callbacks take the fixture as a
    // parameter because the table is built once for all rows.
    struct Case {
        const char* what;
        u8 board_type, chip;
        int input;
        std::function<void(BoardDevicesTest&)> preset;
        std::function<void(BoardDevicesTest&)> check;
    };
    // The input code is the low two bits of register 0x3F on the board device: input 1 gives code
    // 1, input 3 gives code 0, and audio_mute uses code 2.
    auto input_code = [](BoardDevicesTest& t) { return t.regs(BOARD).reg(0x3F) & 3; };
    const Case cases[] = {
        {"type 2: EEPROM set-up, then register 6", 2, 0, 1, nullptr,
         [](BoardDevicesTest& t) {
             // The set-up already leaves 0x40 in register 6, so only the extra entry at the end of
             // the list shows the selection's own write.
             EXPECT_EQ(t.writes(B4), concat(b4_setup(67, 68), {{B4, 6, 0x40}}));
             EXPECT_EQ(board_mm_context.audio_switch_shadow, 0x40);
         }},
        {"type 3, input 2", 3, 0, 2, nullptr,
         [](BoardDevicesTest& t) { EXPECT_EQ(t.writes(0x90), (I2cWrites{{0x90, 0x55, 0x00, 0x00}})); }},
        {"type 3, input 3", 3, 0, 3, nullptr,
         [](BoardDevicesTest& t) { EXPECT_EQ(t.writes(0x90), (I2cWrites{{0x90, 0x65, 0x70, 0x00}})); }},
        {"type 4 chip 2, input 1", 4, 2, 1, [](BoardDevicesTest& t) { t.regs(BOARD).set_reg(0x3F, 0xF2); },
         [&](BoardDevicesTest& t) {
             // The preset 0xF2 becomes 0xF1: the upper six bits have to survive the change of
             // input.
             EXPECT_EQ(t.regs(BOARD).reg(0x3F), 0xF1);
             EXPECT_EQ(t.writes(B4), b4_setup(67, 68));
         }},
        {"type 4 chip 2, input 3", 4, 2, 3, [](BoardDevicesTest& t) { t.regs(BOARD).set_reg(0x3F, 0xF1); },
         [&](BoardDevicesTest& t) { EXPECT_EQ(t.regs(BOARD).reg(0x3F), 0xF0); }},
        {"type 4 chip 8, input 1, mode 1", 4, 8, 1, nullptr,
         [](BoardDevicesTest& t) {
             // msp_init clears the DSP, so 0x001F reads 0: not mode 1.
             EXPECT_EQ(t.msp_writes(), concat(concat(MSP_INIT, {{MSP, 0x13, 0x00, 0x1F}}),
                                              {dsp(0x0008, 0x0320), dsp(0x0000, 0x7F00)}));
         }},
        {"type 4 chip 8, input 2", 4, 8, 2, nullptr,
         [](BoardDevicesTest& t) {
             // Unlike input 1, this one also writes 0x000D, and does so before the source in
             // 0x0008 and the volume word in 0x0000.
             EXPECT_EQ(t.msp_writes(), concat(concat(MSP_INIT, {{MSP, 0x13, 0x00, 0x1F}}),
                                              {dsp(0x000D, 0x1900), dsp(0x0008, 0x0220), dsp(0x0000, 0x7400)}));
         }},
        {"type 4 chip 7, input 1", 4, 7, 1, nullptr,
         [](BoardDevicesTest& t) {
             const I2cWrites w = t.msp_writes();
             // A fixed position, the third write, so anything inserted earlier in the sequence
             // breaks this check.
             EXPECT_EQ(w[2], dsp(0x0008, 0x0220)) << "the detection";
             EXPECT_EQ(w.back(), dsp(0x0000, 0x7300));
         }},
        {"type 4 chip 7, input 2", 4, 7, 2, nullptr,
         [](BoardDevicesTest& t) {
             const I2cWrites w = t.msp_writes();
             // Only the last nine writes are compared; how many come before them is left open. The
             // list must hold at least nine.
             const I2cWrites tail(w.end() - 9, w.end());
             EXPECT_EQ(tail, (I2cWrites{RESET, RELEASE, dem(0x0020, 0x0001), dsp(0x000E, 0), dsp(0x0010, 0),
                                        dsp(0x0008, 0x0220), dsp(0x000D, 0x2800), dsp(0x0013, 0),
                                        dsp(0x0000, 0x7202)}));
         }},
        {"type 4 other chip, identity 0xE0", 4, 1, 1, nullptr,
         [&](BoardDevicesTest& t) {
             EXPECT_EQ(input_code(t), 1);
             EXPECT_TRUE(t.writes(B4).empty());
         }},
        {"type 6", 6, 0, 1, [](BoardDevicesTest& t) { t.device<sim::BoardI2cDevice>(0xB6).write(0x03); },
         [&](BoardDevicesTest& t) {
             EXPECT_EQ(input_code(t), 1);
             // Against the preset 0x03, bit 0 stays, bit 1 is cleared and bit 2 is set, which
             // gives 0x05.
             EXPECT_EQ(t.writes(0xB6), (I2cWrites{{0xB6, 0x05}}));
         }},
        {"type 5", 5, 2, 1, nullptr, [](BoardDevicesTest& t) { EXPECT_TRUE(t.writes().empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The identity matters to the row with another chip, which expects the choice to be made
        // on the board device and not on 0xB4.
        open(std::string(ALL_AUDIO).append("board1.board_device_identity = 0xE0\n"));
        board_mm_context.board_type = c.board_type;
        board_mm_context.audio_chip_type = c.chip;
        if (c.preset) c.preset(*this);
        // Drops what opening the board and the preset put on the bus, since many checks compare
        // the complete write list.
        bus().log.clear();
        audio_select_input(c.input);
        c.check(*this);
        sim::shutdown();
        reset_state();
    }
}

TEST_F(BoardDevicesTest, TheEepromSetUpTakesItsBytesByTheChecksumAndStopsWithoutAnAnswer) {
    // eeprom_writes counts the logged writes to the EEPROM, including the address parts of reads.
    // A good checksum gives 136, a bad one stops at 130 and uses the bytes 59 and 60. Without an
    // acknowledge the single attempt is still logged, and nothing reaches 0xB4.
    struct Case {
        const char* machine;
        I2cWrites b4;
        size_t eeprom_writes;
    } cases[] = {
        {"", b4_setup(67, 68), 1 + 128 + 1 + 6},
        {"fault = eeprom_checksum\n", b4_setup(59, 60), 1 + 128 + 1},
        {"fault = i2c_no_ack board1 0xA8\n", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(std::string("board1.i2c_board_devices = eeprom audio_chips\n") + c.machine);
        audio_chip_init_from_eeprom();
        EXPECT_EQ(writes(B4), c.b4);
        EXPECT_EQ(writes(EEPROM).size(), c.eeprom_writes);
        sim::shutdown();
    }
    open("board1.i2c_board_devices = eeprom\n");
    eeprom_write_byte(5, 0x77);
    u8 v = 0;
    eeprom_read_byte(5, &v);
    EXPECT_EQ(v, 0x77);
    u8 signature[3] = {};
    // Offsets 64 to 66 hold the signature. The array has no terminating zero, so the string is
    // built from a pointer range.
    for (u8 i = 0; i < 3; ++i) eeprom_read_byte(static_cast<u8>(64 + i), &signature[i]);
    EXPECT_EQ(std::string(signature, signature + 3), "ZEL");
}

TEST_F(BoardDevicesTest, TheProbeFindsTheVideoChipAndTheTunerKind) {
    // Rows two and five use the same machine but expect video chips 1 and 2, so tuner type 5
    // overrides what the identity says. Type 7 gives 2 even with no device on the bus.
    struct Case {
        const char* what;
        const char* machine;
        u8 tuner_type;
        u8 video_chip, tuner_kind, board_address;
    } cases[] = {
        {"board device 0xE0 at 0x88", "board1.i2c_board_devices = board_device\nboard1.board_device_identity = 0xE0\n",
         1, 2, 1, 0x88},
        {"board device 0x70", "board1.i2c_board_devices = board_device\n", 3, 1, 2, 0x88},
        {"only 0x42 answers", "board1.i2c_device = 0x42\n", 12, 0x0B, 1, 0x42},
        {"an identity of neither kind", "board1.i2c_board_devices = board_device\nboard1.board_device_identity = 0x30\n",
         0, 0xFF, 0xFF, 0x88},
        {"tuner type 5", "board1.i2c_board_devices = board_device\n", 5, 2, 4, 0x88},
        {"tuner type 7, nobody answers", "", 7, 2, 3, 0x42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.machine);
        board_mm_context.tuner_type = c.tuner_type;
        board_probe_devices();
        EXPECT_EQ(board_mm_context.video_chip_type, c.video_chip);
        EXPECT_EQ(board_mm_context.tuner_kind, c.tuner_kind);
        // open() stored 0x8A, so 0x88 or 0x42 can only come from the probe. When nobody answers,
        // the field is left at 0x42.
        EXPECT_EQ(board_mm_context.board_i2c_address, c.board_address);
        EXPECT_EQ(board_mm_context.board_type, 0xFF);
        sim::shutdown();
    }
}

// One call of each further control, as the registers show it.
TEST_F(BoardDevicesTest, TheFurtherControlsWriteTheirRegisters) {
    open(ALL_AUDIO);
    // The register holds a signed value: the lowest brightness, 0, becomes -128, which is 0x80,
    // and the getter has to undo the shift.
    ext_video_set_brightness(0);
    EXPECT_EQ(regs(EXT).reg(10), 0x80);
    EXPECT_EQ(ext_video_get_brightness(), 0);
    // 63 lies 31 above the middle value 32, and 31 * 4 = 124 = 0x7C.
    ext_video_set_hue(63);
    EXPECT_EQ(regs(EXT).reg(15), 0x7C);
    EXPECT_EQ(ext_video_get_hue(), 63);
    ext_video_set_contrast(63);  // 216 + 31 * 295 / 32 = 501
    // 501 is 0x1F5 and needs nine bits: 0xF5 goes to register 12 and bit 8 to bit 2 of register
    // 11.
    EXPECT_EQ(regs(EXT).reg(12), 501 & 0xFF);
    EXPECT_EQ(regs(EXT).reg(11), 0x04);
    ext_video_set_saturation(16);  // 127 and 90: bit 8 clear
    EXPECT_EQ(regs(EXT).reg(13), 127);
    EXPECT_EQ(regs(EXT).reg(14), 90);
    // Register 11 is shared with the contrast, whose ninth bit must outlive the saturation call.
    EXPECT_EQ(regs(EXT).reg(11), 0x04);
    ext_video_set_standard(1, 360);
    // 0x2D0000 / 360 is 8192, less 4096 leaves 4096, stored low byte first in registers 18 and 19.
    EXPECT_EQ(regs(EXT).reg(18) | regs(EXT).reg(19) << 8, 0x2D0000 / 360 - 4096);
    EXPECT_EQ(regs(EXT).reg(22) | regs(EXT).reg(23) << 8, 360);
    ext_video_set_standard(2, 1000);
    EXPECT_EQ(regs(EXT).reg(18) | regs(EXT).reg(19) << 8, 0x389000 / 720 - 4096) << "width clamped to 720";
    EXPECT_EQ(regs(EXT).reg(24) | regs(EXT).reg(25) << 8, 576);

    // The second argument lowers one channel only: register 0 gets 40 - 10 = 30, register 1 the
    // full 40, both with the two top bits set.
    x82_set_volume(40, 10);
    EXPECT_EQ(regs(X82).reg(0), 30 | 0xC0);
    EXPECT_EQ(regs(X82).reg(1), 40 | 0xC0);
    x82_set_tone(3, 12);
    EXPECT_EQ(regs(X82).reg(2), 0xF3);
    EXPECT_EQ(regs(X82).reg(3), 0xFC);
    x82_set_source(1);
    x82_set_mute(1);
    // Source and mute share register 8 as bits 0x08 and 0x10; going back to source 0 below must
    // not lift the mute.
    EXPECT_EQ(regs(X82).reg(8), 0x18);
    x82_set_source(0);
    EXPECT_EQ(regs(X82).reg(8), 0x10);

    msp_select_source(3);
    EXPECT_EQ(msp().dsp.at(0x0008), 0x0220);
    EXPECT_EQ(msp().dsp.at(0x000D), 0x1900);
    msp_mute_loudspeaker();
    EXPECT_EQ(msp().dsp.at(0x0000), 0);
    msp_reset();
    // msp_reset leaves the chip in reset, with no release word after it as in msp_init, so it
    // comes last among the audio processor calls.
    EXPECT_EQ(msp().controls.back(), 0x8000);

    eeprom_pointer_write();
    // Despite its name, the call shows up as 24 in register 6 of the 0xB4 chip, the same write the
    // first audio_mute row expects.
    EXPECT_EQ(regs(B4).reg(6), 24);
    u8 two[2] = {1, 1};
    b5_read(two);
    // Only the acknowledge is checked here, not the two bytes read.
    EXPECT_EQ(board_mm_context.i2c_no_ack, 0);
}

TEST_F(BoardDevicesTest, AudioMuteActsByBoardTypeAndChip) {
    // For type 3 the option counts as well as the chip: chip 2 with option 3 writes to 0xB4, with
    // option 0 to the external video chip.
    struct Case {
        const char* what;
        u8 board_type, chip, option;
        std::function<void(BoardDevicesTest&)> check;
    } cases[] = {
        {"type 3 option 3 chip 2: EEPROM pointer", 3, 2, 3,
         [](BoardDevicesTest& t) { EXPECT_EQ(t.writes(B4), (I2cWrites{{B4, 6, 24}})); }},
        {"type 3 option 3 chip 6", 3, 6, 3,
         [](BoardDevicesTest& t) { EXPECT_EQ(t.writes(0xB6), (I2cWrites{{0xB6, 0x02}})); }},
        {"type 3 other: the external chip's bit 4", 3, 2, 0,
         // Its byte read first (register 0's place, 0) goes back without bit 4.
         [](BoardDevicesTest& t) { EXPECT_EQ(t.writes(EXT), (I2cWrites{{EXT, 0x00}})); }},
        {"type 4 chip 6: input code 2", 4, 6, 0,
         [](BoardDevicesTest& t) { EXPECT_EQ(t.regs(BOARD).reg(0x3F), 2); }},
        {"type 4 chip 8: the loudspeaker", 4, 8, 0,
         [](BoardDevicesTest& t) { EXPECT_EQ(t.msp_writes(), (I2cWrites{dsp(0x0000, 0)})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is not cleared after opening, so the exact write lists also rely on open()
        // sending nothing to these devices.
        open(ALL_AUDIO);
        board_mm_context.board_type = c.board_type;
        board_mm_context.audio_chip_type = c.chip;
        board_mm_context.audio_option = c.option;
        audio_mute();
        c.check(*this);
        sim::shutdown();
    }
}
