// The routed and mode-pair runners, through shelltest's routed row (test 2)
// and mode-pair row (test 3) on a board with the dual-CRTC block.  shelltest
// prints the routing each mode ran with, the video BIOS's routing before and
// after the run, and the status of every slot visited.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using RunnersE2e = ProgramTest;

namespace {
const char* const TWO_CRTC_BOARD = "board1.device = PA\n";
// The video BIOS reports the CRT and TMDS on CRTC1 at power-up.
const char* const CRT_AND_TMDS_BOARD = "board1.device = PA\nboard1.routing_outputs = 0x5\n";

const char* const BIOS_ROUTING_BEFORE = "shelltest: BIOS routing before: crt 1 tv 0 tmds 1 lvds 0 exttmds 0 lcd 0 0";
const char* const BIOS_ROUTING_AFTER = "shelltest: BIOS routing after: crt 1 tv 0 tmds 1 lvds 0 exttmds 0 lcd 0 0";
}  // namespace

TEST_F(RunnersE2e, TheRoutedRowRunsEachModeOnItsWordsRoutingAndLeavesTheBiosRouting) {
    RunResult r = run("shelltest", {"-nw", "2"}, CRT_AND_TMDS_BOARD);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line(BIOS_ROUTING_BEFORE)) << r.out;
    // 0x303: the CRT where the BIOS has it, the rest off, LCD expansion 1.
    EXPECT_TRUE(r.has_line("shelltest: test 2 slot 53 crt 1 tv 0 tmds 0 lvds 0 exttmds 0 lcd 1 1 outputs 1 0"))
        << r.out;
    // 0x222: CRT and TMDS on CRTC2, the LCD expansion left as the BIOS has it.
    EXPECT_TRUE(r.has_line("shelltest: test 2 slot 55 crt 2 tv 0 tmds 2 lvds 0 exttmds 0 lcd 0 0 outputs 0 2"))
        << r.out;
    // 0x10201: CRT and external TMDS on CRTC1.
    EXPECT_TRUE(r.has_line("shelltest: test 2 slot 63 crt 1 tv 0 tmds 0 lvds 0 exttmds 1 lcd 0 0 outputs 2 0"))
        << r.out;
    EXPECT_TRUE(r.has_line(BIOS_ROUTING_AFTER)) << r.out;
    for (const char* slot : {"53", "55", "63"})
        EXPECT_TRUE(r.has_line(std::string("shelltest: test 2 slot ") + slot + " status 1")) << r.out;
    EXPECT_TRUE(r.has_line("[2  ] Routed modes                                        : PASS")) << r.out;
}

TEST_F(RunnersE2e, CommandLineRoutingOptionsOverrideTheRoutingWords) {
    RunResult r = run("shelltest", {"-nw", "-TMDS1", "-CRTOFF", "-LCDNONEXPANDED", "2"}, CRT_AND_TMDS_BOARD);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("shelltest: test 2 slot 53 crt 0 tv 0 tmds 1 lvds 0 exttmds 0 lcd 0 0 outputs 1 0"))
        << r.out;
    EXPECT_TRUE(r.has_line("shelltest: test 2 slot 55 crt 0 tv 0 tmds 1 lvds 0 exttmds 0 lcd 0 0 outputs 1 0"))
        << r.out;
    EXPECT_TRUE(r.has_line("shelltest: test 2 slot 63 crt 0 tv 0 tmds 1 lvds 0 exttmds 1 lcd 0 0 outputs 2 0"))
        << r.out;
    EXPECT_TRUE(r.has_line(BIOS_ROUTING_AFTER)) << r.out;
}

