// zelaudio end to end: the command line, the decoder start, the bus-master
// check and the exit codes.
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/harness.h"

using ZelaudioE2e = ProgramTest;

TEST_F(ZelaudioE2e, DspClockOutOfRangeIsAnInvalidOption) {
    for (const std::string f : {"199.9", "350.1", "nan", "-nan"}) {
        RunResult r = run("zelaudio", {"-nw", "-ps", "-dspf" + f}, "keys = x\n");
        EXPECT_EQ(r.exit_code, 1) << f << r.out << r.err;
        EXPECT_TRUE(r.has_line("Frequency is out of range")) << r.out;
        EXPECT_TRUE(r.has_line("Error: Invalid option '-dspf" + f + "'.")) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), "0QW00S\n");
        EXPECT_FALSE(r.has_line("Press '1' key to continue ..."));
    }
}

// A clock between the table's rows is computed while the command line is
// read, before the adapter's registers are reached: its messages go to the
// text screen, and the run goes on.
TEST_F(ZelaudioE2e, ADspClockBetweenTheRowsIsComputedBeforeTheAdapterIsOpen) {
    RunResult r = run("zelaudio", {"-nw", "-dspf250.5", "-nl"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("Assertion failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.lines()[0], "ZELAUDIO version 1.05");
}

TEST_F(ZelaudioE2e, TestAndModeLists) {
    RunResult r = run("zelaudio", {"-nw", "-nl"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.lines()[0], "ZELAUDIO version 1.05");
    int rows = 0, unnumbered = 0;
    for (const std::string& l : r.lines()) {
        if (l.find("0QW0") != std::string::npos) ++rows;
        if (l.find("0QWxxx") != std::string::npos) ++unnumbered;
    }
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(unnumbered, 5);
    r = run("zelaudio", {"-nw", "-ml"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line(" 720 x  480 - 24 bpp ( 58 Hz): Installed")) << r.out;
}

TEST_F(ZelaudioE2e, DecoderStart) {
    struct Case {
        const char* name;
        std::string machine;
        bool firmware;
        std::vector<std::string> args;
        int exit_code;
        const char* message;  // null: the run goes on to the summary
    } cases[] = {
        {"no decoder", "board1.vip0 = none\n", true, {"-nw", "1"}, 1, "***ERROR: Brix Kinetra Chip not detected!"},
        // Each cycle on a port that stays busy ends after its bounded waits,
        // and the accessors search for a device once, not on every access.
        {"stuck VIP port", "fault = vip_busy\n", false, {"-nw", "-nodsphc", "1"}, 1,
         "***ERROR: Brix Kinetra Chip not detected!"},
        {"no firmware", "", false, {"-nw", "1"}, 1, "***ERROR: Failed to download bk2_pmem.bin!"},
        // The decoder starts and the run reaches its summary; test 1's body
        // is not built yet, so the run fails there.
        {"firmware", "", true, {"-nw", "1"}, 1, nullptr},
        {"nodsphc", "", false, {"-nw", "-nodsphc", "1"}, 1, nullptr},
        {"first generation", "board1.vip0 = decoder1\n", false, {"-nw", "1"}, 1, nullptr},
    };
    for (const Case& c : cases) {
        if (c.firmware) write("bk2_pmem.bin", "");
        RunResult r = run("zelaudio", c.args, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        if (c.message) {
            EXPECT_TRUE(r.has_line(c.message)) << c.name << "\n" << r.out;
            EXPECT_FALSE(r.has_line("TEST RESULT SUMMARY:")) << c.name;
        } else {
            EXPECT_TRUE(r.has_line("TEST RESULT SUMMARY:")) << c.name << "\n" << r.out;
        }
        std::remove(path("bk2_pmem.bin").c_str());
    }
}

TEST_F(ZelaudioE2e, BusMasteringDisabled) {
    struct Case {
        std::string machine;
        const char* line;
    } cases[] = {
        {"board1.bus_master = no\n", "Error: Bus mastering is disabled (bm_flag = 0, BUS_CNTL = 00000000h)."},
        {"board1.bm_disable_held = yes\n", "Error: Bus mastering is disabled (bm_flag = 1, BUS_CNTL = 00000040h)."},
    };
    write("bk2_pmem.bin", "");
    for (const Case& c : cases) {
        RunResult r = run("zelaudio", {"-nw", "1"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << c.machine << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        // The check is skipped and the run goes on to test 1, whose body is
        // not built yet.
        r = run("zelaudio", {"-nw", "-bmchkskip", "1"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << c.machine << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        EXPECT_TRUE(r.has_line("TEST RESULT SUMMARY:")) << r.out;
    }
}

TEST_F(ZelaudioE2e, DiagFileAndFrameBufferSwitch) {
    write("bk2_pmem.bin", "");
    write("_~K2DIAG", "old");
    write("_~K2DIAG.001", "keep");
    // Test 1's body is not built yet: the run fails, and still cleans up.
    RunResult r = run("zelaudio", {"-nw", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_FALSE(exists("_~K2DIAG"));
    EXPECT_EQ(read("_~K2DIAG.001"), "keep");
    EXPECT_TRUE(r.has_line("FB switch")) << r.out;

    r = run("zelaudio", {"-nw", "-idf!", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("TEST RESULT SUMMARY:")) << r.out;
    EXPECT_FALSE(r.has_line("FB switch")) << r.out;

    // Only a plain file of that name is the program's to delete.
    ASSERT_EQ(::mkdir(path("_~K2DIAG").c_str(), 0755), 0);
    r = run("zelaudio", {"-nw", "-idf!", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("TEST RESULT SUMMARY:")) << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(path("_~K2DIAG")));
}

TEST_F(ZelaudioE2e, FailureWaitsForOneWithoutNw) {
    // The second-generation decoder without its firmware fails the start.
    RunResult r = run("zelaudio", {"1"}, "keys = x 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.lines().back(), "Press '1' key to continue ...");
}
