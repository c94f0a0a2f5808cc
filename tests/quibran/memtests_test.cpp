// The fill, byte-swap and AGP/PCI intermixed tests on the simulated PC:
// sound memory passes, a stuck bit or a board without byte swapping fails
// the mode with the detail the operator sees, and the AGP/PCI test's
// buffers are checked, placed and given back.
#include <gtest/gtest.h>

#include <string>

#include "tests/quibran/memtests_fixture.h"
#include "qrl/nd4g.h"
#include "qrl/regmap.h"

namespace {

using MemTests = QuibranTest;

TEST_F(MemTests, ThePatternGeneratorAndTheWindowRoundedDownPerDword) {
    u32 x = 1;
    EXPECT_EQ(memory_pattern_next(x), 0xF3F77DE0u);
    EXPECT_EQ(memory_pattern_next(x), 0x06F4B7A6u);
    EXPECT_EQ(memory_pattern_next(x), 0xC4FFAF96u);

    open();
    const u32 fb = QRL_get_cfgptr(0)->fb_pointer;
    // Offset 6: the dwords land at 4, 8, 12 whatever the window's offset.
    fill_write_run(fb, 6, 12, false);
    EXPECT_EQ(vram32(4), 0xF3F77DE0u);
    EXPECT_EQ(vram32(8), 0x06F4B7A6u);
    EXPECT_EQ(vram32(12), 0xC4FFAF96u);
    EXPECT_EQ(vram32(16), 0u);
    FILL_FAILURE f{};
    fill_read_run(fb, 6, 12, false, &f);
    EXPECT_EQ(f.count, 0u);
}

TEST_F(MemTests, FillTestPassesOnSoundMemoryAndReportsTheFirstStuckDword) {
    struct Case {
        const char* machine;
        i16 status;
        const char* detail;
    } cases[] = {
        {"", MR_PASSED, ""},
        // Two stuck dwords: both counted, the first reported.
        {"fault = stuck_vram 0x100000 4 0x10 1\nfault = stuck_vram 0x200000 4 0xFFFFFFFF 0\n", MR_FAILURE,
         "    ERROR: 2 read errors found\nFirst fail: addr[0x100000] exp[0xeec2ce0e] act[0xeec2ce1e]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        result = {};
        EXPECT_EQ(test_tmemfull(&test), c.status);
        EXPECT_EQ(std::string(result.detail_line), std::string(c.detail).substr(0, 99));
    }
}

TEST_F(MemTests, TheSizedFillCoversItsWindowOnly) {
    struct Case {
        const char* fault;
        i16 status;
    } cases[] = {
        {"fault = stuck_vram 0x1000 4 0xFFFFFFFF 0\n", MR_FAILURE},
        {"fault = stuck_vram 0x2000 4 0xFFFFFFFF 0\n", MR_PASSED},  // just past the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        open(c.fault);
        result = {};
        options.mem_test_size = 0x2000;
        EXPECT_EQ(test_tmemsized(&test), c.status) << result.detail_line;
    }
}

TEST_F(MemTests, ByteSwapPassesInEveryModeAndFailsWithoutSwapSupport) {
    const std::string board = "board1.memory = 16M\n";
    for (u32 mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        open(board);
        result = {};
        EXPECT_EQ(byte_swap_test(&test, mode), MR_PASSED) << result.detail_line;
        EXPECT_EQ(reg(qrl_reg::SURFACE_CNTL), 0x100u) << "translation off, no swap";
        EXPECT_EQ(reg(qrl_reg::SURFACE0_UPPER_BOUND), mode == 0 ? 0u : 0x7FFu);
    }
    // Without swapping the first nonzero dword (the second written, with the
    // default stride of 2) reads back as written.
    for (u32 mode : {0u, 3u}) {
        SCOPED_TRACE(mode);
        open(board + "fault = no_byte_swap\n");
        result = {};
        EXPECT_EQ(byte_swap_test(&test, mode), MR_FAILURE);
        EXPECT_STREQ(result.detail_line, "    16-bit swap dword error : addr[00000008] wr[5139BD73] rd[395173BD]");
    }
}

TEST_F(MemTests, ByteSwapWritesEveryWincrthDword) {
    open("board1.memory = 16M\n");
    options.wincr = 3;
    ASSERT_EQ(test_swap_linear(&test), MR_PASSED);
    // The 32-bit half left its reversed values raw in memory, every third
    // dword, the two between untouched (cleared by the mode set's memory).
    EXPECT_EQ(vram32(12), 0x73BD3951u);
    EXPECT_EQ(vram32(4), 0u);
    EXPECT_EQ(vram32(8), 0u);
}

class AgpPciTest : public QuibranTest {
  protected:
    void SetUp() override {
        open();
        shell->q = 1;
    }
};

TEST_F(AgpPciTest, Variant2UsesTheApertureUpperHalfAndPutsTheMemoryMapBack) {
    const u32 fb_location = reg(qrl_reg::MC_FB_LOCATION);
    const u32 agp_location = reg(qrl_reg::MC_AGP_LOCATION);
    EXPECT_EQ(test_agppcif16(&test), MR_PASSED) << result.detail_line;
    EXPECT_EQ(reg(qrl_reg::MC_FB_LOCATION), fb_location);
    EXPECT_EQ(reg(qrl_reg::MC_AGP_LOCATION), agp_location);
    // The AGP window's first dword, in the upper half of the 64 MB aperture.
    EXPECT_EQ(vram32(32u << 20), 0xF3F77DE0u);
    // The PCI buffer went back: every region can be had again.
    u32 address = 0, handle = 0;
    for (int n = 0; n < 32; ++n) EXPECT_EQ(nd4g_alloc(1, &address, &handle), 1) << n;
}

TEST_F(AgpPciTest, AWindowBeyondTheAgpHalfFailsAndWritesNothing) {
    options.mem_test_size = 0x2000000;
    options.mem_offset = 0x10;
    EXPECT_EQ(test_agppcif16(&test), MR_FAILURE);
    EXPECT_STREQ(result.detail_line,
                 "    ERROR: window 0x2000000 bytes at offset 0x10 does not fit the AGP window (0x2000000 bytes)");
    EXPECT_EQ(vram32((32u << 20) + 0x10), 0u);
}

TEST_F(AgpPciTest, NoPciSpaceFailsTheMode) {
    u32 address = 0, handle = 0;
    for (int n = 0; n < 32; ++n) ASSERT_EQ(nd4g_alloc(1, &address, &handle), 1);
    EXPECT_EQ(test_agppcif16(&test), MR_FAILURE);
    EXPECT_STREQ(result.detail_line, "    Error allocating PCI space.  Please change values.");
}

TEST_F(AgpPciTest, Variant1WithoutAgpMemoryDoesNotRun) {
    EXPECT_EQ(test_agppci_mapped(&test), MR_NOT_EXECUTED);
}

}  // namespace
