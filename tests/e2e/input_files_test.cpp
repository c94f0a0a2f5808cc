// quibran's outside files end to end: inputs that never end or are no
// files, DOS names with directories, and the help with the status report.
#include <sys/stat.h>

#include "tests/e2e/harness.h"

namespace {

using InputFiles = ProgramTest;

TEST_F(InputFiles, EndlessOrDirectoryResponseFilesAreFilesThatDoNotOpen) {
    ::mkdir(path("dir.rsp").c_str(), 0755);
    for (const std::string name : {"/dev/zero", "/dev/full", "dir.rsp"}) {
        RunResult r = run("quibran", {"-nw", "-ps", "-@" + name, "4"});
        EXPECT_EQ(r.exit_code, 1) << name << r.err;
        EXPECT_EQ(r.out,
                  "QUIBRAN version 1.06\n"
                  "Default production status file generation enabled ...\n"
                  "Error: Can't open command line file '" +
                      name + "'.\n")
            << name;
        EXPECT_EQ(read("ERRORID.TMP"), "0TB00B\n") << name;
    }
}

TEST_F(InputFiles, EndlessOrDirectoryHangIdFilesAreReportedAndTheRunGoesOn) {
    ::mkdir(path("ids").c_str(), 0755);
    for (const std::string name : {"/dev/zero", "/dev/full", "ids"}) {
        RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-hangid:" + name, "4"});
        EXPECT_EQ(r.exit_code, 0) << name << r.err;
        EXPECT_TRUE(r.has_line("Error: cannot access HangID File (" + name + ")!")) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), "PASS\n") << name;
    }
}

// A FIFO in place of a named file never makes the run wait for its other
// end: an input is refused at once, an output with nothing reading it fails.
TEST_F(InputFiles, AFifoInPlaceOfANamedFileNeverMakesTheRunWait) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int exit_code;
        std::string line;
    } cases[] = {
        {"quibran", {"-nw", "-@fifo", "4"}, 1, "Error: Can't open command line file 'fifo'."},
        {"quibran", {"-nw", "-nordfload", "-hangid:fifo", "4"}, 0, "Error: cannot access HangID File (fifo)!"},
        {"quibran", {"-nw", "-nordfload", "-track:fifo", "4"}, 0, "trackfile: fifo"},
        {"quibran", {"-nw", "-nordfload", "-ps", "-lpfifo", "4"}, 1, "Unable to create file fifo."},
        {"zelpci", {"restore", "fifo"}, 1, "Error: Can't restore from file 'fifo'."},
        {"zelpci", {"save", "fifo"}, 1, "Error: Can't save to file 'fifo'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        RunResult r = run(c.program, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
    }
}

TEST_F(InputFiles, DosNamesWithADirectoryOpenInThatDirectory) {
    ::mkdir(path("SUB").c_str(), 0755);
    write("SUB/RUN.RSP", "-nordfload\n-hangid:SUB\\IDS.TXT\n4\n");
    write("SUB/IDS.TXT", " 5 0TB021\n");
    RunResult r = run("quibran", {"-nw", "-track:SUB\\RUN.TXT", "-@SUB\\RUN.RSP"}, "start_time = 08:30:00\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.has_line("Error: cannot access HangID File (SUB\\IDS.TXT)!")) << r.out;
    EXPECT_EQ(read("SUB/RUN.TXT"), "Running QUIBRAN\n0VG010: Test#004 - 08:30:00\n");
    EXPECT_FALSE(exists("SUB\\RUN.TXT"));
}

TEST_F(InputFiles, AStatusReportThatIsADirectoryEndsWithAMessage) {
    ::mkdir(path("QUIBRAN.pcd").c_str(), 0755);
    RunResult r = run("quibran", {"-nw", "-pcdr", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "QUIBRAN version 1.06\nUnable to create file QUIBRAN.pcd.\n");
}

TEST_F(InputFiles, HelpWithTheStatusReportIsOnTheScreenAndInTheReport) {
    RunResult r = run("quibran", {"-pcdr", "-h"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto lines = r.lines();
    ASSERT_GE(lines.size(), 23u) << r.out;
    EXPECT_EQ(lines[1], "Syntax:");
    EXPECT_EQ(lines[21], "Press any key to continue ...");
    EXPECT_EQ(lines.back(), "- agp flags assume master and target setup unless tagp flags are given");
    const std::string report = read("QUIBRAN.pcd");
    EXPECT_EQ(report.substr(0, 26), "[QUIBRANStatus]\n1=Syntax:\n") << report;
    EXPECT_NE(report.find("=Press any key to continue ...\n"), std::string::npos) << report;
}

}  // namespace
