// The first-generation decoder's driver on the simulated chip: start-up on
// buses with and without the chip, stop, standard and input changes with
// their comb-filter programming, the indirect window with and without its
// acknowledgement, the crystal setters and the video-BIOS calls.
#include <vector>

#include "tests/videoin/k1_fixture.h"
#include "videoin/k1_standards.h"

namespace {
using namespace qrl_k1;
constexpr u32 ALL_SET = 0xFFFFFFFF;
}  // namespace

TEST_F(K1Test, StartWithoutTheChipSetsUpThePortAndWritesNothing) {
    sim::Machine& m = open("");  // the second-generation decoder on device 0
    EXPECT_EQ(k1_start(), 0);
    EXPECT_EQ(device_writes(), std::vector<DeviceWrite>{});
    // The VIP port set-up ran: maximum wait 15 and the search from divider 3.
    bool port_set_up = false;
    for (const sim::AccessRecord& r : m.access_log)
        port_set_up |= r.write && r.addr == qrl_viph::VIPH_CONTROL && (r.value >> 16 & 0xF) == 15;
    EXPECT_TRUE(port_set_up);
    EXPECT_EQ(k1_state.revision, 2);
}

TEST_F(K1Test, StartWritesItsStepsInOrderAndEndsInTheCurrentStandardAndInput) {
    open(ON_DEVICE_1, ALL_SET);
    ASSERT_EQ(k1_start(), 1);
    EXPECT_EQ(k1_state.revision, 0x03);
    const std::vector<DeviceWrite> w = device_writes();
    ASSERT_GT(w.size(), 20u);
    const std::vector<DeviceWrite> start(w.begin(), w.begin() + 20);
    const std::vector<DeviceWrite> expected = {
        {1, K1_VIN_PLL, 0xF0000000 | 0x060A6039, 4},  // crystal 29, standard 0
        {1, 0x03F, 0xFFFFFFF5, 4},  // a: bits 1 and 3 cleared
        {1, 0x034, 0xFFFFFFFF, 4},  // b
        {1, 0x164, 0xFFFFFFCD, 4},  // c
        {1, 0x164, 0xFFFFC0CD, 4},  // d
        {1, 0x184, 0xFFFFFFFF, 4},  // e
        {1, 0x010, 0xFFFFFFDF, 4},  // f
        {1, 0x010, 0xFFFFFF5F, 4},  // g
        {1, 0x16E, 0, 4},           // h
        {1, 0x100, 0x03253379, 4},  // i
        {1, 0x125, 0xFFFFF85F, 4},  // j
        {1, 0x145, 0x3B0, 4},       // k
        {1, 0x110, 0xFFFFFF90, 4},  // l
        {1, 0x151, 0x0008020B, 4},  // m
        {1, 0x122, 0x73, 4},        // n
        {1, 0x187, 0x00F002F4, 4},  // o
        {1, 0x182, 0, 4},           // p
        {1, 0x150, 0xFFFFFAAA, 4},  // q
        {1, 0x151, 0x00080206, 4},  // r
        {1, 0x152, 0xFFFFFF05, 4},  // s
    };
    EXPECT_EQ(start, expected);
    // Then the standard change (which opens with 0x010 bit 5) and the input.
    EXPECT_EQ(w[20].index, 0x010u);
    EXPECT_EQ(w[20].value & 0x20, 0x20u);
    EXPECT_EQ(chip().regs[0x100] & 7, 2u);
    EXPECT_EQ(chip().regs[0x102] & 7, 0u);
    EXPECT_EQ(chip().regs[0x110], 0x09438090u);  // comb mode 0 of standard 0, last
    EXPECT_EQ(chip().regs[0x010] & 0x20, 0u);
}

