// The set-ups of quibran's 3D, packet and TCL rows run around every mode
// of those tests, whose bodies still fail honestly.
#include <string>

#include "tests/e2e/harness.h"

namespace {

using Setups3d = ProgramTest;

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" in
// "aaaa" gives 2. `what` must not be empty, or the position would never advance and the loop would
// not end.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST_F(Setups3d, TheFogTableTestsSetUpTracesTwicePerMode) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-logtrace", "9"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const size_t modes = count(r.out, "Test not available in this version");
    // With no mode counted, the comparison below could hold as 0 == 0 and prove nothing.
    ASSERT_GT(modes, 0u) << r.out;
    EXPECT_EQ(count(read("logtrace.ic"), "test_Init()\n"), 2 * modes);
}

TEST_F(Setups3d, TheIsyncTestsSetUpPrintsItsLinesInQueueMode6) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-pm4mode6", "15"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::string phase0 =
        "Initializing 3D\nWaiting for idle\nSetting up the GL context\nInitializing 2D\n"
        "Waiting for final INIT idle\nInit complete!\n\n";
    const std::string phase1 = "Waiting for final INIT idle\nInit complete!\n\n";
    EXPECT_NE(r.out.find(phase0), std::string::npos) << r.out;
    // phase1 is also the tail of phase0, so the search starts behind phase0; from the beginning it
    // would match inside phase0 and hold without a second set-up.
    EXPECT_NE(r.out.find(phase1, r.out.find(phase0) + phase0.size()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Test not available in this version"), std::string::npos) << r.out;
}

}  // namespace
