// TV out end to end: quibran's diagnostic mode set with the TV output on
// CRTC1 programs the TV encoder from its parameter set and passes; a TV
// encoder whose FIFO never finishes a store ends the run with the FIFO
// time-out report; -gentvregs leaves the TV register file of a CRTC2 mode
// set; the shell help listing's TV-out options.
#include <algorithm>
#include <filesystem>

#include "tests/e2e/harness.h"

namespace {

using TvOutE2e = ProgramTest;

// An Ostra board with the external encoder on the VIP bus, and a Pardo
// board with the chip's own encoder.
const std::string OSTRA_WITH_ENCODER = "board1.device = OA\nboard1.vip0 = tv_encoder\n";
const std::string PARDO = "board1.device = PA\n";

TEST_F(TvOutE2e, ATvModeSetProgramsTheEncoderAndPasses) {
    for (const std::string& board : {OSTRA_WITH_ENCODER, PARDO}) {
        SCOPED_TRACE(board);
        for (const char* standard : {"-ntsc", "-pal"}) {
            RunResult r = run("quibran", {"-nw", "-diagmodeset", standard, "-TV1", "5"}, board);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_TRUE(r.has_line("[5  ] Line slopes/dir/P/solid                             : PASS")) << r.out;
            EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
        }
    }
}

TEST_F(TvOutE2e, AStuckEncoderFifoEndsTheRunWithTheFifoTimeOutReport) {
    const std::vector<std::string> report = {
        "QUIBRAN application terminated due to FIFO timeout error.",
        "Current test  : Line slopes/dir/P/solid        ",
        "FIFO Function : FIFO_waitforidle()",
    };
    struct Case {
        const char* what;
        std::string machine;
    } cases[] = {
        {"the external encoder", OSTRA_WITH_ENCODER + "fault = tv_fifo_stuck board1 vip\n"},
        {"the chip's encoder", PARDO + "fault = tv_fifo_stuck board1 chip\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run("quibran", {"-nw", "-diagmodeset", "-timeout:4", "-TV1", "5"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        const std::vector<std::string> lines = r.lines();
        const auto at = std::find(lines.begin(), lines.end(), report[0]);
        ASSERT_GE(lines.end() - at, static_cast<long>(report.size())) << r.out;
        EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(report.size())), report) << r.out;
        EXPECT_TRUE(r.has_line("Failure detected.")) << r.out;

        // Without the diagnostic mode set the video BIOS sets the mode: the
        // encoder's FIFO is not loaded and nothing times out.
        r = run("quibran", {"-nw", "-timeout:4", "-TV1", "5"}, c.machine);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_FALSE(r.has_line(report[0])) << r.out;
    }
}

// A mode set with the TV on CRTC2 leaves the register file named by the
// video BIOS's standard in the current directory; without the option, or
// without a mode on CRTC2, none.
TEST_F(TvOutE2e, GentvregsLeavesTheRegisterFileOfACrtc2ModeSet) {
    struct Case {
        const char* what;
        std::string machine;
        std::vector<std::string> args;
        const char* file;  // null: no file
    } cases[] = {
        {"NTSC", OSTRA_WITH_ENCODER + "board1.bios_tv_standard = 1\n",
         {"-nw", "-diagmodeset", "-gentvregs", "-TV2", "5"}, "N64X48.C"},
        {"a standard outside 1-8", OSTRA_WITH_ENCODER + "board1.bios_tv_standard = 9\n",
         {"-nw", "-diagmodeset", "-gentvregs", "-TV2", "5"}, "U64X48.C"},
        {"the chip's encoder", PARDO + "board1.bios_tv_standard = 2\n",
         {"-nw", "-diagmodeset", "-gentvregs", "-TV2", "5"}, "P64X48I.C"},
        {"without -gentvregs", OSTRA_WITH_ENCODER + "board1.bios_tv_standard = 1\n",
         {"-nw", "-diagmodeset", "-TV2", "5"}, nullptr},
        {"only CRTC1 routed", OSTRA_WITH_ENCODER + "board1.bios_tv_standard = 1\n",
         {"-nw", "-diagmodeset", "-gentvregs", "-TV1", "5"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir()))
            if (e.path().extension() == ".C") std::filesystem::remove(e.path());
        RunResult r = run("quibran", c.args, c.machine);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(r.has_line("[5  ] Line slopes/dir/P/solid                             : PASS")) << r.out;
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir()))
            if (e.path().extension() == ".C") files.push_back(e.path().filename());
        EXPECT_EQ(files, c.file ? std::vector<std::string>{c.file} : std::vector<std::string>{});
        if (c.file) {
            EXPECT_EQ(read(c.file).rfind("#include <qrl.h>\n\nstatic QRL_UDWORD ", 0), 0u);
        }
    }
}

// A register file that cannot be written is a warning per mode set; the
// test's result and the run do not change.
TEST_F(TvOutE2e, ARegisterFileThatCannotBeWrittenIsAWarning) {
    std::filesystem::create_directory(path("N64X48.C"));
    const std::string machine = OSTRA_WITH_ENCODER + "board1.bios_tv_standard = 1\n";
    RunResult r = run("quibran", {"-nw", "-diagmodeset", "-gentvregs", "-TV2", "5"}, machine);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<std::string> lines = r.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning: Can not write TV register file N64X48.C."), 1)
        << r.out;
    EXPECT_TRUE(r.has_line("[5  ] Line slopes/dir/P/solid                             : PASS")) << r.out;
}

// The shell's own pages of the help listing, as a program that shows them
// prints them.
TEST_F(TvOutE2e, TheHelpListingNamesTheTvOutOptions) {
    std::string keys = "keys =";
    for (int i = 0; i < 30; ++i) keys += " x";
    RunResult r = run("shelltest", {"-h"}, keys + "\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("  -ppllgain       overwrite ppll_cntl [b8-b15] - for TV diagmodeset use only")) << r.out;
    EXPECT_TRUE(r.has_line("  -ftvon          force TVout SVIDEO and Composite on if either one is detected"))
        << r.out;
    EXPECT_TRUE(r.has_line("  -gentvregs      generate REGISTER file for TV out with diagmodeset")) << r.out;
}

}  // namespace
