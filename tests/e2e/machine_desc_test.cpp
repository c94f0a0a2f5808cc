// A machine description that cannot be read or does not describe a machine
// the adapter can be stops the program before it starts: one error line on
// stderr, exit code 1, nothing on stdout.
#include <sys/stat.h>

#include "harness.h"

using MachineDescription = ProgramTest;

TEST_F(MachineDescription, ADirectoryInPlaceOfTheFileIsAnError) {
    // run() writes the description to machine.txt and names it in
    // SIMPC_MACHINE; a directory of that name takes the file's place.
    ASSERT_EQ(::mkdir(path("machine.txt").c_str(), 0755), 0);
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Simulated PC: " + path("machine.txt") + ", cannot read the file: Is a directory\n");
    EXPECT_EQ(read("ERRORID.TMP"), "");  // emptied before the machine was read
}

TEST_F(MachineDescription, ABoardTheAdapterCannotBeIsALineError) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"fault = stuck_vram board1 0xFFFFFFF0 0x100 1 1\n",
         "line 2: fault: fault stuck_vram: range outside the 32M of board1's memory"},
        {"fault = stuck_vram board1 0xFFFFFC 8 0x1 1\nboard1.memory = 16M\n",
         "line 2: fault: fault stuck_vram: range outside the 16M of board1's memory"},
        {"board1.memory = 5M\n",
         "line 2: board1.memory: memory size must be a multiple of 4M from 4M to 128M, got '5M'"},
        {std::string("board1.memory = 32\0M\n", 21), "line 2: board1.memory: bad memory size '32\\0M'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult r = run("quibran", {"-nw", "-ps", "-nordfload"}, c.text);  // line 1 names the clock
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Simulated PC: " + path("machine.txt") + ", " + c.message + "\n");
    }
}
