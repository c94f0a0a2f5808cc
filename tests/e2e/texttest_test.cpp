// quibran's text-pattern visual test (21) end to end: the operator's verdict
// keys per mode, ESC stopping the run, the long mode list, and the
// production status file after a failed verdict.
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const std::string TEXT = "[21 ] Text pattern                                        : ";
// The mode prefixes stop before the verdict, so that a case can append either TEST PASSED or TEST
// FAILURE.
const std::string MODE_800 = "   800 x  600 - 24 bpp ( 60 Hz): ";
const std::string MODE_1024 = "  1024 x  768 - 32 bpp ( 60 Hz): ";

using TextTestE2e = ProgramTest;

// Each '0' or '1' judges one mode in list order, 800x600 before 1024x768: with "0 1" the first
// fails, the second passes, and that one failure fails the whole test. ESC ends the run with the
// current mode counted as passed; the exit code is then 2, or 1 if an earlier mode failed. Under
// -rs3 two keys still serve both modes, because repetitions take no new verdict.
TEST_F(TextTestE2e, TheOperatorsVerdictPerModeDecidesTheResult) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* keys;
        int exit_code;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {"both pass", {}, "1 1", 0, {TEXT + "PASS", "No failures detected."}, {}},
        {"other keys are ignored", {"-e"}, "x SPACE 1 F1 TAB", 0,
         {TEXT + "PASS", MODE_800 + "TEST PASSED", MODE_1024 + "TEST PASSED"}, {}},
        {"first fails", {"-e"}, "0 1", 1,
         {TEXT + "FAIL", "    Error ID 0TD061", MODE_800 + "TEST FAILURE", "    Visual Test Failed",
          MODE_1024 + "TEST PASSED"},
         {}},
        {"ESC stops the run", {"-e"}, "ESC", 2, {TEXT + "PASS", MODE_800 + "TEST PASSED"},
         {MODE_1024 + "TEST PASSED", "Press '1' key to continue ..."}},
        // The '0' is dropped by the runner; ESC ends the second mode and the run.
        {"ESC after a failure", {"-e", "-longmodelist"}, "0 ESC", 1,
         {TEXT + "FAIL", MODE_800 + "TEST FAILURE", MODE_1024 + "TEST PASSED"},
         {"  1400 x 1050 - 32 bpp ( 60 Hz): TEST PASSED"}},
        {"repeated repetitions take the same verdict", {"-e", "-rs3"}, "0 1", 1,
         {TEXT + "FAIL", MODE_800 + "TEST FAILURE", MODE_1024 + "TEST PASSED"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"-nordfload"};
        // With -nw the closing prompt would not come up anyway, and its absence in the ESC case
        // would prove nothing.
        if (c.exit_code != 2) args.push_back("-nw");  // ESC: the run must not ask for '1'
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("21");
        RunResult r = run("quibran", args, std::string("keys = ") + c.keys + "\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        for (const std::string& l : c.lines) EXPECT_TRUE(r.has_line(l)) << l << "\n" << r.out;
        for (const std::string& l : c.absent) EXPECT_FALSE(r.has_line(l)) << l << "\n" << r.out;
    }
}

TEST_F(TextTestE2e, TheLongModeListRunsFourModes) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-e", "-longmodelist", "21"}, "keys = 1 1 1 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The last two are wrapped in std::string because the elements of a braced list in a range-for
    // must share one type.
    for (const std::string& l : {TEXT + "PASS", MODE_800 + "TEST PASSED", MODE_1024 + "TEST PASSED",
                                 std::string("  1400 x 1050 - 32 bpp ( 60 Hz): TEST PASSED"),
                                 std::string("  1600 x 1200 - 32 bpp ( 60 Hz): TEST PASSED")})
        EXPECT_TRUE(r.has_line(l)) << l << "\n" << r.out;
}

// The '0' goes to the second mode, so a pass before it must not hide the failure. The second run
// starts over the file the first one left and has to replace the error ID with PASS.
TEST_F(TextTestE2e, AFailedVerdictLeavesTheErrorIdInTheStatusFile) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-ps", "21"}, "keys = 1 0\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    // Only the leading characters are compared; an empty file gives a shorter string and fails the
    // check without throwing.
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TD061");
    RunResult pass = run("quibran", {"-nw", "-nordfload", "-ps", "21"}, "keys = 1 1\n");
    EXPECT_EQ(pass.exit_code, 0) << pass.out;
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 4), "PASS");
}

}  // namespace
