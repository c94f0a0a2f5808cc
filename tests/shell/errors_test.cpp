// Test error reports, the error buffer and the test begin/end hooks that
// turn a test's status into its mode's result record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/assertion_ending.h"
#include "display/dualcrtc.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "qrl/cfg.h"
#include "shell/runner.h"
#include "tests/state_fixture.h"

namespace {

// One mode of one test: the context a runner would build.
struct Mode {
    // Each member is value-initialised, so every field the constructor leaves alone is zero or
    // null when a hook first reads it.
    SHELL_CL shell{};
    MODE_RESULT result{};
    MODE_RESULT result2{};
    QRL_CFG cfg{};
    QRL_CFG cfg2{};
    TEST_DISPLAY display{};
    TEST test{};
    Mode() {
        // The pointers set here lead into this same object. A copied or moved Mode would still
        // have its test pointing at the original's records, so make one in place for each test.
        test.result = &result;
        test.cfg = &cfg;
        test.errid = "0VG010";
        test.cl = &shell;
        test.var = &shell.var;
        test.display = &display;
        display.crtc2_result = &result2;
        display.crtc2_cfg = &cfg2;
        // No pair is chosen by default; dual() puts 0 here when a test wants the two-CRTC path.
        display.pair = -1;
    }
};

// The test variables and one run of the hooks around a body.
struct Vars {
    // The order matters to the tests that skip the begin hook: Vars{0, 1, 1, 0} gives flag and
    // status the value 1 by hand, the state from which an error can be reported.
    i16 saved = 0, flag = 0, status = 0, abort = 0;
};

// The error buffer and the record are library state, cleared around each test.
class Reports : public StateTest {};

TEST_F(Reports, OnlyTheFirstErrorOfAModeIsRecorded) {
    Mode m;
    Vars r;
    shell_test_begin(&r.saved, &r.flag, &r.status, &r.abort, &m.test);
    EXPECT_EQ(m.result.status, MR_TIMEOUT) << "a test that hangs shows the engine time-out";
    EXPECT_EQ(m.test.began, 1);
    // With a null message the detail line is built from the two checksums. This call moves the
    // flag to 2, and that keeps the next call from writing its lines.
    shell_report_test_error(&r.flag, &r.status, r.saved, &m.test, 0x11111111, 0xABCDEF01, nullptr);
    shell_report_test_error(&r.flag, &r.status, r.saved, &m.test, 0, 0, "second error");
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.status, MR_FAILURE);
    EXPECT_STREQ(m.result.error_line, "    Error ID 0VG010");
    EXPECT_STREQ(m.result.detail_line, "    Expected checksum [11111111h], Read [ABCDEF01h]");
    // The end hook takes saved and abort by value but status by pointer, because it may replace
    // the status the caller goes on with, as the abort test shows.
    shell_test_end(r.saved, r.abort, &r.status, &m.test);
    EXPECT_EQ(m.result.status, MR_FAILURE);
    EXPECT_EQ(r.status, MR_FAILURE);
}

TEST_F(Reports, AMessageIsCutTo95Characters) {
    Mode m;
    Vars r{0, 1, 1, 0};
    const std::string longer(120, 'x');
    // The 120 characters become four blanks and 95 x's, 99 characters in all.
    shell_set_test_error(&r.flag, &r.status, 0, &m.test, 0, 0, longer.c_str());
    EXPECT_EQ(std::string(m.result.detail_line), "    " + std::string(95, 'x'));
}

