// quibran's help page end to end.
#include "tests/e2e/harness.h"

namespace {

using HelpPage = ProgramTest;

TEST_F(HelpPage, ProgramTableOnlyWithOnePageBreak) {
    RunResult r = run("quibran", {"-h"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto lines = r.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "QUIBRAN version 1.06");
    EXPECT_EQ(lines[1], "Syntax:");  // no heading of the shell's own
    EXPECT_TRUE(r.has_line("  -log            generate log file (QUIBRAN.LOG)"));
    EXPECT_FALSE(r.has_line("  SHELL flags"));
    int prompts = 0;
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "Press any key to continue ...") ++prompts, at = i;
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(at, 21u);  // banner, then 20 lines: a 25-line page less the 3 counted at its start
    EXPECT_EQ(lines.back(), "- agp flags assume master and target setup unless tagp flags are given");
    EXPECT_FALSE(exists("QUIBRAN.LOG"));
    EXPECT_FALSE(exists("ERRORID.TMP"));
}

TEST_F(HelpPage, LaterOptionsAreNotLookedAt) {
    RunResult r = run("quibran", {"-nw", "-?", "-bogus", "22"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.has_line("Error: Invalid option '-bogus'."));
}

}  // namespace
