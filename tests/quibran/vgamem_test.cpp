// The VGA memory test on the simulated PC: sound memory passes, a stuck bit
// in text or planar memory fails the slot with the first mismatch as detail,
// and the operator's keys end the sub-test repeats.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "quibran/quibran.h"
#include "shell/runner.h"
#include "tests/sim_fixture.h"
#include "platform/sim/adapter/vga.h"

namespace {

class VgaMemTest : public SimTest {
  protected:
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
    MODE_RESULT result{};
    TEST_DISPLAY display{};
    TEST test{};

    void SetUp() override {
        shell->var.subtest_repeat = 1;
        test.result = &result;
        test.errid = "0VG010";
        test.cl = shell.get();
        test.var = &shell->var;
        test.display = &display;
    }
    i16 run() { return test_VgaMaDr(&test); }
};

TEST_F(VgaMemTest, SoundMemoryPassesAndLeavesTheTailOfEachPageAlone) {
    sim::Machine& m = boot();
    // The 96 bytes after each text page's 4000 and the planar bytes past
    // 28000 per page keep what they held.
    for (u32 p = 0; p < 8; ++p) plat_mmio_write32(0xB8000 + p * 0x1000 + 4092, 0x5A5A5A5A);
    plat_mmio_write32(0xB8000 + 4000, 0x5A5A5A5A);
    REGS r{};
    r.w.ax = 0x10;
    int386(0x10, &r, &r);
    plat_mmio_write8(0xA0000 + 28000, 0x77);
    plat_mmio_write8(0xA8000 + 28000, 0x77);

    EXPECT_EQ(run(), MR_PASSED);
    EXPECT_EQ(result.status, MR_PASSED);
    EXPECT_STREQ(result.detail_line, "");
    // The mode 3 set blanks the first four pages; the test itself writes
    // nothing past 4000 bytes of any page.
    for (u32 p = 0; p < 8; ++p)
        EXPECT_EQ(plat_peek32(0xB8000 + p * 0x1000 + 4092), p < 4 ? 0x07200720u : 0x5A5A5A5Au) << "page " << p;
    EXPECT_EQ(plat_peek32(0xB8000 + 4000), 0x07200720u);
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(m.vga_memory().plane(plane, 28000), 0x77);
        EXPECT_EQ(m.vga_memory().plane(plane, 0x8000 + 28000), 0x77);
    }
    r.w.ax = 0x0F00;
    int386(0x10, &r, &r);
    EXPECT_EQ(r.h.al, 0x13) << "the test leaves the adapter in mode 13h";
}

TEST_F(VgaMemTest, AStuckBitFailsTheSlotWithTheFirstMismatch) {
    struct Case {
        const char* fault;
        const char* detail;
    } cases[] = {
        // Text memory, first dword.
        {"fault = stuck_vga 0xB8000 4 0x1 1\n",
         "    dword 1st pass error: mode[3] page[0] addr[000b8000] wr[00000000] rd[00000001]"},
        // Planar memory: map 0 holds 0 there, so map 1 shows it, with the
        // pattern run on from plane 0 (7000 steps).
        {"fault = stuck_vga 0xA0000 4 0x8 0\n",
         "    dword 1st pass error: mode[10] page[0] map[1] addr[000a0000] wr[e38e19a8] rd[e38e19a0]"},
        // The last dword of the last text page: its upward value has bit 0
        // set, the downward one does not; only pass 2 sees the fault.
        {"fault = stuck_vga 0xBFF9C 4 0x1 1\n",
         "    dword 2nd pass error: mode[3] page[7] addr[000bff9c] wr[00000000] rd[00000001]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        boot(c.fault);
        result = MODE_RESULT{};
        EXPECT_EQ(run(), MR_FAILURE);
        EXPECT_EQ(result.status, MR_FAILURE);
        EXPECT_STREQ(result.error_line, "    Error ID 0VG010");
        EXPECT_STREQ(result.detail_line, c.detail);
    }
}

TEST_F(VgaMemTest, WithSAFailureWaitsForAKeyAndEscAbortsTheRepeats) {
    boot("keys = ESC\nfault = stuck_vga 0xB8000 4 0x1 1\n");
    shell->s = 1;
    shell->var.subtest_repeat = 5;
    EXPECT_EQ(run(), MR_STOPPED);
    EXPECT_EQ(result.status, MR_FAILURE) << "the record keeps the failure";
    EXPECT_EQ(shell->var.subtest_current, 0) << "ESC after the first repeat ends them";
}

TEST_F(VgaMemTest, WithoutPOrSAPassingRunReadsOnlyAWaitingKey) {
    boot("keys = x ESC\n");
    shell->var.subtest_repeat = 3;
    EXPECT_EQ(run(), MR_STOPPED) << "x is dropped after repeat 1, ESC ends repeat 2";
    EXPECT_EQ(result.status, MR_PASSED);
    EXPECT_EQ(shell->var.subtest_current, 1);
}

}  // namespace