// Suite repeat 2: the slot fails in pass 1 and passes in pass 2.  The
// failure and its first error lines stay; pass 2's own error is not written.
TEST_F(Reports, AFailureOfAnEarlierSuitePassStays) {
    // One Mode serves every pass, since its record has to carry the failure forward, while each
    // pass gets fresh Vars.
    Mode m;
    Vars p1;
    shell_test_begin(&p1.saved, &p1.flag, &p1.status, &p1.abort, &m.test);
    shell_report_test_error(&p1.flag, &p1.status, p1.saved, &m.test, 0, 0, "pass 1 error");
    shell_test_end(p1.saved, p1.abort, &p1.status, &m.test);
    ASSERT_EQ(m.result.status, MR_FAILURE);

    // The record is not reset between the two rounds, so the round with an error also starts from
    // a failed slot and must leave the text of pass 1 in place.
    for (bool pass2_fails : {false, true}) {
        Vars p2;
        shell_test_begin(&p2.saved, &p2.flag, &p2.status, &p2.abort, &m.test);
        // The begin hook hands out the status it found in the record. The later calls need it: the
        // report to leave the lines alone, the end hook to put the failure back.
        EXPECT_EQ(p2.saved, MR_FAILURE);
        if (pass2_fails) {
            shell_report_test_error(&p2.flag, &p2.status, p2.saved, &m.test, 0, 0, "pass 2 error");
            // The flag still goes to 2, although nothing is written for this error.
            EXPECT_EQ(p2.flag, 2);
            EXPECT_EQ(p2.status, 1) << "a slot that had failed keeps its lines and the status stays 1";
        }
        shell_test_end(p2.saved, p2.abort, &p2.status, &m.test);
        EXPECT_EQ(m.result.status, MR_FAILURE);
        EXPECT_STREQ(m.result.detail_line, "    pass 1 error");
        EXPECT_STREQ(m.result.error_line, "    Error ID 0VG010");
    }
}

TEST_F(Reports, AnAbortRequestKeepsAPassedRecordAndReturnsUserAbort) {
    Mode m;
    Vars r;
    shell_test_begin(&r.saved, &r.flag, &r.status, &r.abort, &m.test);
    // Set by hand between the hooks, in place of an operator's request. No error was reported, so
    // the record passes and only the status returned to the caller tells of the stop.
    r.abort = 1;
    shell_test_end(r.saved, r.abort, &r.status, &m.test);
    EXPECT_EQ(m.result.status, MR_PASSED);
    EXPECT_EQ(r.status, MR_STOPPED);
}

TEST_F(Reports, UnderThresTheThresholdDecidesATestWithReferenceData) {
    // Only whether test.checksums is null differs between the rows; the array's contents stay
    // zero.
    QRL_UDWORD refs[SHELL_NSLOTS] = {};
    struct Case {
        bool thres, refs, earlier_failure;
        i16 expect;
    } cases[] = {
        {true, true, false, MR_PASSED},
        {true, false, false, MR_FAILURE},
        {false, true, false, MR_FAILURE},
        {true, true, true, MR_FAILURE},
    };
    // Row 1 passes although an error is reported, because thres is given and reference data
    // exists. Rows 2 and 3 each take one of these away and fail; row 4 has both, but the earlier
    // failure wins.
    for (const Case& c : cases) {
        Mode m;
        m.shell.thres_given = c.thres;
        m.test.checksums = c.refs ? refs : nullptr;
        // This has to come before the begin hook, which saves the status it finds and then
        // overwrites the record.
        m.result.status = c.earlier_failure ? MR_FAILURE : MR_NOT_EXECUTED;
        Vars r;
        shell_test_begin(&r.saved, &r.flag, &r.status, &r.abort, &m.test);
        shell_report_test_error(&r.flag, &r.status, r.saved, &m.test, 1, 2, nullptr);
        shell_test_end(r.saved, r.abort, &r.status, &m.test);
        // A failing row prints its three switches as digits, for example 110 for the first row.
        EXPECT_EQ(m.result.status, c.expect) << c.thres << c.refs << c.earlier_failure;
    }
}

// ---------------------------------------------------------------------------
class DualReports : public Reports {
  protected:
    // The key lists end with -1. The end hook writes its result into bits 12 to 15 of routing[0]
    // through pairs, so the tests read it back from this array.
    i32 keys1[2] = {1, -1}, keys2[2] = {2, -1}, routing[1] = {0x0009};  // CRT on 1, TV on 2
    MODE_PAIRS pairs{keys1, keys2, routing};
    void SetUp() override {
        qrl_cfg.dualcrtc = &dualcrtc_block;
    }
    // Turns a Mode into a two-CRTC one using the first pair of the table. Call it before the begin
    // hook, which already writes the time-out into the second record.
    void dual(Mode& m, i16 out1, i16 out2) {
        m.display.kind = 0x200;
        m.display.keys = &pairs;
        m.display.pair = 0;
        m.display.crtc1_outputs = out1;
        m.display.crtc2_outputs = out2;
    }
};

