// The register-access trace file of quibran's -logtrace option.
#include "tests/e2e/harness.h"

namespace {

using RegisterTrace = ProgramTest;

// The run without the option comes first: afterwards the trace file would exist and its absence
// could no longer be checked.
TEST_F(RegisterTrace, TheOptionMakesTheFileWithHeaderAndEndLineAndNoOptionNoFile) {
    RunResult plain = run("quibran", {"-nw", "-nordfload", "4"});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_FALSE(exists("logtrace.ic"));

    RunResult traced = run("quibran", {"-nw", "-nordfload", "-logtrace", "4"});
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    // The plain run's output is the yardstick, so a trace option that printed even one extra line
    // on the screen would fail here.
    EXPECT_EQ(traced.out, plain.out);
    ASSERT_TRUE(exists("logtrace.ic"));
    const std::string text = read("logtrace.ic");
    const std::string head =
        "//-------------------------------------------------------------------------\n"
        "// logtrace.ic\n"
        "//\n"
        "// This file has been auto generated and contains a list of all\n"
        "// register and memory accesses made by your application\n"
        "//\n"
        "// Date Generated: ";
    // The compared text stops right after the date label, which leaves the date itself open.
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\n// Time Generated: "), std::string::npos);
    EXPECT_NE(text.find("\n// ------------------------------------------------------------------------\n"),
              std::string::npos);
    const std::string end = "\n//This is the end of the trace file.\n";
    // Sizes are unsigned: for a text shorter than the end line the subtraction below would wrap
    // round and substr would throw, so the test stops here first.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// The header's date and time are the PC's: on a virtual clock two runs
// write the same file.
TEST_F(RegisterTrace, OnAVirtualClockTheFileIsTheSameEveryRun) {
    const std::string machine = "clock = virtual\nstart_time = 09:30:15\n";
    ASSERT_EQ(run("quibran", {"-nw", "-nordfload", "-logtrace", "4"}, machine).exit_code, 0);
    const std::string first = read("logtrace.ic");
    // The time must be start_time unchanged, 09:30:15, so the clock may not have moved on a second
    // before the header is written.
    EXPECT_NE(first.find("\n// Date Generated: 01/01/00\n// Time Generated: 09:30:15\n"), std::string::npos)
        << first.substr(0, 600);
    // This run finds the first one's file in place and must replace it; appending would make the
    // texts differ.
    ASSERT_EQ(run("quibran", {"-nw", "-nordfload", "-logtrace", "4"}, machine).exit_code, 0);
    EXPECT_EQ(read("logtrace.ic"), first);
}

}  // namespace
