// The programs' outside files end to end: inputs that never end or are no
// files, FIFOs at the names of files the programs open, DOS names with
// directories, and the help with the status report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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
// end: an input is refused at once, an output with nothing reading it fails,
// and the program reports the file as it reports one it cannot open or
// create.  A failed run, repeated with the production status file, leaves
// no PASS in it; where a reader holds the FIFO open, the program wrote
// nothing into it either.  A run that waited would be ended by the
// harness's time limit and fail its row.
TEST_F(InputFiles, AFifoInPlaceOfANamedFileNeverMakesTheRunWait) {
    std::filesystem::copy_file(program_dir() + "/bk2_pmem.bin", path("bk2_pmem.bin"));
    const std::string TV_ON_CRTC2 = "board1.device = OA\nboard1.vip0 = tv_encoder\nboard1.bios_tv_standard = 1\n";
    const std::string DUMPREGS =
        "keys = TAB l o g o n SPACE d . l o g ENTER d u m p r e g s SPACE f i f o ENTER l o g o f f ENTER ESC 1\n";
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int exit_code;
        std::string line;           // on the screen, or in `in`
        std::string fifo = "fifo";  // the name the FIFO takes
        std::string machine = "";
        std::string in = "";        // the file that holds the line; the screen when empty
        bool held = false;          // a reader holds the FIFO open through the run
    } cases[] = {
        {"quibran", {"-nw", "-@fifo", "4"}, 1, "Error: Can't open command line file 'fifo'."},
        {"quibran", {"-nw", "-nordfload", "-hangid:fifo", "4"}, 0, "Error: cannot access HangID File (fifo)!"},
        {"quibran", {"-nw", "-nordfload", "-track:fifo", "4"}, 0, "trackfile: fifo"},
        {"quibran", {"-nw", "-nordfload", "-ps", "-lpfifo", "4"}, 1, "Unable to create file fifo."},
        {"zelpci", {"restore", "fifo"}, 1, "Error: Can't restore from file 'fifo'."},
        {"zelpci", {"save", "fifo"}, 1, "Error: Can't save to file 'fifo'."},
        {"zelaudio", {"-nw", "-nodsphc", "-needcapfile", "-capfilefifo", "8"}, 1,
         "ERROR: Primary RAW Input file, fifo, cannot be opened."},
        {"zelaudio", {"-nw", "-needcapfile", "-capfilefifo", "5"}, 1, "    FILE ACCESS ERROR!"},
        {"zelaudio", {"-nw", "-injectfile", "5"}, 1, "    FILE ACCESS ERROR!", "inject.aud"},
        {"zelaudio", {"-nw", "7"}, 1, "Failed to determine the size of spdif44k.hex file!", "spdif44k.hex",
         "keys = x\n"},
        {"zelaudio", {"-nw", "-injectfile", "12"}, 1, "    Ripper read file failed", "tutmusic.pcm", "keys = x\n"},
        {"zelaudio", {"-nw", "13"}, 1, "    Ripper read file failed", "iswear.pcm", "keys = 1\n"},
        // Without its log test 12 only loses the status line.
        {"zelaudio", {"-nw", "12"}, 0, "ripper read file failed", "spdif.log", "keys = x\n"},
        // A register file that cannot be written is a warning.
        {"quibran", {"-nw", "-diagmodeset", "-gentvregs", "-TV2", "5"}, 0,
         "Warning: Can not write TV register file N64X48.C.", "N64X48.C", TV_ON_CRTC2},
        {"quibran", {"-nw", "-p", "-reenabledbw", "5"}, 0, "dumpregs fifo\n;Can't open file.", "fifo", DUMPREGS,
         "d.log"},
        {"b6xid", {"-nw", "-prod", "CRT"}, 1, "Unable to create file ERRORID.TMP.", "ERRORID.TMP", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[c.args.size() - 2] + " at " + c.fifo);
        std::filesystem::remove(path(c.fifo));
        std::filesystem::remove(path("ERRORID.TMP"));
        ASSERT_EQ(::mkfifo(path(c.fifo).c_str(), 0600), 0);
        const int reader = c.held ? ::open(path(c.fifo).c_str(), O_RDONLY | O_NONBLOCK) : -1;
        RunResult r = run(c.program, c.args, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        if (c.in.empty()) {
            EXPECT_TRUE(r.has_line(c.line)) << r.out;
        } else {
            EXPECT_NE(read(c.in).find(c.line + "\n"), std::string::npos) << read(c.in);
        }
        const bool with_status = c.program != "zelpci" && c.program != "b6xid" &&
                                 std::find(c.args.begin(), c.args.end(), "-ps") == c.args.end();
        if (c.exit_code != 0 && with_status) {
            std::vector<std::string> args = c.args;
            args.insert(args.begin() + 1, "-ps");
            r = run(c.program, args, c.machine);
            EXPECT_EQ(r.exit_code, c.exit_code) << "with -ps\n" << r.out << r.err;
            EXPECT_EQ(read("ERRORID.TMP").find("PASS"), std::string::npos) << read("ERRORID.TMP");
        }
        if (reader >= 0) {
            char got[64];
            EXPECT_LE(::read(reader, got, sizeof got), 0) << "the program wrote into the FIFO";
            ::close(reader);
        }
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