// In these rows the nibble is 2 when a CRTC with outputs ends with status 2, otherwise 1. The last
// row gives CRTC2 status 2 but no outputs, so the nibble stays 1.
TEST_F(DualReports, ThePairNibbleCollectsBothCrtcs) {
    struct Case {
        i16 out1, out2, s1, s2;
        u32 nibble;
    } cases[] = {
        {1, 1, 1, 2, 2}, {1, 1, 1, 1, 1}, {1, 1, 2, 2, 2}, {0, 1, 1, 2, 2}, {1, 0, 1, 2, 1},
    };
    for (const Case& c : cases) {
        Mode m;
        dual(m, c.out1, c.out2);
        // Without this reset the second case would start from 0x2009, the value the first case
        // leaves behind.
        routing[0] = 0x0009;
        // The second CRTC has its own three variables, which the hooks reach through the display.
        // Here status2 is set between the hooks just as r.status is.
        i16 saved2 = 0, flag2 = 0, status2 = 0;
        m.display.crtc2_saved_status = &saved2;
        m.display.crtc2_error_flag = &flag2;
        m.display.crtc2_status = &status2;
        Vars r;
        shell_test_begin(&r.saved, &r.flag, &r.status, &r.abort, &m.test);
        EXPECT_EQ(m.result2.status, MR_TIMEOUT);
        r.status = c.s1;
        status2 = c.s2;
        shell_test_end(r.saved, r.abort, &r.status, &m.test);
        EXPECT_EQ(m.result.status, c.s1);
        EXPECT_EQ(m.result2.status, c.s2);
        EXPECT_EQ((u32(routing[0]) >> 12) & 0xF, c.nibble) << c.out1 << c.out2 << c.s1 << c.s2;
        EXPECT_EQ(routing[0] & 0xFFF, 0x009) << "the routing bits stay";
    }
}

TEST_F(DualReports, EveryErrorRewritesTheLinesAndAddsAnAuxBlock) {
    Mode m;
    dual(m, 1, 1);
    m.test.index = 3;
    m.test.mode_refresh = 60;
    // Depth 16 with pixel format 555 is what the block below reports as 15 bpp.
    m.cfg.xres = 640, m.cfg.yres = 480, m.cfg.depth = 16, m.cfg.pixel_format = 555;
    m.cfg2.xres = 800, m.cfg2.yres = 600, m.cfg2.depth = 32;
    m.display.mode_refresh = 75;
    m.display.crtc2_message = "crtc2 bad";
    std::FILE* aux = std::tmpfile();
    ASSERT_NE(aux, nullptr);
    m.display.aux = aux;
    Vars r;
    shell_test_begin(&r.saved, &r.flag, &r.status, &r.abort, &m.test);
    shell_report_test_error(&r.flag, &r.status, r.saved, &m.test, 0, 0, "first");
    // Unlike in a single-display mode, the second error replaces the first one's lines, so the
    // record ends with the checksums 5 and 6.
    shell_report_test_error(&r.flag, &r.status, r.saved, &m.test, 5, 6, nullptr);
    EXPECT_STREQ(m.result.detail_line, "    Expected checksum [00000005h], Read [00000006h]");
    EXPECT_STREQ(m.result2.detail_line, "    crtc2 bad");
    EXPECT_EQ(m.result.flags & 0x200, 0x200);
    EXPECT_EQ(m.result2.flags & 0x200, 0x200);
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.status, MR_FAILURE);

    // The stream was last written, so it must be repositioned before it may be read; this also
    // goes back to the first block.
    std::rewind(aux);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, aux)) text += buf;
    std::fclose(aux);
    // The block of the second error. Its s1 and s2 lines carry the detail texts without their four
    // leading blanks.
    const std::string block =
        "****Test 3 - Modelist 0\n"
        "    Error ID 0VG010\n"
        "  CRT:CRTC1 , TV:CRTC2 , EXTTV err :OFF , TMDS:OFF , EXTTMDS:OFF , LVDS:OFF (LCD EXPANDED MODE)\n"
        "  CRTC1: 640 x 480 - 15 bpp (60 Hz)\n"
        "s1::Expected checksum [00000005h], Read [00000006h]\n"
        "  CRTC2: 800 x 600 - 32 bpp (75 Hz)\n"
        "s2::crtc2 bad\n"
        "\n";
    EXPECT_EQ(text.substr(text.size() - block.size()), block);
    EXPECT_EQ(text.find("****Test"), 0u);
    EXPECT_NE(text.find("****Test", 1), std::string::npos) << "one block per error";
}