TEST_F(RunnersE2e, PairsEndAtTheFirstMinusOneAndTheirNibblesGoToTheOutFile) {
    RunResult r = run("shelltest", {"-nw", "-e", "3"}, CRT_AND_TMDS_BOARD);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("pair 0 crtc2 slot 55"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pair 1 crtc2 slot 63"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("pair 2"), std::string::npos) << r.out;  // its CRTC2 key is -1
    for (const char* slot : {"53", "55", "63", "65"})
        EXPECT_TRUE(r.has_line(std::string("shelltest: test 3 slot ") + slot + " status 1")) << r.out;
    EXPECT_TRUE(r.has_line(BIOS_ROUTING_AFTER)) << r.out;
    // The pairs' nibbles come back through the merged ".ret" to the summary.
    EXPECT_NE(r.out.find("   CRTC1: 640 x  480 - 16 bpp ( 60 Hz): TEST PASSED\n"
                         "   CRTC2: 640 x  480 - 32 bpp ( 60 Hz)\n"),
              std::string::npos)
        << r.out;
}

TEST_F(RunnersE2e, APairWhoseCrtc1ModeIsNotInstalledGetsStatus4OnCrtc1Only) {
    // The BIOS lacks its 800x600 mode, the CRTC1 half of pair 1.
    RunResult r =
        run("shelltest", {"-nw", "-e", "3"}, std::string(TWO_CRTC_BOARD).append("fault = bios_mode_missing 0x6A\n"));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("shelltest: test 3 slot 65 status 4")) << r.out;
    EXPECT_TRUE(r.has_line("shelltest: test 3 slot 63 status 0")) << r.out;
    EXPECT_EQ(r.out.find("pair 1 "), std::string::npos) << r.out;  // the test did not run in it
    EXPECT_TRUE(r.has_line("shelltest: test 3 slot 53 status 1")) << r.out;
    EXPECT_NE(r.out.find("   CRTC1: 800 x  600 - 32 bpp         : MODE NOT INSTALLED\n"), std::string::npos) << r.out;
}

// Pair 0 sets 640x480 at 16 bpp on CRTC1 with the CRT and at 32 bpp
// (0x12C000 bytes) on CRTC2 with TMDS.
struct MemoryCase {
    const char* name;
    const char* memory;
    const char* option;
    const char* line;
};

