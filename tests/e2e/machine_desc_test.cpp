// A machine description that cannot be read or does not describe a machine
// the adapter can be stops the program before it starts: one error line on
// stderr, exit code 1, nothing on stdout.
#include <sys/stat.h>

#include "tests/e2e/harness.h"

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

// A further PCI function in a place the machine builds itself is refused:
// the board's functions stay for the whole run (the adapter reads them on
// every port access).
TEST_F(MachineDescription, APciDeviceInATakenPlaceIsALineErrorNamingBoth) {
    const std::string NIC = " 0x1234 0x5678 0x020000\n";
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string text;
        std::string message;
    } cases[] = {
        {"quibran", {"-nw", "4"}, "pci_device = 0 13 0" + NIC, "line 2: pci_device: 0:13.0 is taken by board1"},
        {"zelaudio", {"-nw", "-nodsphc", "1"}, "pci_device = 0 13 0" + NIC,
         "line 2: pci_device: 0:13.0 is taken by board1"},
        {"b6xid", {"-nw", "32MEG"}, "agp_bridge = yes\nboard1.bus = 1\npci_device = 1 0 0" + NIC,
         "line 4: pci_device: 1:0.0 is taken by board1"},
        {"quibran", {"-nw", "4"}, "pci_device = 1 0 0" + NIC + "board1.bus = 1\n",
         "line 2: pci_device: 1:0.0 is taken by board1"},
        {"quibran", {"-nw", "4"}, "board1.functions = 2\npci_device = 0 13 1" + NIC,
         "line 3: pci_device: 0:13.1 is taken by board1"},
        {"quibran", {"-nw", "4"}, "agp_bridge = yes\npci_device = 0 1 0" + NIC,
         "line 3: pci_device: 0:1.0 is taken by the AGP bridge"},
        {"quibran", {"-nw", "4"}, "pci_device = 0 0 0" + NIC, "line 2: pci_device: 0:0.0 is taken by the host bridge"},
        {"quibran", {"-nw", "4"}, "pci_device = 0 2 0" + NIC + "pci_device = 0 2 0" + NIC,
         "line 3: pci_device: 0:2.0 is taken by the pci_device of line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult r = run(c.program, c.args, c.text);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Simulated PC: " + path("machine.txt") + ", " + c.message + "\n");
    }
}

// A description is small: reading stops past 1 MB, so an endless device
// (a character device, which is read) does not grow the program without
// bound.  A FIFO is no description.
TEST_F(MachineDescription, AnEndlessOrNonRegularDescriptionIsRefused) {
    machine_file("/dev/zero");
    RunResult r = run("quibran", {"-nw", "4"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Simulated PC: /dev/zero, line 1: the description is longer than 1048576 bytes\n");

    write("long.txt", "clock = virtual\n" + std::string(1u << 20, '\n'));
    machine_file(path("long.txt"));
    r = run("quibran", {"-nw", "4"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Simulated PC: " + path("long.txt") + ", line 1048562: the description is longer than 1048576 bytes\n");

    ASSERT_EQ(::mkfifo(path("fifo.txt").c_str(), 0600), 0);
    machine_file(path("fifo.txt"));
    r = run("quibran", {"-nw", "4"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Simulated PC: " + path("fifo.txt") + ", cannot read the file: not a regular file\n");
}