// The chip found is not where the accesses go: they go to the module's
// device.
TEST_F(K1Test, StartWritesToTheModulesDeviceWhereverTheChipAnswered) {
    struct Case {
        const char* what;
        int set_device;  // -1: not set
        u32 written;
    } cases[] = {{"device left at 1", -1, 1}, {"device set to 2", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("board1.vip0 = none\nboard1.vip2 = decoder1\n");
        if (c.set_device >= 0) k1_set_device(static_cast<u8>(c.set_device));
        EXPECT_EQ(k1_start(), 1);
        const std::vector<DeviceWrite> w = device_writes();
        ASSERT_FALSE(w.empty());
        for (const DeviceWrite& d : w) ASSERT_EQ(d.device, c.written);
        EXPECT_EQ(chip(2).regs[0x100] == 0, c.written != 2);
        sim::shutdown();
        reset_state();
    }
}

TEST_F(K1Test, StopHoldsThePathAndThePll) {
    open(ON_DEVICE_1, 0x01);
    k1_stop();
    const std::vector<DeviceWrite> expected = {{1, 0x010, 0x21, 4}, {1, 0x03F, 0x03, 4}, {1, 0x184, 0, 4}};
    EXPECT_EQ(device_writes(), expected);
}

TEST_F(K1Test, AStandardAbove8WritesNothingAndKeepsTheStandard) {
    open();
    k1_state.standard = 4;
    k1_set_standard(9);
    EXPECT_EQ(device_writes(), std::vector<DeviceWrite>{});
    EXPECT_EQ(k1_get_standard(), 4);
}

// The line group, colour system and PLL of every standard; the PLL's hold
// and the path reset are released at the end.
TEST_F(K1Test, AStandardChangeSetsItsLineGroupAndReleasesThePll) {
    struct Case {
        u8 standard;
        u32 colour, lines, line_timing;
        bool clears_bit_30;
    } cases[] = {
        {0, 0, 240, 0x9800, true}, {1, 0, 240, 0x9800, true}, {2, 0, 240, 0x9800, true},
        {3, 0, 240, 0x9800, true}, {4, 1, 288, 0xB800, false}, {5, 1, 288, 0xB800, false},
        {6, 1, 288, 0xB800, false}, {7, 0, 240, 0x9800, true}, {8, 2, 288, 0xB800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.standard});
        open(ON_DEVICE_1, ALL_SET);
        k1_set_standard(c.standard);
        sim::Decoder1& k1 = chip();
        EXPECT_EQ(k1_get_standard(), c.standard);
        EXPECT_EQ(k1.regs[0x102] & 3, c.colour);
        EXPECT_EQ(k1.regs[0x187] >> 16 & 0x1FF, c.lines);
        EXPECT_EQ(k1.regs[0x181], c.line_timing);
        EXPECT_EQ(k1.regs[0x180] & 1u << 30, c.clears_bit_30 ? 0u : 1u << 30);
        EXPECT_EQ(writes_to(0x16E), (std::vector<u32>{0x1080, 0}));
        EXPECT_EQ(k1.regs[0x03F] & 2, 0u);
        EXPECT_EQ(k1.regs[0x034] & 0x80, 0x80u);
        EXPECT_EQ(k1.regs[0x010] & 0x20, 0u);
        // The PLL is reprogrammed while held.
        const std::vector<u32> hold = writes_to(0x03F);
        ASSERT_EQ(hold.size(), 2u);
        EXPECT_EQ(hold[0] & 2, 2u);
        sim::shutdown();
        reset_state();
    }
}

