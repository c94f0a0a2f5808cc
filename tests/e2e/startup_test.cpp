// Start-up of the programs on the simulated PC: machine descriptions.
#include "tests/e2e/harness.h"

using Startup = ProgramTest;

// Without a selection the test menu comes up; the operator runs the VGA
// memory test from it and leaves.
TEST_F(Startup, RunsOnTheDefaultMachine) {
    RunResult r = run("quibran", {}, "keys = 4 ENTER WAIT 1 WAIT 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(Startup, BadMachineDescriptionIsOneClearError) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"clock = virtual\nboards = 1\nbogus = 3\n", "line 3: unknown key 'bogus'"},
        {"clock = virtual\nmemory 32M\n", "line 2: expected 'key = value'"},
        {"clock = virtual\nfault = stuck_vga 0xB8000\n", "line 2: fault: fault stuck_vga: missing length"},
    };
    for (const Case& c : cases) {
        RunResult r = run("quibran", {}, c.text);
        EXPECT_EQ(r.exit_code, 1) << c.text;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Simulated PC: " + path("machine.txt") + ", " + c.message + "\n")
            << c.text;
    }
}
