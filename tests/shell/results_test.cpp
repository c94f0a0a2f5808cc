// The result listing of one test and the summary of a run, as the screen
// shows them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "display/dualcrtc.h"
#include "shell/errors.h"
#include "shell/driver.h"
#include "qrl/cfg.h"
#include "shell/results.h"
#include "shell/runner.h"
#include "shell/modes.h"
#include "shell/status_file.h"
#include "tests/sim_fixture.h"

namespace {

// Checks the text that the result listing and the run summary print for results placed by hand,
// without running a test. The fixture builds four test entries that share one key list, but only
// the entry at index 3 has a result array. A test fills slots of that array with set(), sets
// options in the shell record, and compares what listing() or a captured summary call printed.
// SetUp moves into a temporary directory, because some of the tests write or read status files
// under relative names, and TearDown empties and removes it.
class Results : public SimTest {
  protected:
    // make_unique value-initialises the record, so every option starts at zero and
    // shell_set_defaults is not involved; a test sets each option it depends on.
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
    MODE_RESULT results[SHELL_NSLOTS] = {};
    // The last three digits of a key are its result slot and the digits before them its refresh
    // rate: 60051 is slot 51 at 60 Hz, 70000 is slot 0 at 70 Hz, 30219 is slot 219 at 30 Hz.
    i32 keys[4] = {60051, 70000, 30219, MODE_KEY_END};
    TEST_ENTRY tests[4] = {};
    std::string dir_;
    char old_dir_[4096] = {};

