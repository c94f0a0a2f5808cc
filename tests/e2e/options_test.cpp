// quibran's shell options end to end: the option errors with their codes and
// the order of the settings echo.
#include "tests/e2e/harness.h"

namespace {

using ShellOptions = ProgramTest;

// The lines of a run refused once the adapter is found: the settings echo,
// the work buffer and the error.
std::vector<std::string> after_detection(const std::string& size, const std::string& option) {
    return {"Using ND4G ...",
            "Using forced memory size " + size + "h for detection ...",
            "No wait on error enabled (not effected by '-s') ...",
            "Top of extended memory in bytes = 08000000",
            "Error: Invalid option '" + option + "'."};
}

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
        // Values are written whole and within the option's range, or the
        // option is refused: a value is never cut, wrapped or read in part.
        {{"-fmemsizeZZ"}, {"Error: Invalid option '-fmemsizeZZ'."}, "00S"},
        {{"-fmemsize10Q"}, {"Error: Invalid option '-fmemsize10Q'."}, "00S"},
        {{"-fmemsize-1"}, {"Error: Invalid option '-fmemsize-1'."}, "00S"},
        {{"-fmemsize"}, {"Error: Invalid option '-fmemsize'."}, "00S"},
        {{"-fmemsize100000000"}, {"Error: Invalid option '-fmemsize100000000'."}, "00S"},
        {{"-timeout:0"}, {"Error: Invalid option '-timeout:0'."}, "00S"},
        {{"-timeout:-1"}, {"Error: Invalid option '-timeout:-1'."}, "00S"},
        {{"-timeout:65536"}, {"Error: Invalid option '-timeout:65536'."}, "00S"},
        {{"-timeout:4294967295"}, {"Error: Invalid option '-timeout:4294967295'."}, "00S"},
        {{"-timeout:99999999999999999999"}, {"Error: Invalid option '-timeout:99999999999999999999'."}, "00S"},
        {{"-timeout:10s"}, {"Error: Invalid option '-timeout:10s'."}, "00S"},
        {{"-rdfnameABCDEFGHIJ.RDF"}, {"Error: Invalid option '-rdfnameABCDEFGHIJ.RDF'."}, "00S"},
        // A forced memory size whose chip-space regions overlap is known
        // only once the adapter is found: the option's error then, before
        // the apertures are opened.
        {{"-fmemsize1"}, after_detection("00000001", "-fmemsize1"), "00S"},
        {{"-fmemsize8000001"}, after_detection("08000001", "-fmemsize8000001"), "00S"},
        {{"-fmemsize80000000"}, after_detection("80000000", "-fmemsize80000000"), "00S"},
        {{"-fmemsizeFFFFFFFF"}, after_detection("FFFFFFFF", "-fmemsizeFFFFFFFF"), "00S"},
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

// The edges of the ranges are taken: the run goes on to the test list.
TEST_F(ShellOptions, OptionValuesAtTheEdgesOfTheirRangesAreTaken) {
    struct Case {
        std::string option;
        std::string echo;
    } cases[] = {
        {"-fmemsize8000000", "Using forced memory size 08000000h for detection ..."},
        {"-fmemsize0x2000000", "Using forced memory size 02000000h for detection ..."},
        {"-timeout:1", "Timeout terminate enabled ..."},
        {"-timeout:65535", "Timeout terminate enabled ..."},
        {"-rdfnameABCDEFGHI.RDF", "Default RDF name changed to 'ABCDEFGHI.RDF' ..."},
    };
    for (const Case& c : cases) {
        RunResult r = run("quibran", {"-nw", "-nordfload", c.option, "-nl"});
        EXPECT_EQ(r.exit_code, 0) << c.option << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.echo)) << c.option << r.out;
        EXPECT_TRUE(r.has_line("Test name list:")) << c.option << r.out;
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