// The comb filter follows the input: S-video twice with mode 5; composite
// under standard 2 with mode 2 from the standard change, then mode 0 from
// the input selection.
TEST_F(K1Test, AStandardChangeProgramsTheCombFilterForTheInput) {
    struct Case {
        const char* what;
        u8 input, standard;
        std::vector<u32> comb_0;  // the values written to 0x110
        std::vector<u32> comb_3;  // to 0x113
        u32 svideo_bit;
    } cases[] = {
        {"S-video, standard 1", 6, 1, {0x48540000, 0x48540000}, {0, 0}, 4},
        {"composite, standard 2", 2, 2, {0x284D0000, 0x09438090}, {0x08C90462, 0x08C90462}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(ON_DEVICE_1, ALL_SET);
        k1_state.input = c.input;
        k1_set_standard(c.standard);
        EXPECT_EQ(writes_to(0x110), c.comb_0);
        EXPECT_EQ(writes_to(0x113), c.comb_3);
        EXPECT_EQ(chip().regs[0x102] & 4, c.svideo_bit);
        sim::shutdown();
        reset_state();
    }
}

// Bits 27 and 7 are pulsed around the change; an input outside 0-6 leaves
// the colour register and the comb filter alone.
TEST_F(K1Test, SelectingInput7PulsesRegister100AndWaitsForTheInput) {
    sim::Machine& m = open();
    chip().regs[0x100] = 0x1A3456F8;
    const u64 t0 = m.clock().now_ns();
    k1_select_input(7);
    const double ms = static_cast<double>(m.clock().now_ns() - t0) / 1e6;
    const std::vector<DeviceWrite> expected = {
        {1, 0x100, 0x1A3456F8, 4}, {1, 0x100, 0x1A3456FF, 4}, {1, 0x100, 0x1234567F, 4}};
    EXPECT_EQ(device_writes(), expected);
    EXPECT_GE(ms, 400.0);
    EXPECT_EQ(k1_state.input, 7);
}

TEST_F(K1Test, TheIndirectWindowMasksValueAndAddress) {
    open();
    ASSERT_EQ(k1_write_indirect(0x3FF, 0xFFFFFFFF), 1);
    EXPECT_EQ(chip().indirect[0x1FF], 0x0FFFFFFFu);
    const std::vector<DeviceWrite> expected = {
        {1, 0x061, 0x0FFFFFFF, 4},
        {1, 0x062, 0x1FF, 4},
        {1, 0x062, 0x41FF, 2},
        {1, 0x062, 0x41FF, 4},  // the acknowledgement: bit 15 cleared
    };
    EXPECT_EQ(device_writes(), expected);
    u32 v = 0;
    ASSERT_EQ(k1_read_indirect(0x1FF, &v), 1);
    EXPECT_EQ(v, 0x0FFFFFFFu);
    EXPECT_EQ(chip().regs[0x062], 0x11FFu);
}

TEST_F(K1Test, AnIndirectWindowThatNeverAcknowledgesFailsAfter1000Polls) {
    open(std::string(ON_DEVICE_1).append("fault = decoder1_no_ack\n"));
    u32 v = 0xDEADBEEF;
    EXPECT_EQ(k1_read_indirect(5, &v), 0);
    EXPECT_EQ(v, 0xDEADBEEFu);
    EXPECT_EQ(reads_of(0x062), 1000);
    EXPECT_EQ(reads_of(0x060), 0);
    EXPECT_EQ(k1_write_indirect(5, 1), 0);
    EXPECT_EQ(chip().indirect[5], 0u);
}

// The crystal setters reprogram the PLL for the module's current standard.
TEST_F(K1Test, TheCrystalSettersProgramThePllForTheCurrentStandard) {
    struct Case {
        const char* what;
        int standard;  // -1: none set
        void (*setter)();
        u8 crystal;
        u32 pll;
    } cases[] = {
        {"27 MHz after standard 6", 6, k1_set_xtal27, 27, 0x0509082C},
        {"29 MHz after standard 6", 6, k1_set_xtal29, 29, 0x0603280E},
        {"27 MHz at the start", -1, k1_set_xtal27, 27, 0x0602300B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(ON_DEVICE_1, ALL_SET);
        if (c.standard >= 0) k1_set_standard(static_cast<u8>(c.standard));
        sim::current().access_log.clear();
        c.setter();
        EXPECT_EQ(k1_state.crystal, c.crystal);
        EXPECT_EQ(device_writes(), (std::vector<DeviceWrite>{{1, K1_VIN_PLL, 0xF0000000 | c.pll, 4}}));
        sim::shutdown();
        reset_state();
    }
}

// Routing service a keeps the option byte as its device mask; the TV
// standard is numbered from 1 in the video BIOS.
TEST_F(K1Test, TheVideoBiosCallsSetAndReadTheOptionBitAndTheTvStandard) {
    open("board1.routing_service = a\n");
    vbios_set_tv_standard(1);
    EXPECT_EQ(vbios_get_tv_standard(), 1);
    EXPECT_EQ(board().bios_tv_standard(), 2);
    EXPECT_EQ(vbios_a015_set(), 1);
    EXPECT_EQ(vbios_a015_query(), 1);
    EXPECT_EQ(vbios_a015_clear(), 1);
    EXPECT_EQ(vbios_a015_query(), 0);
    sim::shutdown();

    open("board1.routing_service = none\n");
    EXPECT_EQ(vbios_a015_set(), 0);
    EXPECT_EQ(vbios_a015_query(), 0);
}
