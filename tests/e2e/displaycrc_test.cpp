// The display CRCs end to end through crctest, a program of the tests: the
// memory tests' CRC patterns over the screen, the stored display CRC and
// the TMDS output's frame CRCs, at 8, 16 and 32 bpp.  On a sound board each
// follows its picture; an output whose signature is stuck, or a CRTC that
// ends no frame, fails the tests that read it, with the failure named.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using DisplayCrcE2e = ProgramTest;

const char* const SLOTS[] = {"51", "53", "55"};  // 640x480 at 8, 16 and 32 bpp
const char* const TITLES[] = {"[1  ] Display CRC patterns                                : ",
                              "[2  ] Stored display CRC                                  : ",
                              "[3  ] TMDS frame CRCs                                     : "};

TEST_F(DisplayCrcE2e, EveryTestFollowsItsPictureOnASoundBoard) {
    RunResult r = run("crctest", {"-nw", "1", "2", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (int test = 1; test <= 3; ++test) {
        for (const char* slot : SLOTS)
            EXPECT_TRUE(r.has_line("shelltest: test " + std::to_string(test) + " slot " + slot + " status 1"))
                << test << " " << slot << "\n" << r.out;
        EXPECT_TRUE(r.has_line(std::string(TITLES[test - 1]) + "PASS")) << r.out;
    }
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
}

// A forced signature is the same whatever the picture: the tests reading
// that output fail at every depth with the comparison that showed it, the
// others pass.
TEST_F(DisplayCrcE2e, AStuckSignatureFailsTheTestsReadingThatOutput) {
    struct Case {
        const char* fault;
        std::vector<int> failing;
        std::vector<int> passing;
    } cases[] = {
        {"fault = display_signature dac1 0x02AA0155 0x003F03FF\n", {1, 2}, {3}},
        {"fault = display_signature tmds 0x12345678\n", {3}, {1, 2}},
    };
    const char* const WHAT[] = {"    patterns B against A", "    one pixel changed", "    TMDS, one pixel changed"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        RunResult r = run("crctest", {"-nw", "1", "2", "3"}, c.fault);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        for (const int test : c.failing) {
            for (const char* slot : SLOTS)
                EXPECT_TRUE(r.has_line("shelltest: test " + std::to_string(test) + " slot " + slot + " status 2"))
                    << test << " " << slot << "\n" << r.out;
            EXPECT_TRUE(r.has_line(std::string(TITLES[test - 1]) + "FAIL")) << r.out;
            EXPECT_TRUE(r.has_line(WHAT[test - 1])) << r.out;
        }
        for (const int test : c.passing)
            EXPECT_TRUE(r.has_line(std::string(TITLES[test - 1]) + "PASS")) << r.out;
        EXPECT_TRUE(r.has_line("Failure detected.")) << r.out;
    }
}

// A CRTC that ends no frame: each wait gives up after its bound and the
// signature registers keep their old value, so a changed pixel goes unseen
// and the test fails instead of hanging.  One mode, as every capture waits
// out its bounds.
TEST_F(DisplayCrcE2e, AFrozenCrtcFailsTheStoredCrcWithoutHanging) {
    RunResult r = run("crctest", {"-nw", "-mode640,480,32", "2"}, "fault = crtc_frozen 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::vector<std::string> lines = r.lines();
    const std::vector<std::string> report = {std::string(TITLES[1]).append("FAIL"), "    Error ID 0TC002",
                                             "   640 x  480 - 32 bpp ( 60 Hz): TEST FAILURE",
                                             "    one pixel changed", "Failure detected."};
    auto at = std::search(lines.begin(), lines.end(), report.begin(), report.end());
    EXPECT_NE(at, lines.end()) << r.out;
}

}  // namespace
