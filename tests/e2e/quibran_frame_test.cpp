// quibran's frame end to end: the banner comes first, whatever follows.
#include "tests/e2e/harness.h"

using QuibranFrame = ProgramTest;

TEST_F(QuibranFrame, BannerIsTheFirstLine) {
    const std::vector<std::vector<std::string>> arg_lists = {
        {"-nw", "-nordfload", "-nl"},
        {"-nw", "-nordfload", "-bogus"},
    };
    for (const auto& args : arg_lists) {
        RunResult r = run("quibran", args);
        ASSERT_FALSE(r.lines().empty()) << r.err;
        EXPECT_EQ(r.lines()[0], "QUIBRAN version 1.06") << args.back();
    }
}

TEST_F(QuibranFrame, BannerOnAMonochromeMachine) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-nl"}, "mono = yes\n");
    ASSERT_FALSE(r.lines().empty()) << r.err;
    EXPECT_EQ(r.lines()[0], "QUIBRAN version 1.06");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// A start-up failure goes through the exit routine: status file, then the
// '1' key unless -nw.
TEST_F(QuibranFrame, FailureExitWritesTheStatusAndWaitsForOne) {
    const std::string machine = "fault = no_adapter\n";
    RunResult r = run("quibran", {"-ps", "-nordfload"}, machine + "keys = x 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(read("ERRORID.TMP"), "0TB00X\n");
    EXPECT_EQ(r.lines().back(), "Press '1' key to continue ...");

    // Without the '1' the wait goes on until the keys run out.
    r = run("quibran", {"-ps", "-nordfload"}, machine + "keys = x\n");
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;

    r = run("quibran", {"-nw", "-ps", "-nordfload"}, machine);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_FALSE(r.has_line("Press '1' key to continue ..."));
    EXPECT_EQ(read("ERRORID.TMP"), "0TB00X\n");
}

// A run that ends without failure and without a shell error writes PASS,
// and exit code 0 never waits for a key.
TEST_F(QuibranFrame, CleanExitWritesPass) {
    write("ERRORID.TMP", "0TB021 old\r\n");
    RunResult r = run("quibran", {"-ps", "-nordfload", "-nl"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
    EXPECT_FALSE(r.has_line("Press '1' key to continue ..."));
}

// quibran's own options through the parser: taken ones let the run go on,
// the rest are invalid options (code 00S).
TEST_F(QuibranFrame, ProgramOptionsOnTheCommandLine) {
    struct Case {
        const char* option;
        int exit_code;
        const char* status;
    } cases[] = {
        {"-offtmode3", 0, "PASS\n"}, {"-rbd7", 0, "PASS\n"},       {"-SWAP2", 0, "PASS\n"},
        {"-mem8000", 0, "PASS\n"},   {"-longmodelist", 0, "PASS\n"}, {"-offtmode4", 1, "0TB00S\n"},
        {"-offtmode", 1, "0TB00S\n"}, {"-rbd", 1, "0TB00S\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-nl", c.option});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.option << "\n" << r.out << r.err;
        EXPECT_EQ(read("ERRORID.TMP"), c.status) << c.option;
        EXPECT_EQ(r.has_line(std::string("Error: Invalid option '") + c.option + "'."), c.exit_code == 1)
            << c.option;
    }
}

// A failed test: the summary does not wait, the exit routine asks for '1'
// once, and the production status names the test.
TEST_F(QuibranFrame, FailedRunAsksForOneOnce) {
    RunResult r = run("quibran", {"-ps", "-nordfload", "4"},
                      "keys = 1 1 1 1 1 1 1 1\nfault = stuck_vga 0xB8000 4 0x1 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    int prompts = 0;
    for (const std::string& line : r.lines()) prompts += line == "Press '1' key to continue ...";
    EXPECT_EQ(prompts, 1) << r.out;
    EXPECT_EQ(r.lines().back(), "Press '1' key to continue ...");
    EXPECT_EQ(read("ERRORID.TMP"), "0VG010\n");
}
