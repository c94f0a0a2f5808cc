// The production status file (ERRORID.TMP) end to end: a batch script that
// finds "PASS" there may trust that the run it just started passed.
#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"

namespace {

const std::string HEADER = "[4  ] VGA memory test                " + std::string(21, ' ') + ": ";

using StatusFile = ProgramTest;

// Each run starts over a "PASS" of an earlier run and must not leave it.
TEST_F(StatusFile, ARunThatDoesNotPassLeavesNoEarlierPass) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* machine;
        int exit_code;
        const char* status;
    } cases[] = {
        // The engine wait of test 5 gives up: the hang marker of the test
        // that was running stays.
        {"ended by an assertion", {"-nw", "-ps", "-nordfload", "5"}, "fault = engine_busy\n", 3, "0TR010H\n"},
        // The forced memory size makes the chip-space regions overlap.
        {"forced memory size refused", {"-nw", "-ps", "-nordfload", "-fmemsize80000000", "-nl"}, "", 1,
         "0TB00S\n"},
        {"stopped by ESC", {"-nw", "-ps", "-nordfload", "4"}, "keys = ESC\n", 2, ""},
        {"failing under logappend", {"-nw", "-ps", "-nordfload", "-logappend", "4"},
         "fault = stuck_vga 0xB8000 4 0x1 1\n", 1, "0VG010\n"},
        {"no installed-mode list", {"-nw", "-ps", "4"}, "fault = no_dos_memory\n", 1, ""},
        {"Fast Write not supported", {"-nw", "-ps", "-nordfload", "-fw", "4"},
         "agp_bridge = yes\nboard1.bus = 1\nboard1.agp_fw = yes\n", 1, ""},
        {"rejected machine description", {"-nw", "-ps", "-nordfload", "4"}, "board1.memory = 5M\n", 1, ""},
        {"rejected machine description, ps in a response file", {"-nw", "-@run.rsp", "4"}, "board1.memory = 5M\n",
         1, ""},
    };
    write("run.rsp", "-nordfload\n-ps\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("ERRORID.TMP", "PASS\n");
        RunResult r = run("quibran", c.args, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(read("ERRORID.TMP"), c.status);
    }
}

// A row whose body is not built yet fails under its error ID: a run of it
// never ends in a pass.  So does zelaudio's test 1 without the firmware it
// needs.
TEST_F(StatusFile, ARowNotBuiltYetFailsUnderItsErrorId) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        const char* status;
        const char* detail;
    } cases[] = {
        {"quibran", {"-nw", "-ps", "-nordfload", "9"}, "0GC011\n", "    Test not available in this version"},
        {"zelaudio", {"-nw", "-ps", "-nodsphc", "1"}, "0QW001\n", "    Failed to download bk2_pmem.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        write("ERRORID.TMP", "PASS\n");
        RunResult r = run(c.program, c.args);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_FALSE(r.has_line("No failures detected.")) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), c.status);
        // Without `ps` the summary lists the mode with its detail.
        std::vector<std::string> args = c.args;
        args.erase(std::find(args.begin(), args.end(), "-ps"));
        r = run(c.program, args);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.detail)) << r.out;
    }
}

// A run that tested nothing is no pass: every selected test excluded, a
// mode list that fits no mode of the test, a decoder that cannot be reached
// (not there, its VIP port dead, not answering on I2C).  Its lines stay as
// they are; it ends with 1 and leaves the file empty, no hang marker in it.
// A run in which some test ran passes with a skipped test beside it.
TEST_F(StatusFile, ARunThatTestedNothingEndsWithOneAndNoPass) {
    const std::string decoder2 = "board1.tv_cables = decoder2\n";
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        std::string machine;
        int exit_code;
        const char* status;
    } cases[] = {
        {"every selected test excluded", "quibran", {"^4", "4"}, "", 1, ""},
        {"no mode of the list", "quibran", {"-mode320,200,8", "5"}, "", 1, ""},
        {"no decoder", "zellb", {"5", "6"}, decoder2 + "board1.vip0 = none\n", 1, ""},
        {"decoder's VIP port timing out", "zellb", {"5", "6"}, decoder2 + "fault = vip_timeout board1 0\n", 1, ""},
        {"VIP port busy", "zellb", {"5", "6"}, decoder2 + "fault = vip_busy board1\n", 1, ""},
        {"decoder on I2C not answering", "zellb", {"5", "6"},
         decoder2 + "board1.vip0 = none\nboard1.i2c_decoder = 0x20\nfault = i2c_no_ack board1 0x40\n", 1, ""},
        {"test 4 run, test 2 skipped without AGP", "quibran", {"4", "2"}, "", 0, "PASS\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("ERRORID.TMP", "PASS\n");
        std::vector<std::string> args{"-nw", "-ps"};
        if (c.program == "quibran") args.push_back("-nordfload");
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(c.program, args, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), c.status);
    }
}

TEST_F(StatusFile, ALogThatCannotBeCreatedLeavesNoEarlierPass) {
    std::filesystem::create_directory(path("QUIBRAN.LOG"));
    write("ERRORID.TMP", "PASS\n");
    RunResult r = run("quibran", {"-nw", "-ps", "-log", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Unable to create file .\\QUIBRAN.LOG.")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "");
}

TEST_F(StatusFile, APassingRunStillWritesPass) {
    write("ERRORID.TMP", "0VG010\n");
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-logappend", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
}

// A status file that cannot be written cannot carry the verdict: the run
// says so, lists what ran and ends with 1 although the test passed.
TEST_F(StatusFile, AnUnwritableStatusFileFailsAPassingRun) {
    std::filesystem::create_directory(path("ERRORID.TMP"));
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Unable to create file ERRORID.TMP.")) << r.out;
    EXPECT_NE(r.out.find("Checking test status array ...\n" + HEADER + "PASS\n"), std::string::npos) << r.out;
    EXPECT_FALSE(r.has_line("No tests were run.")) << r.out;
    EXPECT_FALSE(r.has_line("Press '1' key to continue ...")) << r.out;
}

}  // namespace