    void SetUp() override {
        boot();
        qrl_cfg.ikos = 0;
        for (TEST_ENTRY& t : tests) {
            t.description = "VGA memory test                ";
            t.error_id = "0VG010";
            t.keys = keys;
            t.flags = 1;
        }
        tests[3].results = results;
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/results_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The old directory must be known before the chdir, as TearDown returns to it.
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        // The entry may be a file or, in the unwritable case, an empty directory; remove() takes
        // both. It has to go first because rmdir only removes an empty directory.
        std::remove("ERRORID.TMP");
        if (chdir(old_dir_) == 0) rmdir(dir_.c_str());
        SimTest::TearDown();
    }
    void set(int slot, i16 status, const char* detail = "") {
        results[slot].status = status;
        // Marks the slot as visited. A slot whose status and flags are both zero is listed as not
        // executed.
        results[slot].flags = 1;
        std::snprintf(results[slot].detail_line, sizeof results[slot].detail_line, "%s", detail);
    }
    // Prints the entry at index 3, which the listing numbers from one as "[4  ]". The optional
    // argument receives the function's return value, which is 1 for a test that ran even when
    // nothing is printed for it.
    std::string listing(i16* printed = nullptr) {
        ::testing::internal::CaptureStdout();
        i16 r = shell_print_test_results(shell.get(), tests, mode_table, 3);
        if (printed) *printed = r;
        return ::testing::internal::GetCapturedStdout();
    }
};

// The number, the 31-character description, 21 blanks and the colon.
const std::string HEADER = "[4  ] VGA memory test                " + std::string(21, ' ') + ": ";
const std::string MODE_60051 = "   640 x  480 -  8 bpp ( 60 Hz): ";

TEST_F(Results, APassingTestIsOneLineUnlessExpanded) {
    set(51, MR_PASSED);
    i16 printed = 0;
    EXPECT_EQ(listing(&printed), HEADER + "PASS\n");
    EXPECT_EQ(printed, 1);
    shell->e = 1;
    // With e set every key gets a line, including the two whose slots were never filled.
    EXPECT_EQ(listing(), HEADER + "PASS\n" + MODE_60051 + "TEST PASSED\n" +
                             "   320 x  200 -  4 bpp ( 70 Hz): TEST NOT EXECUTED\n" +
                             "  1920 x 1080 - 32aBGR bpp ( 30 Hz): TEST NOT EXECUTED\n");
}

TEST_F(Results, AFailureShowsItsErrorIdAndEveryModeWithItsDetail) {
    set(51, MR_FAILURE, "    dword 1st pass error: mode[3] page[0] addr[000b8000] wr[00000000] rd[00000001]");
    set(0, MR_MODE_SET_ERROR);
    set(219, MR_STOPPED);
    // A failure lists the modes even though e is 0. They come in key order, the detail stands
    // below its own mode, a mode set error has blanks in place of the refresh rate, and the
    // stopped slot 219 gets no line.
    EXPECT_EQ(listing(), HEADER + "FAIL\n" + "    Error ID 0VG010\n" + MODE_60051 + "TEST FAILURE\n" +
                             "    dword 1st pass error: mode[3] page[0] addr[000b8000] wr[00000000] rd[00000001]\n" +
                             "   320 x  200 -  4 bpp         : MODE SET ERROR\n");
}

// The cases fix which status wins when two modes differ. A pass outweighs a skipped mode, not
// ready outweighs a pass, and a timeout makes the whole test fail and brings out the error id.
// Modes that are not installed or not available are listed even without e.
TEST_F(Results, VerdictsByTheCountsOfTheVisitedModes) {
    struct Case {
        i16 s51, s0;
        bool e, fullreport;
        std::string out;
    } cases[] = {
        {MR_SKIPPED, MR_SKIPPED, false, false, HEADER + "SKIPPED\n"},
        {MR_SKIPPED, MR_PASSED, false, false, HEADER + "PASS\n"},
        {MR_SKIPPED, MR_PASSED, true, true, HEADER + "PASS\n" + MODE_60051 + "TEST SKIPPED\n" +
                                               "   320 x  200 -  4 bpp ( 70 Hz): TEST PASSED\n"},
        {MR_NOT_READY, MR_PASSED, true, false, HEADER + "TEST NOT READY\n"},
        {MR_NOT_INSTALLED, MR_NOT_AVAILABLE, false, false,
         HEADER + "MODE NOT INSTALLED\n" + "   640 x  480 -  8 bpp         : MODE NOT INSTALLED\n" +
             "   320 x  200 -  4 bpp ( 70 Hz): MODE NOT AVAILABLE\n"},
        {MR_TIMEOUT, MR_PASSED, false, false,
         HEADER + "FAIL\n    Error ID 0VG010\n" + MODE_60051 + "ENGINE FIFO/IDLE TIMEOUT\n" +
             "   320 x  200 -  4 bpp ( 70 Hz): TEST PASSED\n"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, including slot 219, which no case fills.
        for (MODE_RESULT& r : results) r = MODE_RESULT{};
        set(51, c.s51);
        set(0, c.s0);
        shell->e = c.e;
        shell->fullreport = c.fullreport;
        std::string out = listing();
        // The third key was never visited: it lists as not executed.
        const std::string tail = "  1920 x 1080 - 32aBGR bpp ( 30 Hz): TEST NOT EXECUTED\n";
        // The size is compared first because the sizes are unsigned: for an output shorter than
        // the tail the subtraction would wrap to a huge offset.
        if (out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
            out.resize(out.size() - tail.size());
        EXPECT_EQ(out, c.out) << c.s51 << " " << c.s0;
    }
}

TEST_F(Results, ATestThatNeverRanPrintsNothingOrWithETestNotRun) {
    // Starts at 1 so that the 0 expected below must come from the call.
    i16 printed = 1;
    EXPECT_EQ(listing(&printed), "");
    EXPECT_EQ(printed, 0);
    shell->e = 1;
    EXPECT_EQ(listing(&printed), HEADER + "TEST NOT RUN\n");
    EXPECT_EQ(printed, 1);
}

TEST_F(Results, BufferedErrorsAllStandUnderOneFailure) {
    TEST t{};
    t.result = &results[51];
    t.errid = "0VG010";
    disperr_alloc_buffer(4);
    // The reports update status through its pointer, and that value is then stored in slot 51 as
    // the mode's result.
    i16 flag = 1, status = 1;
    disperr_report_error(&flag, &status, &t, 0, 0, "first");
    // Without a message the two numbers are printed as expected and read checksum; with one, as in
    // the call before, the message is printed instead. The following set() empties detail_line, so
    // the lines in the listing cannot have come from there.
    disperr_report_error(&flag, &status, &t, 1, 2, nullptr);
    set(51, status);
    EXPECT_EQ(listing(), HEADER + "FAIL\n    Error ID 0VG010\n" + MODE_60051 + "TEST FAILURE\n" + " first\n" +
                             " Expected checksum [00000001h], Read [00000002h]\n" +
                             "   320 x  200 -  4 bpp ( 70 Hz): TEST NOT EXECUTED\n" +
                             "  1920 x 1080 - 32aBGR bpp ( 30 Hz): TEST NOT EXECUTED\n");
}

TEST_F(Results, ProductionStatusListsOnlyFailingTestsAndWritesTheirIds) {
    std::snprintf(shell->var.status_name, sizeof shell->var.status_name, "ERRORID.TMP");
    // The record is zeroed and gets no defaults here, so the open mode has to be given. As a stdio
    // mode, "w+" creates the file or empties an existing one.
    std::snprintf(shell->var.open_mode, sizeof shell->var.open_mode, "w+");
    shell->ps = 1;
    shell->e = 1;
    set(51, MR_PASSED);
    i16 printed = 0;
    // ps takes precedence over e: a passing test prints nothing, yet the return value still
    // reports that it ran.
    EXPECT_EQ(listing(&printed), "");
    EXPECT_EQ(printed, 1);
    shell->roomtemp = 1;
    set(51, MR_FAILURE, "detail");
    // With roomtemp a "G" follows the error id, both on the screen and in the status file. The
    // mode line and its detail stay out although e is set.
    EXPECT_EQ(listing(), HEADER + "FAIL\n    Error ID 0VG010G\n");
    std::ifstream in("ERRORID.TMP");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "0VG010G\n");
}

// When the status file cannot be written it cannot carry the verdict: the
// listing shows the tests that ran, and the summary does not claim that none
// did.
TEST_F(Results, AnUnwritableStatusFileLeavesTheTestsListed) {
    // A directory of that name makes opening the file for writing fail whatever rights the user
    // has; permission bits alone would not stop root.
    ASSERT_EQ(mkdir("ERRORID.TMP", 0755), 0);
    std::snprintf(shell->var.status_name, sizeof shell->var.status_name, "ERRORID.TMP");
    shell->ps = 1;
    shell->status_unwritable = 1;  // found at start-up
    set(51, MR_PASSED);
    i16 printed = 0;
    EXPECT_EQ(listing(&printed), HEADER + "PASS\n");
    EXPECT_EQ(printed, 1);

    // With the mark cleared the listing tries the write itself. The failed attempt adds the
    // message after the verdict and sets the mark again, which shell_status_unwritable confirms.
    shell->status_unwritable = 0;  // found only by the summary's own write
    set(51, MR_FAILURE, "detail");
    EXPECT_EQ(listing(&printed), HEADER + "FAIL\n    Error ID 0VG010\nUnable to create file ERRORID.TMP.\n");
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(shell_status_unwritable(shell.get()));

    qrl_cfg.chip_type = 0x4241;
    qrl_cfg.mem_size = 32u << 20;
    shell->nw = 1;
    shell->failure = 1;
    ::testing::internal::CaptureStdout();
    shell_print_summary(shell.get(), tests, mode_table, 4, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("No tests were run."), std::string::npos) << out;
}

// The first digit after "0TD" grows by 8 and is written in hexadecimal: 0 becomes 8, 1 becomes 9
// and 2 becomes A. It takes the option and a maximum above the threshold, here 150 against 100.
TEST_F(Results, AVeryBadPixelMaximumAboveItsThresholdMarksTheErrorId) {
    struct Case {
        const char* id;
        const char* shown;
    } cases[] = {{"0TD024", "0TD824"}, {"0TD124", "0TD924"}, {"0TD224", "0TDA24"}};
    shell->vbpixthres = 1;
    shell->var.vbpix_thres = 100;
    shell->var.vbpix_max = 150;
    set(51, MR_FAILURE, "d");
    for (const Case& c : cases) {
        tests[3].error_id = c.id;
        const std::string out = listing();
        EXPECT_NE(out.find(std::string("    Error ID ") + c.shown + "\n"), std::string::npos) << out;
    }
}

TEST_F(Results, UnderTheEmulatorTheHighlightedLinesAreNotPrinted) {
    qrl_cfg.ikos = 1;
    set(51, MR_FAILURE, "d");
    shell->e = 0;
    // The header already ends in a blank, so the extra blank stands where the "F" of "FAIL" would
    // otherwise be.
    EXPECT_EQ(listing().substr(0, HEADER.size() + 1), HEADER + " ");
}

TEST_F(Results, TheSummaryCountsTheRunAndGivesTheVerdict) {
    // The two bytes are the ASCII codes of the letters, high byte first: 0x42 is "B" and 0x41 is
    // "A".
    qrl_cfg.chip_type = 0x4241;  // "BA"
    qrl_cfg.mem_size = 32u << 20;
    shell->var.suite_passes = 3;
    shell->var.suite_repeat = 3;
    shell->nw = 1;
    ::testing::internal::CaptureStdout();
    // The summary takes the number of entries, 4, where the listing takes an index, 3. No slot is
    // filled yet, so it finds no test that ran.
    shell_print_summary(shell.get(), tests, mode_table, 4, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "TEST RESULT SUMMARY:\n====================\nBrix6 BA detected.\n32M video memory.\n"
              "Test suite ran 3 of 3 times.\nChecking test status array ...\nNo tests were run.\n"
              "No failures detected.\n");

    set(51, MR_FAILURE, "    why");
    shell->failure = 1;
    ::testing::internal::CaptureStdout();
    shell_print_summary(shell.get(), tests, mode_table, 4, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Checking test status array ...\n" + HEADER + "FAIL\n"), std::string::npos) << out;
    // "Failure detected." with its newline is 18 characters, so this compares the very end of the
    // output.
    EXPECT_EQ(out.substr(out.size() - 18), "Failure detected.\n");
}

// A mode-pair test on an adapter with the dual-CRTC block: each pair by its
// routing and the result nibble of its routing word.
TEST_F(Results, ModePairsAreListedByRoutingAndPairResult) {
    qrl_cfg.dualcrtc = &dualcrtc_block;
    std::memset(qrl_cfg.caps, 0, sizeof qrl_cfg.caps);
    i32 crtc1[] = {60051, 70000, MODE_KEY_END};
    i32 crtc2[] = {70000, 60051, MODE_KEY_END};
    // Bits 12 to 15 hold the pair's result, bits 0 and 1 the CRT and bits 2 and 3 the TV. In
    // 0x7309 the result is 7, and the low digit 9 is binary 1001: CRT 1, TV 2.
    i32 routing[] = {0x1001, 0x7309};  // CRT on 1: passed; CRT on 1, TV on 2, LCD field 3: aborted
    MODE_PAIRS pairs{crtc1, crtc2, routing};
    // With flag 0x200 the keys pointer leads to a MODE_PAIRS of three parallel arrays instead of a
    // plain key list. Pointer and flag must change together, and the pairs must live as long as
    // the entry is read.
    tests[3].keys = reinterpret_cast<i32*>(&pairs);
    tests[3].flags = 0x200;
    set(51, MR_PASSED);
    set(0, MR_STOPPED);
    shell->e = 1;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(shell_report_results(shell.get(), tests, mode_table, 3), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              HEADER + "PASS\n" +
                  "  CRT:CRTC1 , TV:OFF , TMDS:OFF , EXTTMDS:OFF , LVDS:OFF (LCD EXPANDED MODE)\n"
                  "   CRTC1: 640 x  480 -  8 bpp ( 60 Hz): TEST PASSED\n"
                  "   CRTC2: 320 x  200 -  4 bpp ( 70 Hz)\n"
                  "  CRT:CRTC1 , TV:CRTC2 , TMDS:OFF , EXTTMDS:OFF , LVDS:OFF\n"
                  "   CRTC1: 320 x  200 -  4 bpp ( 70 Hz): TEST ABORTED\n"
                  "   CRTC2: 640 x  480 -  8 bpp ( 60 Hz)\n");
}

// With "s1::" in front, the 251 x characters bring the line to exactly 255, so a reader that
// stopped there would start its next piece at "s2::" and take the tail for the second CRTC's
// detail.
const std::string LONG_DETAIL = std::string(251, 'x') + "s2::tail of the first line";

// The summary takes the merged pair results from ".ret" and the failed
// pairs' detail lines from ".tmp", then deletes both files.
TEST_F(Results, TheSummaryReadsThePassStatusFilesOfModePairs) {
    qrl_cfg.dualcrtc = &dualcrtc_block;
    std::memset(qrl_cfg.caps, 0, sizeof qrl_cfg.caps);
    i32 crtc1[] = {60051, 70000, MODE_KEY_END};
    i32 crtc2[] = {70000, 60051, MODE_KEY_END};
    // The result digits start as 1 and 0, so both must change to match the 2 and 1 that the ".ret"
    // line gives for this test.
    i32 routing[] = {0x1001, 0x0001};
    MODE_PAIRS pairs{crtc1, crtc2, routing};
    tests[3].keys = reinterpret_cast<i32*>(&pairs);
    tests[3].flags = 0x200;
    set(51, MR_PASSED);
    set(0, MR_PASSED);
    shell->aux_files = 1;
    shell->nw = 1;
    shell->failure = 1;
    std::snprintf(shell->var.chk_base, sizeof shell->var.chk_base, "CHK");
    {
        // The inner block closes both streams at its end, which flushes the files before the
        // summary reads them.
        std::ofstream ret("CHK.ret");
        ret << "Test 001: 01 \n" << "Test 003: 02 01 \n";
        std::ofstream tmp("CHK.tmp");
        // A detail line longer than 255 characters is read whole: its
        // tail is no line of its own.
        tmp << "****Test 3 - Modelist 0\ns1::" << LONG_DETAIL << "\ns2::crtc2 wrong\n"
            << "****Test 3 - Modelist 1\ns1::other pair\n";
    }
    ::testing::internal::CaptureStdout();
    shell_print_summary(shell.get(), tests, mode_table, 4, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ((u32(routing[0]) >> 12) & 0xF, 2u);
    EXPECT_EQ((u32(routing[1]) >> 12) & 0xF, 1u);
    // Pair 0 now reads as failed, with each detail below its own CRTC. Pair 1 passed, so its
    // "other pair" line is not shown between its modes.
    EXPECT_NE(out.find(HEADER + "FAIL\n    Error ID 0VG010\n"
                                "  CRT:CRTC1 , TV:OFF , TMDS:OFF , EXTTMDS:OFF , LVDS:OFF (LCD EXPANDED MODE)\n"
                                "   CRTC1: 640 x  480 -  8 bpp ( 60 Hz): TEST FAILURE\n"
                                "    " + LONG_DETAIL + "\n"
                                "   CRTC2: 320 x  200 -  4 bpp ( 70 Hz)\n"
                                "    crtc2 wrong\n"
                                "  CRT:CRTC1 , TV:OFF , TMDS:OFF , EXTTMDS:OFF , LVDS:OFF (LCD EXPANDED MODE)\n"
                                "   CRTC1: 320 x  200 -  4 bpp ( 70 Hz): TEST PASSED\n"
                                "   CRTC2: 640 x  480 -  8 bpp ( 60 Hz)\n"),
              std::string::npos)
        << out;
    // The files must be gone for TearDown as well, whose rmdir needs an empty directory.
    EXPECT_EQ(std::ifstream("CHK.ret").good(), false);
    EXPECT_EQ(std::ifstream("CHK.tmp").good(), false);
}

}  // namespace