TEST_F(DualReports, AReportOfAnUnknownRunnerKindIsIgnored) {
    Mode m;
    m.display.kind = 0x300;
    // Starting from 1 makes a change visible, since an accepted error would move both values.
    Vars r{0, 1, 1, 0};
    shell_report_test_error(&r.flag, &r.status, 0, &m.test, 0, 0, "x");
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_STREQ(m.result.detail_line, "");
}

// ---------------------------------------------------------------------------
TEST_F(Reports, TheErrorBufferCountsMoreErrorsThanItHoldsWithoutOverrunningIt) {
    Mode m;
    disperr_alloc_buffer(3);
    Vars r{0, 1, 1, 0};
    const std::string longer(120, 'y');
    for (int i = 0; i < 5; ++i) {
        char msg[32];
        std::snprintf(msg, sizeof msg, "error %d", i);
        // Entry 1 gets the overlong text, entry 2 a null message that falls back to the checksum
        // line, and the others their own number.
        disperr_report_error(&r.flag, &r.status, &m.test, 0, 0, i == 1 ? longer.c_str() : i == 2 ? nullptr : msg);
    }
    EXPECT_EQ(r.flag, MR_FAILURE_BUFFERED);
    EXPECT_EQ(r.status, MR_FAILURE_BUFFERED);
    EXPECT_STREQ(m.result.error_line, "    Error ID 0VG010");
    // All five reports are counted but only entries 0 to 2 are held, so the current entry may
    // exceed the maximum.
    EXPECT_EQ(disperr_get_current_entry(), 5);
    EXPECT_EQ(disperr_get_max_entries(), 3);
    EXPECT_STREQ(disperr_get_entry(0).detail_line, " error 0");
    // The buffer cuts at 98 characters after one blank, the record at 95 after four; both lines
    // come to 99.
    EXPECT_EQ(std::string(disperr_get_entry(1).detail_line), " " + std::string(98, 'y'));
    EXPECT_STREQ(disperr_get_entry(2).detail_line, " Expected checksum [00000000h], Read [00000000h]");

    // Saving also sets the current entry back to 0, and restoring brings back the 5.
    disperr_save_current_entry();
    EXPECT_EQ(disperr_get_current_entry(), 0);
    disperr_restore_current_entry();
    EXPECT_EQ(disperr_get_current_entry(), 5);
}

TEST_F(Reports, ErrorBufferMisuseIsAnAssertion) {
    Mode m;
    Vars r{0, 1, 1, 0};
    // This check must come before the allocation, as it depends on there being no buffer yet.
    EXPECT_ASSERTION(disperr_report_error(&r.flag, &r.status, &m.test, 0, 0, "x"),
                "Assertion failed: error_report_buffer != NULL");
    disperr_alloc_buffer(2);
    // With two entries the valid numbers are 0 and 1, so 2 is the first one refused.
    EXPECT_ASSERTION(disperr_get_entry(2), "entry < max_entries");
    EXPECT_ASSERTION(disperr_set_current_entry(2), "entry < max_entries");
}

}  // namespace

namespace {
TEST(ErrorBuffer, TheShellsCloseFreesIt) {
    disperr_alloc_buffer(2);
    // An ASSERT, because the next line calls through this pointer.
    ASSERT_NE(shell_close_services.error_buffer_free, nullptr);
    shell_close_services.error_buffer_free();
    EXPECT_EQ(disperr_get_max_entries(), 0);
    EXPECT_EQ(disperr_get_current_entry(), 0);
}
}  // namespace
