// zellb's colour-bar loopback over the adapter's own first-generation
// decoder, end to end: the TV output cabled back passes in both modes, and
// a fault on the loop (no signal, a pulled cable, a colour error) fails the
// path it is on with the message of its kind.
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {
const std::string ONBOARD_LOOP = "board1.vip1 = decoder1\nboard1.tv_cables = onboard\n";

// The summary's lines of tests 3 and 4: the verdict, and for a failure the
// error ID and each mode's message.
std::vector<std::string> verdict(const std::string& test_line, const std::string& id, const std::string& message) {
    if (message.empty()) return {test_line + ": PASS"};
    return {test_line + ": FAIL", "    Error ID " + id, "   640 x  480 - 24 bpp ( 60 Hz): TEST FAILURE",
            "    " + message, "   800 x  600 - 24 bpp ( 60 Hz): TEST FAILURE", "    " + message};
}
const std::string TEST3 = "[3  ] S-video Loopback   Kinetra I                     ";
const std::string TEST4 = "[4  ] Composite Loopback Kinetra I                     ";

class ZellbLoopback : public ProgramTest {
  protected:
    // The summary from test 3's line to the last verdict line.
    static std::vector<std::string> summary(const RunResult& r) {
        std::vector<std::string> l = r.lines(), out;
        bool in = false;
        for (const std::string& s : l) {
            if (s.rfind("[3  ]", 0) == 0) in = true;
            if (s == "No failures detected." || s == "Failure detected.") break;
            if (in) out.push_back(s);
        }
        return out;
    }
};

TEST_F(ZellbLoopback, FaultsOnTheLoopFailTheirPath) {
    struct Case {
        const char* name;
        std::string machine;
        int exit_code;
        std::string svideo, composite;  // the messages, empty for a pass
    };
    const Case cases[] = {
        {"loop cabled", ONBOARD_LOOP, 0, "", ""},
        {"no cable", "board1.vip1 = decoder1\n", 1, "Fail to capture S-Video.", "Fail to capture TV Composite."},
        {"no signal", ONBOARD_LOOP + "fault = tv_no_signal\n", 1, "Fail to capture S-Video.",
         "Fail to capture TV Composite."},
        // Saturation halved: bars 1 to 6 fail, their edges are still found.
        {"saturation", ONBOARD_LOOP + "fault = tv_saturation 0.5\n", 1, "TV S-Video Capture with pixels failures.",
         "TV Composite Capture with pixels failures."},
        // Hue off by 12 degrees: the bars are found, their hue fails.
        {"hue 12", ONBOARD_LOOP + "fault = tv_hue 12\n", 1, "TV S-Video Capture with pixels failures.",
         "TV Composite Capture with pixels failures."},
        // Hue off by 40 degrees: only the white bar is found.
        {"hue 40", ONBOARD_LOOP + "fault = tv_hue 40\n", 1, "Fail to capture S-Video.",
         "Fail to capture TV Composite."},
        {"composite pulled", ONBOARD_LOOP + "fault = tv_unplugged composite\n", 1, "",
         "Fail to capture TV Composite."},
        {"S-video pulled", ONBOARD_LOOP + "fault = tv_unplugged svideo\n", 1, "Fail to capture S-Video.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run("zellb", {"-nw", "3", "4"}, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        std::vector<std::string> want = verdict(TEST3, "0TS003", c.svideo);
        for (const std::string& l : verdict(TEST4, "0TS004", c.composite)) want.push_back(l);
        EXPECT_EQ(summary(r), want) << r.out;
        EXPECT_TRUE(r.has_line(c.exit_code == 0 ? "No failures detected." : "Failure detected.")) << r.out;
    }
}

TEST_F(ZellbLoopback, LogextWritesTheFailureToTheLog) {
    const RunResult r = run("zellb", {"-nw", "-logext", "4"}, ONBOARD_LOOP + "fault = tv_saturation 0.5\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::string log = read("ZELLB.LOG");
    const std::string line = "Test #  4: TV Composite Capture with pixels failures.\n";
    // Once per mode.
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
}

TEST_F(ZellbLoopback, OverlayWaitsForAKeyAfterTheSubTests) {
    // `-overlay`: a key after every sub-test (one in each mode); with none
    // left the run ends with exit code 4.
    RunResult r = run("zellb", {"-nw", "-overlay", "4"}, ONBOARD_LOOP + "keys = WAIT a\n");
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    r = run("zellb", {"-nw", "-overlay", "4"}, ONBOARD_LOOP + "keys = WAIT a WAIT b\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // `-overlayerror`: only after a failing one.
    r = run("zellb", {"-nw", "-overlayerror", "4"}, ONBOARD_LOOP);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    r = run("zellb", {"-nw", "-overlayerror", "4"}, ONBOARD_LOOP + "fault = tv_no_signal\n");
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    r = run("zellb", {"-nw", "-overlayerror", "4"}, ONBOARD_LOOP + "fault = tv_no_signal\nkeys = WAIT a WAIT b\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
}

}  // namespace
