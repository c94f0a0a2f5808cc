// The register debugger behind quibran's sub-test prompt: TAB opens it over
// the test's picture once `reenabledbw` has enabled it, the operator's line
// is answered in the window, ESC leaves it and the test goes on.
#include "tests/e2e/harness.h"

namespace {

class Debugger : public ProgramTest {};

TEST_F(Debugger, TabAtThePromptOpensTheDebuggerOnlyWhenReenabled) {
    // The debugger takes "x y z ENTER ESC"; '1' goes on with the test.
    RunResult r = run("quibran", {"-nw", "-p", "-reenabledbw", "5"}, "keys = TAB x y z ENTER ESC 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;

    // Disabled, TAB opens nothing: the prompt takes the keys, and its ESC
    // stops the run.
    r = run("quibran", {"-nw", "-p", "5"}, "keys = TAB x y z ENTER ESC 1\n");
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
}

}  // namespace
