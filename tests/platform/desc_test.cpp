/*
 * Checks how description text becomes a MachineDesc, and the exact wording of the DescError thrown
 * when the text is refused. The in-memory tests pass parse_description a short name, "m" or "f",
 * which the error messages repeat in front of the line number. Tables of cases drive the error
 * tests: a loop parses one text at a time and compares the message, and expect_parse does this for
 * the tables that mix accepted and refused text. The file tests go through load_description
 * instead, inside a temporary directory that the DescriptionFile fixture makes and removes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/sim/desc/desc.h"
#include "inc/zel_product.h"

using namespace sim;

// Empty text sets no key, so what is checked here are the parser's defaults. Other tests lean on
// them: the 32M of memory and the ROM at 0xC0000 show up again in the range and overlap messages
// below.
TEST(MachineDescription, DefaultIsOneBoardWithRomAndXms) {
    MachineDesc d = parse_description("", "m");
    // An ASSERT, not an EXPECT: the lines below index boards[0], which must not happen when the
    // list is empty.
    ASSERT_EQ(d.boards.size(), 1u);
    EXPECT_EQ(d.boards[0].device, zel_product::DEFAULT_DEVICE);
    // Memory is held in bytes: 32u << 20 is 0x2000000, so the last dword of a default board starts
    // at 0x1FFFFFC.
    EXPECT_EQ(d.boards[0].memory, 32u << 20);
    EXPECT_TRUE(d.boards[0].rom);
    EXPECT_EQ(d.boards[0].rom_addr, 0xC0000u);
    EXPECT_TRUE(d.boards[0].bus_master);
    EXPECT_TRUE(d.xms);
    EXPECT_FALSE(d.agp_bridge);
    EXPECT_TRUE(d.faults.empty());
}

// One text mixes the forms the parser must accept: a comment line, a comment after a value, CRLF
// and LF line ends, decimal and hex numbers, a size with a suffix, and faults with and without a
// board name.
TEST(MachineDescription, ReadsEveryKindOfKey) {
    MachineDesc d = parse_description(
        "# a two-board machine\r\n"
        "clock = virtual\r\n"
        "boards = 2\n"
        "board1.device = ha   # lower case letters are fine\n"
        "board1.revision = 0x21\n"
        "board1.memory = 64M\n"
        "board1.functions = 2\n"
        "board2.rom = 0xC8000\n"
        "board2.reg_bar = no\n"
        "keys = a ESC F1\n"
        "start_time = 23:59:50\n"
        "fault = stuck_vram board2 0x100 16 0x80000000 1\n"
        "fault = engine_busy\n",
        "m");
    ASSERT_EQ(d.boards.size(), 2u);
    // This key's line ends in CRLF, so the test also shows that the carriage return does not
    // become part of the value.
    EXPECT_EQ(d.clock, ClockMode::Virtual);
    // The text says "ha" but the id is that of 'H' and 'A': the parser raises the letters to upper
    // case before it forms the id.
    EXPECT_EQ(d.boards[0].device, zel_product::id2('H', 'A'));
    EXPECT_EQ(d.boards[0].revision, 0x21);
    EXPECT_EQ(d.boards[0].memory, 64u << 20);
    EXPECT_EQ(d.boards[0].functions, 2);
    EXPECT_EQ(d.boards[1].rom_addr, 0xC8000u);
    EXPECT_FALSE(d.boards[1].reg_bar);
    // 82800 + 3540 + 50 = 86390 seconds since midnight, ten short of a full day.
    EXPECT_EQ(d.start_seconds, 23u * 3600 + 59 * 60 + 50);
    ASSERT_EQ(d.faults.size(), 2u);
    EXPECT_TRUE(d.faults[0].is<StuckVram>());
    // The text counts boards from 1 and the description from 0, so board2 is stored as 1 and can
    // index d.boards directly.
    EXPECT_EQ(d.faults[0].board, 1);
    // as<> gives a pointer that is null when the fault is of another kind. The ASSERT ends the
    // test before the lines below follow such a pointer.
    ASSERT_NE(d.faults[0].as<StuckVram>(), nullptr);
    EXPECT_EQ(d.faults[0].as<StuckVram>()->offset, 0x100u);
    EXPECT_EQ(d.faults[0].as<StuckVram>()->length, 16u);
    EXPECT_EQ(d.faults[0].as<StuckVram>()->mask, 0x80000000u);
    EXPECT_EQ(d.faults[0].as<StuckVram>()->value, 1u);
    EXPECT_EQ(d.faults[0].line, 12);
    ASSERT_NE(d.faults[1].as<EngineBusy>(), nullptr);
    EXPECT_EQ(d.faults[1].as<EngineBusy>()->reads, 0u);  // busy for ever
}

// Messages are compared whole, so a change of wording in the parser needs the same change here.
// Where two keys clash, the expected line is that of the second one, because the first was valid
// when it was read.
TEST(MachineDescription, ErrorsNameFileLineAndProblem) {
    struct Case {
        // A std::string rather than a C string, because some cases hold a NUL byte and are built
        // with an explicit length. A plain literal would end at the NUL.
        std::string text;
        std::string error;
    } cases[] = {
        {"nonsense\n", "f, line 1: expected 'key = value'"},
        {"\n\nwidth = 3\n", "f, line 3: unknown key 'width'"},
        {"board1.memory = lots\n", "f, line 1: board1.memory: bad memory size 'lots'"},
        {"board2.device = HA\n", "f, line 1: board2.device: board2 needs boards = 2"},
        {"boards = 2\nboard3.class = multimedia\n", "f, line 2: board3.class: board3 needs boards = 3"},
        {"boards = 4\n", "f, line 1: boards: bad board count '4'"},
        {"fault = bad_rom board3\n", "f, line 1: fault names a board that is not there"},
        {"board1.class = audio\n", "f, line 1: board1.class: class must be display or multimedia, got 'audio'"},
        {"board1.i2c_decoder = 0x22\n",
         "f, line 1: board1.i2c_decoder: I2C decoder address must be 7-bit 0x20, 0x21, 0x44, 0x45 or 10-bit 0x40, "
         "0x42, 0x88, 0x8A, got '0x22'"},
        // 7-bit 0x45 is the board device's 0x8A on the wire, in either order.
        {"board1.i2c_board_devices = board_device\nboard1.i2c_decoder = 0x45\n",
         "f, line 2: board1.i2c_decoder: i2c_decoder 0x45 is I2C address 0x8A, taken by board_device"},
        {"board1.i2c_decoder = 0x45\nboard1.i2c_board_devices = board_device\n",
         "f, line 2: board1.i2c_board_devices: a device is already at I2C address 0x8A (i2c_decoder)"},
        {"board1.i2c_decoder = 0x20\nboard1.i2c_device = 0x40\n",
         "f, line 2: board1.i2c_device: a device is already at I2C address 0x40 (i2c_decoder)"},
        {"power_slot = board2\n", "f, line 1: power_slot: power_slot board2 needs boards = 2"},
        {"power_slot = slot3\n", "f, line 1: power_slot: power_slot must be board1 or board2, got 'slot3'"},
        {"child_time_limit = 0\n", "f, line 1: child_time_limit: child_time_limit must be 1 to 3600 seconds"},
        {"xms = maybe\n", "f, line 1: xms: expected yes or no, got 'maybe'"},
        {"fault = melted\n", "f, line 1: fault: unknown fault 'melted'"},
        {"fault = stuck_vga 0x400 4 1 1\n", "f, line 1: fault: fault stuck_vga: range outside 0xA0000-0xBFFFF"},
        {"fault = stuck_register board1 0x10 0xFF extra\n", "f, line 1: fault: fault stuck_register: unexpected 'extra'"},
        {"fault = bad_rom board2\n", "f, line 1: fault names a board that is not there"},
        {"keys = a PAUSE\n", "f, line 1: keys: bad key 'PAUSE' in key script"},
        // A long token is echoed cut to 80 characters.
        {"keys = a " + std::string(200, 'K') + " b\n",
         "f, line 1: keys: bad key '" + std::string(80, 'K') + "...' in key script"},
        {"mouse_states = 1,2,0 3,4\n", "f, line 1: mouse_states: mouse state must be x,y,buttons, got '3,4'"},
        {"mouse_states = 1,2,4\n", "f, line 1: mouse_states: bad mouse buttons '4'"},
        {"board1.rom = 0xC0100\n", "f, line 1: board1.rom: ROM address must be a multiple of 0x800 in 0xC0000-0xFF7FF"},
        {"start_time = 25:00:00\n", "f, line 1: start_time: start_time must be HH:MM:SS"},
        {"xms_free = 65M\n", "f, line 1: xms_free: XMS free size must be a multiple of 1K up to 64M, got '65M'"},
        {"xms_free = 1000\n", "f, line 1: xms_free: XMS free size must be a multiple of 1K up to 64M, got '1000'"},
        {"cpu_vendor = Intel\n", "f, line 1: cpu_vendor: CPU vendor must be 12 characters, got 'Intel'"},
        {"mtrr_used = 9\n", "f, line 1: mtrr_used: bad MTRR pair count '9'"},
        {"fault = fifo_full board1 7\n", "f, line 1: fault: fault fifo_full: unexpected '7'"},
        {"agp_bridge_rate = 3x\n", "f, line 1: agp_bridge_rate: AGP rate must be 1x, 2x, 4x or 8x, got '3x'"},
        {"board1.agp_rate = 3\n", "f, line 1: board1.agp_rate: AGP rate must be 1x, 2x, 4x or 8x, got '3'"},
        {"agp_aperture = 5M\n", "f, line 1: agp_aperture: AGP aperture size must be 4M, 8M, ... or 256M, got '5M'"},
        {"agp_aperture = 12M\n",
         "f, line 1: agp_aperture: AGP aperture size must be 4M, 8M, ... or 256M, got '12M'"},
        {"agp_chipset = via\n", "f, line 1: agp_chipset: AGP chipset must be 'generic' or 'i850', got 'via'"},
        {"board1.i2c_device = 0x8A\nboard1.i2c_device = 0x8a\n",
         "f, line 2: board1.i2c_device: a device is already at I2C address 0x8a"},
        {"board1.i2c_device = 0x8B\n",
         "f, line 1: board1.i2c_device: I2C address must be an even 8-bit (write) address, got '0x8B'"},
        // The board's own devices and the i2c_device lines share one bus, in
        // either order; the board device takes 0x88 too.
        {"board1.i2c_board_devices = tuner, board_device\nboard1.i2c_device = 0x88\n",
         "f, line 2: board1.i2c_device: a device is already at I2C address 0x88 (board_device)"},
        {"board1.i2c_device = 0x40\nboard1.i2c_board_devices = afc\n",
         "f, line 2: board1.i2c_board_devices: a device is already at I2C address 0x40 (afc)"},
        {"board1.i2c_board_devices = tuner radio\n",
         "f, line 1: board1.i2c_board_devices: unknown board I2C device 'radio'"},
        {"board1.tuner_station = 0\n",
         "f, line 1: board1.tuner_station: tuner station must be a number of MHz above 0 and below 2000, got '0'"},
        {"board1.tuner_station = 471.25 x\n",
         "f, line 1: board1.tuner_station: tuner station IF must be a number of MHz above 0 and below 200, got 'x'"},
        {"board1.silicon_tuner_range = 8\n", "f, line 1: board1.silicon_tuner_range: bad oscillator range '8'"},
        {"board1.tv_cables = onboard decoder2 capture\n",
         "f, line 1: board1.tv_cables: tv_cables takes one or two words, got 'onboard decoder2 capture'"},
        {"board1.tv_cables = tuner\n",
         "f, line 1: board1.tv_cables: a TV cable goes to none, onboard, capture or decoder2, got 'tuner'"},
        {"fault = tv_hue 10x\n",
         "f, line 1: fault: fault tv_hue: degrees must be a number from -360 to 360, got '10x'"},
        {"fault = vip_channel_stuck 4\n", "f, line 1: fault: bad channel '4'"},
        {"fault = dsp_answer 0x34 later\n", "f, line 1: fault: bad status 'later'"},
        {"board1.dsp_firmware = loaded\n",
         "f, line 1: board1.dsp_firmware: dsp_firmware must be running or none, got 'loaded'"},
        // A NUL byte of the file is shown, not the end of the message.
        {std::string("xms = y\0es\n", 12), "f, line 1: xms: expected yes or no, got 'y\\0es'"},
        {std::string("bo\0gus = 1\n", 11), "f, line 1: unknown key 'bo\\0gus'"},
        {std::string("board1.memory = 32\0M\n", 21), "f, line 1: board1.memory: bad memory size '32\\0M'"},
    };
    // Every case must throw. ADD_FAILURE records text that was wrongly accepted without leaving
    // the loop, so one bad case does not hide the ones after it.
    for (const Case& c : cases) {
        try {
            parse_description(c.text, "f");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DescError& e) {
            EXPECT_EQ(e.what(), c.error) << c.text;
        }
    }
}

// Plain keys give their character code, so the token 1 is the character '1', while a token such as
// 0x41 gives the code itself. F10 and UP come out as 0x144 and 0x148: being above 0xFF, they
// cannot be mistaken for the characters 0x44 and 0x48.
TEST(MachineDescription, KeyScriptGivesExtendedKeysAboveByteRange) {
    EXPECT_EQ(parse_key_script("x 1 ESC ENTER F10 UP 0x41 WAIT"),
              (std::vector<int>{'x', '1', 0x1B, 0x0D, 0x144, 0x148, 0x41, sim::KEY_SCRIPT_WAIT}));
}

TEST(MachineDescription, MemoryComesInStepsOf4MUpTo128M) {
    // The step rule applies to the number of bytes, whatever way it is written: 0x800000 is 8M and
    // 20480K is 20M, both multiples of 4M.
    for (const char* size : {"4M", "12M", "128M", "0x800000", "20480K"})
        EXPECT_NO_THROW(parse_description(std::string("board1.memory = ") + size + "\n", "f")) << size;
    // Both halves of the rule are tried: 132M is a multiple of 4M but above the limit, 5M and 33M
    // are in range but off the step, and 4095K is 1K short of the smallest size.
    for (const char* size : {"1M", "5M", "33M", "132M", "4095K", "0x100000"}) {
        try {
            parse_description(std::string("board1.memory = ") + size + "\n", "f");
            ADD_FAILURE() << "accepted: " << size;
        } catch (const DescError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("f, line 1: board1.memory: memory size must be a multiple of 4M from 4M to 128M, got '") +
                          size + "'");
        }
    }
}

namespace {
// A description and the error it must give, or null when it is accepted.
struct ParseCase {
    // Plain C strings are enough here, as no case that uses this type has a NUL byte in its text.
    const char* text;
    const char* error;
};
// Parses the case's text; the description when it was accepted.
std::optional<MachineDesc> expect_parse(const ParseCase& c) {
    try {
        MachineDesc d = parse_description(c.text, "f");
        // Only records a failure when an error was expected. The description is still returned, so
        // a caller's own checks run on it as well.
        EXPECT_EQ(c.error, nullptr) << "accepted: " << c.text;
        return d;
    } catch (const DescError& e) {
        // An accepted case has no message to compare, so "(accepted)" stands in for the null. The
        // comparison then fails and the report shows what was expected beside the error that came.
        EXPECT_STREQ(e.what(), c.error ? c.error : "(accepted)") << c.text;
        return std::nullopt;
    }
}
}  // namespace

// A stuck video-memory range is checked against its board once the whole
// description is read, and the error names the fault's own line.
TEST(MachineDescription, StuckVramRangeMustLieInTheBoardsMemory) {
    // A range may end exactly at the end of memory: 0x1FFFFFC + 4 is 0x2000000, the 32M limit,
    // while a length of 8 runs past it. In the first case 0xFFFFFFF0 + 0x100 would wrap to 0xF0 in
    // 32 bits and look valid, so the check must not rely on such a sum. In the fourth case the
    // range fits the default 32M and fails only because of the 16M set below it.
    const ParseCase cases[] = {
        {"fault = stuck_vram board1 0xFFFFFFF0 0x100 1 1\n",
         "f, line 1: fault: fault stuck_vram: range outside the 32M of board1's memory"},
        {"fault = stuck_vram 0x1FFFFFC 8 1 1\n",
         "f, line 1: fault: fault stuck_vram: range outside the 32M of board1's memory"},
        {"fault = stuck_vram 0x1FFFFFC 4 1 1\n", nullptr},  // the last dword
        {"# memory below the fault\nfault = stuck_vram 0xFFFFFC 8 1 1\nboard1.memory = 16M\n",
         "f, line 2: fault: fault stuck_vram: range outside the 16M of board1's memory"},
        {"fault = stuck_vram 0x2000000 4 1 1\nboard1.memory = 64M\n", nullptr},
        {"boards = 2\nboard2.memory = 8M\nfault = stuck_vram board2 0x800000 4 1 1\n",
         "f, line 3: fault: fault stuck_vram: range outside the 8M of board2's memory"},
        {"boards = 2\nboard2.memory = 8M\nfault = stuck_vram board1 0x800000 4 1 1\n", nullptr},
    };
    for (const ParseCase& c : cases) {
        const std::optional<MachineDesc> d = expect_parse(c);
        // Empty when the parser threw, whether or not that was expected; expect_parse has by then
        // compared the message.
        if (d) {
            EXPECT_EQ(d->faults.size(), 1u) << c.text;  // kept, not dropped
        }
    }
}

// Two ranges of the machine may not overlap; the error stands at the key
// that brought the overlap, however far below the other it comes.
TEST(MachineDescription, OverlappingRangesAreAnErrorOfTheLaterKey) {
    // A ROM window here is 0x8000 bytes long. One that starts at 0xC4000 therefore meets board1's,
    // which ends at 0xC7FFF, and one at 0xCC000 meets board2's, which ends at 0xCFFFF. Moving
    // board1 to 0xD0000 is accepted because the two windows then only touch.
    const ParseCase cases[] = {
        {"boards = 2\nboard2.rom = 0xC4000\n",
         "f, line 2: board2's ROM window 0xC4000-0xCBFFF overlaps board1's ROM window 0xC0000-0xC7FFF"},
        {"boards = 2\n# board 2's ROM went to 0xC8000\nboard1.rom = 0xCC000\n",
         "f, line 3: board1's ROM window 0xCC000-0xD3FFF overlaps board2's ROM window 0xC8000-0xCFFFF"},
        {"boards = 2\nboard1.rom = 0xD0000\n", nullptr},
        // Everything at its largest: two boards of two functions and 128M
        // beside a bridge's aperture.
        {"agp_bridge = yes\nagp_aperture = 256M\nboards = 2\nboard1.memory = 128M\nboard1.functions = 2\n"
         "board2.memory = 128M\nboard2.functions = 2\n",
         nullptr},
    };
    // The returned description is not needed: an accepted case has passed once parsing it does not
    // throw.
    for (const ParseCase& c : cases) expect_parse(c);
}

// A flaky dword lies in its board's memory, in a page of no stuck bits.
TEST(MachineDescription, AFlakyDwordIsCheckedAgainstItsBoard) {
    // The last two cases sit on either side of a page boundary. Stuck bits at 0x1FF0-0x1FFF share
    // a page with the flaky dword at 0x1000, though far from it, while stuck bits from 0x2000 on
    // lie in the next page and are allowed.
    const ParseCase cases[] = {
        {"fault = flaky_vram 0x1FFFFFC 0x10 1 1\n", nullptr},
        {"fault = flaky_vram 0x2000000 0x10 1 1\n",
         "f, line 1: fault: fault flaky_vram: offset outside the 32M of board1's memory"},
        {"fault = flaky_vram 0x1000 0x10 1 0\n", "f, line 1: fault: fault flaky_vram: read count 0"},
        {"fault = stuck_vram 0x1FF0 0x10 1 1\nfault = flaky_vram 0x1000 0x10 1 2\n",
         "f, line 2: fault: fault flaky_vram: its page holds stuck_vram bits"},
        {"fault = stuck_vram 0x2000 0x10 1 1\nfault = flaky_vram 0x1000 0x10 1 2\n", nullptr},
    };
    for (const ParseCase& c : cases) expect_parse(c);
}

class DescriptionFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose. The
        // new name is unique, so tests running at the same time do not share files.
        char tmpl[] = "/tmp/desc.XXXXXX";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its directory.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(DescriptionFile, IsParsedUnderItsPath) {
    const std::string path = dir_ + "/m.txt";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before load_description opens it; a named stream would have to be closed first.
    std::ofstream(path, std::ios::binary) << "board1.memory = 16M\nxms = no\n";
    MachineDesc d = load_description(path);
    EXPECT_EQ(d.boards[0].memory, 16u << 20);
    EXPECT_FALSE(d.xms);
    std::ofstream(path, std::ios::binary) << "\nwidth = 3\n";
    try {
        load_description(path);
        ADD_FAILURE() << "accepted";
    } catch (const DescError& e) {
        // The full path stands where the in-memory tests have "f", so a message leads straight to
        // the file.
        EXPECT_EQ(std::string(e.what()), path + ", line 2: unknown key 'width'");
    }
}

// These errors carry no line number, since no line was read: the path is followed directly by the
// reason, in the system's own words for the error.
TEST_F(DescriptionFile, ADirectoryOrAMissingFileIsAnError) {
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {dir_, dir_ + ", cannot read the file: Is a directory"},
        {dir_ + "/none.txt", dir_ + "/none.txt, cannot read the file: No such file or directory"},
    };
    // The directory case needs its own check because on Linux a directory can be opened for
    // reading and only the read fails. Testing just the open would let it pass as an empty
    // description, which is valid text.
    for (const Case& c : cases) {
        try {
            load_description(c.path);
            ADD_FAILURE() << "accepted: " << c.path;
        } catch (const DescError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}
