// zellb end to end: the command line and its status file, the start-up
// failure with `debug`, and the second-generation tests skipped without the
// decoder, with the TV standard shown last.
#include "tests/e2e/harness.h"

using ZellbE2e = ProgramTest;

TEST_F(ZellbE2e, AnOrvBnDnWithoutItsDnIsAnInvalidOption) {
    struct Case {
        const char* option;
        const char* message;
    } cases[] = {
        {"-orvbndn1f", "Error: Force ORV DN is missing."},
        {"-orvbndn", "Error: Force ORV BN & DN are missing."},
        // A half that does not read as a hexadecimal number, and a text
        // longer than 79 characters, are refused as well.
        {"-orvbndn1,zz", nullptr},
        {"-orvbndn,2", nullptr},
    };
    for (const Case& c : cases) {
        RunResult r = run("zellb", {"-nw", "-ps", c.option});
        EXPECT_EQ(r.exit_code, 1) << c.option << r.out << r.err;
        if (c.message) {
            EXPECT_TRUE(r.has_line(c.message)) << r.out;
        }
        EXPECT_TRUE(r.has_line(std::string("Error: Invalid option '") + c.option + "'.")) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), "0TS00S\n") << c.option;
    }
    RunResult r = run("zellb", {"-nw", "-ps", "-orvbndn" + std::string(80, '1') + ",2"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
}

// zellb's parser is the older one: it does not know these options.
TEST_F(ZellbE2e, TheOlderParserLacksFourOptions) {
    for (const std::string o : {"-lpZ.LOG", "-allow_pm4infbrealloc", "-loadfbmem100", "-ppllgain:5"}) {
        RunResult r = run("zellb", {"-nw", "-ps", o, "-nl"});
        EXPECT_EQ(r.exit_code, 1) << o << r.out << r.err;
        EXPECT_TRUE(r.has_line("Error: Invalid option '" + o + "'.")) << r.out;
        EXPECT_FALSE(exists("Z.LOG"));
    }
    RunResult r = run("zelaudio", {"-nw", "-lpZ.LOG", "-nl"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST_F(ZellbE2e, HelpListsTheCaptureBoardOptions) {
    RunResult r = run("zellb", {"-h"}, "keys = x x x x x x x x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* line : {"  -orvbndn<bn,dn> BN and DN value of the ORV PCI card",
                             "  -orvid<value>   chip ID value of the ORV PCI card",
                             "  -orvfreq27      27 MHz reference clock of the ORV PCI card (default)",
                             "  -orvfreq29      29 MHz reference clock of the ORV PCI card"})
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
    EXPECT_FALSE(r.has_line("  -lp<name>       specify path and name of log file")) << r.out;
}

TEST_F(ZellbE2e, TheTestListHasTheSixRows) {
    RunResult r = run("zellb", {"-nw", "-nl"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.lines()[0], "ZELLB version 1.00");
    int rows = 0;
    for (const std::string& l : r.lines())
        if (l.find("0TS00") != std::string::npos) ++rows;
    EXPECT_EQ(rows, 6) << r.out;
}

TEST_F(ZellbE2e, WithoutAnAdapterDebugSaysWhichStepFailed) {
    RunResult r = run("zellb", {"-nw", "-debug", "1"}, "fault = no_adapter\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("detect(): Step 1 failed.")) << r.out;
    EXPECT_TRUE(r.has_line("detect(): Valid ZEL devices not found.")) << r.out;
}

// Without a second-generation decoder tests 5 and 6 are skipped in every
// mode; a run that only skipped them tested nothing and ends with 1.  The
// last line shows the TV standard used.
TEST_F(ZellbE2e, WithoutTheDecoderTheSecondGenerationTestsAreSkipped) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string machine;
        int exit_code;
        int skipped;
        const char* last;
    } cases[] = {
        {"no decoder", {"-nw", "5", "6"}, "board1.vip0 = none\n", 1, 2, "-0-"},
        {"PAL forced", {"-nw", "-forcepal", "5", "6"}, "board1.vip0 = none\n", 1, 2, "-1-"},
        {"NTSC forced last", {"-nw", "-forcepal", "-forcentsc", "5"}, "board1.vip0 = none\n", 1, 1, "-0-"},
        {"PAL from the BIOS", {"-nw", "5"}, "board1.vip0 = none\nboard1.bios_tv_standard = 2\n", 1, 1, "-1-"},
        // The probe takes the first-generation decoder on VIP, and the one
        // on I2C: the tests run and fail, no TV output being cabled.
        {"first generation", {"-nw", "5", "6"}, "board1.vip0 = decoder1\n", 1, 0, "-0-"},
        {"decoder on I2C", {"-nw", "5"}, "board1.vip0 = none\nboard1.i2c_decoder = 0x21\n", 1, 0, "-0-"},
    };
    for (const Case& c : cases) {
        RunResult r = run("zellb", c.args, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        int skipped_lines = 0, messages = 0;
        for (const std::string& l : r.lines()) {
            if (l.find(": SKIPPED") != std::string::npos) ++skipped_lines;
            if (l == "No Kinetra 2 chip is detected.") ++messages;
        }
        EXPECT_EQ(skipped_lines, c.skipped) << c.name << "\n" << r.out;
        EXPECT_EQ(messages, c.skipped) << c.name;
        ASSERT_FALSE(r.lines().empty());
        EXPECT_EQ(r.lines().back(), c.last) << c.name << "\n" << r.out;
    }
}
