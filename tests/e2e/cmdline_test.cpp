// quibran's command line end to end: response files, test selections, the
// argument list limits, the log and the production status file of a parse
// error.
#include "tests/e2e/harness.h"

namespace {

using Cmdline = ProgramTest;

// The message is given without its newline. The code is the tail of the error ID: "00B" is
// expected in the status file as "0TB00B".
struct ErrorCase {
    std::vector<std::string> args;  // after "-nw -ps"
    std::string message;
    std::string code;
};

TEST_F(Cmdline, ParseErrorsEndWithTheirMessageCodeAndExitCode1) {
    // The -nw line is accepted and the second line is refused, as a response file may not name
    // another one.
    write("nested.rsp", "-nw\n-@other.rsp\n");
    // The message must name '-bogus' alone, so the comment, the empty line, the carriage returns
    // and the trailing blank and tab all have to be dropped.
    write("crlf.rsp", "-nw\r\n; comment\r\n\r\n-bogus \t\r\n");
    // The length keeps the text after the NUL: 4 characters for the first line, 2 for "4" and the
    // NUL, 5 for "-log" and its newline, 11 in all. A plain literal would stop at the NUL.
    write("nul.rsp", std::string("-nw\n4\0-log\n", 11));
    std::vector<std::string> eleven;
    // None of these files is written. The expected message is about their number, so the limit has
    // to be noticed before a missing file is.
    for (int i = 1; i <= 11; ++i) eleven.push_back("-@f" + std::to_string(i) + ".rsp");
    std::vector<std::string> too_long(1023, "1");
    // A number out of range is reported bare, other text in quotes. The caret case shows that '^'
    // is turned into a blank before the selection is read.
    const std::vector<ErrorCase> cases = {
        {{"-@nofile.rsp"}, "Error: Can't open command line file 'nofile.rsp'.", "00B"},
        {eleven, "Error: Too many command line files (max = 10).", "00A"},
        {{"-@nested.rsp"}, "Error: Invalid option '-@other.rsp'.", "00S"},
        {{"/@crlf.rsp"}, "Error: Invalid option '-bogus'.", "00S"},
        {{"-@nul.rsp"}, "Error: Command line file 'nul.rsp' holds a NUL character on line 2.", "00B"},
        {too_long, "Error: Argument list exceeds command buffer.", "00C"},
        {{"22"}, "Test selection 22 is invalid.", "00T"},
        {{"4", "xyz"}, "Test selection 'xyz' is invalid.", "00T"},
        {{"^xyz"}, "Test selection ' xyz' is invalid.", "00T"},
        {{"5 to 7"}, "Test selection '5 to 7' is invalid.", "00T"},
    };
    for (const ErrorCase& c : cases) {
        std::vector<std::string> args{"-nw", "-ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run("quibran", args);
        EXPECT_EQ(r.exit_code, 1) << c.message << r.err;
        // The whole output is compared, so a key prompt or any other extra line fails the case.
        EXPECT_EQ(r.out,
                  "QUIBRAN version 1.06\n"
                  "Default production status file generation enabled ...\n" +
                      c.message + "\n")
            << c.message;
        EXPECT_EQ(read("ERRORID.TMP"), "0TB" + c.code + "\n") << c.message;
        EXPECT_FALSE(exists("QUIBRAN.LOG"));
    }
}

TEST_F(Cmdline, ErrorWithoutNwAsksForTheOneKey) {
    // The 'a' must not end the wait. The '1' does, and the exit code is still that of the parse
    // error.
    RunResult r = run("quibran", {"-ps", "-bogus"}, "keys = a 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.lines().back(), "Press '1' key to continue ...");
    EXPECT_EQ(read("ERRORID.TMP"), "0TB00S\n");
    // Without the key the wait cannot end: our no-keyboard exit, not a hang.
    r = run("quibran", {"-bogus"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.err, "No keyboard input left.\n");
}

TEST_F(Cmdline, LogStartsWithTheBannerAndLogpathNamesAnotherFile) {
    RunResult r = run("quibran", {"-nw", "-log", "-bogus"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read("QUIBRAN.LOG"),
              "QUIBRAN version 1.06\n"
              "Log file generation enabled to .\\QUIBRAN.LOG ...\n"
              "Error: Invalid option '-bogus'.\n");
    EXPECT_TRUE(r.has_line("Log file generation enabled to .\\QUIBRAN.LOG ..."));

    // Both runs share a directory, so the first log has to go before its absence can show that
    // -logpath replaced the default name.
    std::remove(path("QUIBRAN.LOG").c_str());
    // The file name follows the option with no separator, so this names run.log.
    write("opts.rsp", "-logpathrun.log\n");
    r = run("quibran", {"-nw", "-@opts.rsp", "22"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(exists("QUIBRAN.LOG"));
    EXPECT_EQ(read("run.log"),
              "QUIBRAN version 1.06\n"
              "Log file generation enabled to run.log ...\n"
              "Test selection 22 is invalid.\n");
}

TEST_F(Cmdline, HelpEndsWithExitCode0) {
    RunResult r = run("quibran", {"-nw", "/HELP"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Checking the last line shows that the help was printed to its end and that no key prompt
    // follows it.
    EXPECT_EQ(r.lines().back(), "- agp flags assume master and target setup unless tagp flags are given");
}

}  // namespace
