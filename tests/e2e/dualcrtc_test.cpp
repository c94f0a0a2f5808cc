// Mode sets on a board with two CRTCs go through the display routing: a
// routing it refuses is a mode-set error that fails the run.
#include "tests/e2e/harness.h"

using DualCrtcE2e = ProgramTest;

namespace {
const char* const TWO_CRTC_BOARD = "board1.device = PA\n";
}

TEST_F(DualCrtcE2e, ARunOnATwoCrtcBoardSetsNoModeInError) {
    // The mode is set through the routing and the test draws and compares;
    // against a reference of zeros its checksum fails, which shows it ran.
    RunResult r = run("quibran", {"-nw", "-nordfload", "5"}, TWO_CRTC_BOARD);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("MODE SET ERROR"), std::string::npos) << r.out;
    EXPECT_TRUE(r.has_line("   640 x  480 - 16 bpp ( 75 Hz): TEST FAILURE")) << r.out;
}

TEST_F(DualCrtcE2e, LvdsAndTvBothOnCrtc2IsAModeSetError) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-e", "-LVDS2", "-TV2", "5"}, TWO_CRTC_BOARD);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("   640 x  480 - 16 bpp         : MODE SET ERROR")) << r.out;
}
