// keywait in a batch file: the dots while it waits and the exit code.
#include "tests/e2e/harness.h"

namespace {
class Keywait : public ProgramTest {};

TEST_F(Keywait, NoKeyGivesEightyDotsAndZero) {
    RunResult r = run("keywait", {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "\n\nPress any key now for program termination\n\n" + std::string(80, '.') + "\n\n\n");
}

TEST_F(Keywait, AKeyWaitingAtTheStartGivesNoDotAndOne) {
    RunResult r = run("keywait", {}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "\n\nPress any key now for program termination\n\n\n\n\n");
}
}  // namespace