TEST_F(RunnersE2e, VideoMemoryIsSharedBetweenTheCrtcsThatCarryOutputs) {
    const MemoryCase cases[] = {
        {"both CRTCs on 32 MB: 16 MB each, CRTC2 from 16 MB", "32M", "-nw",
         "outputs 1 1 pair 0 crtc2 slot 55 start 0 1000000 free2 ed4000"},
        {"both CRTCs on 64 MB: 32 MB each", "64M", "-nw",
         "outputs 1 1 pair 0 crtc2 slot 55 start 0 2000000 free2 1ed4000"},
        {"CRTC1 alone: all of it, both screens at 0", "32M", "-USECRTC1ONLY",
         "outputs 1 0 pair 0 crtc2 slot 55 start 0 0 free2 1ed4000"},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run("shelltest", {"-nw", c.option, "3"},
                          std::string(TWO_CRTC_BOARD).append("board1.memory = ").append(c.memory).append("\n"));
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

TEST_F(RunnersE2e, WithoutTheDualCrtcBlockRoutedAndPairRowsRunInTheSingleOutputRunner) {
    // The routed row walks its key list; the pair row its CRTC1 keys up to
    // their -1 (the CRTC1 list is longer than the pairs).
    RunResult r = run("shelltest", {"-nw", "2", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* slot : {"53", "55", "63"})
        EXPECT_TRUE(r.has_line(std::string("shelltest: test 2 slot ") + slot + " status 1")) << r.out;
    for (const char* slot : {"53", "55", "65"})
        EXPECT_TRUE(r.has_line(std::string("shelltest: test 3 slot ") + slot + " status 1")) << r.out;
    EXPECT_FALSE(r.has_line("shelltest: test 3 slot 63 status 1")) << r.out;
}

TEST_F(RunnersE2e, APairWhoseModeSetFailsMarksBothCrtcs) {
    // LVDS and TV both on CRTC2 is a routing the mode set refuses.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit_code;
        const char* status;
        const char* summary;
    };
    const Case cases[] = {
        {"a mode-set error fails the run", {"-nw", "-LVDS2", "-TV2", "3"}, 1, "3",
         "   CRTC1: 800 x  600 - 32 bpp         : MODE SET ERROR\n"},
        // No mode ran: the run tested nothing.
        {"under nomserr the modes are not available", {"-nw", "-nomserr", "-LVDS2", "-TV2", "3"}, 1, "6",
         "   CRTC1: 800 x  600 - 32 bpp ( 60 Hz): MODE NOT AVAILABLE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run("shelltest", c.args, TWO_CRTC_BOARD);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        for (const char* slot : {"53", "55", "63", "65"})
            EXPECT_TRUE(r.has_line(std::string("shelltest: test 3 slot ") + slot + " status " + c.status)) << r.out;
        EXPECT_EQ(r.out.find(" pair "), std::string::npos) << r.out;  // the test never ran
        // The pair's code comes back from the merged ".ret" into the summary.
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
        EXPECT_FALSE(exists("SHELLTST.ret"));
    }
}

TEST_F(RunnersE2e, APairThatFailsFailsTheRunAndReportsItsDetailInTheSummary) {
    RunResult r = run("shelltest", {"-nw", "-failpair", "3"}, TWO_CRTC_BOARD);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("shelltest: test 3 slot 53 status 1")) << r.out;
    EXPECT_TRUE(r.has_line("shelltest: test 3 slot 65 status 2")) << r.out;
    EXPECT_TRUE(r.has_line("   CRTC1: 800 x  600 - 32 bpp ( 60 Hz): TEST FAILURE")) << r.out;
    // The pair codes (01 02) come back from ".ret", the detail line of the
    // failed pair from its ".aux" block by way of ".tmp".
    EXPECT_NE(r.out.find("   CRTC1: 640 x  480 - 16 bpp ( 60 Hz): TEST PASSED\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   CRTC1: 800 x  600 - 32 bpp ( 60 Hz): TEST FAILURE\n    bars differ\n"), std::string::npos)
        << r.out;
}

// Two suite passes write two ".out" groups and an error block per failed
// pair and pass to ".aux"; the summary lists the pairs by the merged codes
// of ".ret" with the detail lines of ".tmp", and no pass status file stays.
TEST_F(RunnersE2e, SuitePassesAreMergedIntoTheSummaryAndTheirFilesRemoved) {
    RunResult r = run("shelltest", {"-nw", "-r2", "3"},
                      std::string(CRT_AND_TMDS_BOARD).append("fault = stuck_vram 0 4 0x1 1\n"));
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Test suite ran 2 of 2 times.")) << r.out;
    // Each pair's CRTC1 and CRTC2 detail lines, from the first of its two
    // blocks in ".tmp".
    EXPECT_NE(r.out.find("[3  ] Mode pairs                                          : FAIL\n"
                         "    Error ID 0TX003\n"
                         "  CRT:CRTC1 , TV:OFF , EXTTV:OFF , TMDS:CRTC2 , EXTTMDS:OFF , LVDS:OFF (LCD DEFAULT MODE)\n"
                         "   CRTC1: 640 x  480 - 16 bpp ( 60 Hz): TEST FAILURE\n"
                         "    Expected checksum [12345678h], Read [12345679h]\n"
                         "   CRTC2: 640 x  480 - 32 bpp ( 60 Hz)\n"
                         "    Expected checksum [00000000h], Read [00000000h]\n"
                         "  CRT:CRTC1 , TV:OFF , EXTTV:OFF , TMDS:CRTC2 , EXTTMDS:OFF , LVDS:OFF (LCD DEFAULT MODE)\n"
                         "   CRTC1: 800 x  600 - 32 bpp ( 60 Hz): TEST FAILURE\n"
                         "    Expected checksum [12345678h], Read [12345679h]\n"
                         "   CRTC2: 800 x  600 - 16 bpp ( 60 Hz)\n"
                         "    Expected checksum [00000000h], Read [00000000h]\n"
                         "Failure detected.\n"),
              std::string::npos)
        << r.out;
    for (const char* ext : {"aux", "out", "tmp", "ret"})
        EXPECT_FALSE(exists(std::string("SHELLTST.") + ext)) << ext;
}

// The summary reads only the pass status files this run wrote: a ".ret" of
// an earlier run (here with failed pairs) does not stand in for this run's
// ".out", which could not be written; that failure fails the run, and the
// production status names no test.
TEST_F(RunnersE2e, AStaleMergedFileIsNotReadWhenThisRunsFileCannotBeWritten) {
    std::filesystem::create_directory(path("SHELLTST.out"));
    write("SHELLTST.ret", "Test 002: 02 02 \n");
    RunResult r = run("shelltest", {"-nw", "3"}, TWO_CRTC_BOARD);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Unable to create file SHELLTST.out.")) << r.out;
    EXPECT_TRUE(r.has_line("[3  ] Mode pairs                                          : PASS")) << r.out;
    EXPECT_EQ(r.out.find("TEST FAILURE"), std::string::npos) << r.out;

    write("SHELLTST.ret", "Test 002: 02 02 \n");
    write("ERRORID.TMP", "PASS\n");
    r = run("shelltest", {"-nw", "-ps", "3"}, TWO_CRTC_BOARD);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(read("ERRORID.TMP"), "");
}
