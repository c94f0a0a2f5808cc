// quibran's shell options end to end: the option errors with their codes and
// the order of the settings echo.
#include "tests/e2e/harness.h"

namespace {

using ShellOptions = ProgramTest;

TEST_F(ShellOptions, OptionErrorsEndWithTheirMessageCodeAndExitCode1) {
    struct Case {
        std::vector<std::string> args;  // after "-nw -ps"
        std::vector<std::string> lines;
        std::string code;
    } cases[] = {
        {{"-pm4memsize30000"}, {"Error: Value 00030000h is out of range (128K to 32M, power of 2)."}, "00K"},
        {{"-pm4mode11"}, {"Error: PM4 mode is invalid."}, "00L"},
        {{"-pm4mode0"}, {"Error: PM4 mode is invalid."}, "00L"},
        {{"-agpsize12"}, {"Error: Requested AGP window size (12) is not valid."}, "00D"},
        {{"-pm4onpci", "-pm4infb"}, {"Error: Cannot specify pm4infb with pm4onpci enabled."}, "00M"},
        {{"-fbndn12"}, {"Error: Force DN is missing."}, "00F"},
        {{"-pipeconf=foo"}, {"Invalid pipe config: foo", "Error: Invalid option '-pipeconf=foo'."}, "00S"},
        {{"-bogus"}, {"Error: Invalid option '-bogus'."}, "00S"},
        {{"-i"}, {"Error: Invalid option '-i'."}, "00S"},
        {{"-offtmode4"}, {"Error: Invalid option '-offtmode4'."}, "00S"},  // left by the program's callback
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-nw", "-ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run("quibran", args);
        EXPECT_EQ(r.exit_code, 1) << c.args[0] << r.err;
        std::string expected = "QUIBRAN version 1.06\nDefault production status file generation enabled ...\n";
        for (const auto& l : c.lines) expected += l + "\n";
        EXPECT_EQ(r.out, expected) << c.args[0];
        EXPECT_EQ(read("ERRORID.TMP"), "0TB" + c.code + "\n") << c.args[0];
    }
}

// A successful parse goes on into the start-up; -nl ends the run after the
// test list (this needs the adapter found on the default machine).
TEST_F(ShellOptions, EchoLinesFollowTheChainOrderAfterTheNd4gLine) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-eofe", "-debug", "-r2", "-swap2", "-nl"});
    const std::vector<std::string> echo = {
        "Using ND4G ...",
        "Debug flag enabled ...",
        "Exit on first error flag enabled ...",
        "Reference data file (RDF) loading disabled ...",
        "No wait on error enabled (not effected by '-s') ...",
        "Test suite repeat value set to 2 ...",
    };
    auto lines = r.lines();
    ASSERT_GE(lines.size(), echo.size() + 1) << r.out;
    EXPECT_EQ(lines[0], "QUIBRAN version 1.06");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(echo.size())), echo)
        << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
