// The runners setting real modes on the simulated board through the
// dual-CRTC services and through the plain mode set.
#include <cstring>
#include <memory>
#include <vector>

#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "primlib/engine2d/engine2d.h"
#include "shell/fonts.h"
#include "shell/hooks.h"
#include "tests/qrl/display_fixture.h"
#include "shell/runner.h"
#include "shell/modes.h"

namespace {

// ---------------------------------------------------------------------------
struct Seen {
    int calls = 0;
    i16 xres = 0, depth = 0, crtc1_outputs = -1, crtc2_outputs = -1;
    i16 mode_open = 0;
};
Seen seen;

// Copies the configuration while the mode is still open, then runs an empty begin/end pair. The
// status comes from that pair, so a run with nothing in between counts as passed.
i16 mode_test(TEST* t) {
    ++seen.calls;
    seen.xres = t->cfg->xres;
    seen.depth = t->cfg->depth;
    seen.mode_open = QRL_cfgptr->mode_open;
    seen.crtc1_outputs = t->display->crtc1_outputs;
    seen.crtc2_outputs = t->display->crtc2_outputs;
    i16 saved, flag, status, abort;
    shell_test_begin(&saved, &flag, &status, &abort, t);
    shell_test_end(saved, abort, &status, t);
    return status;
}

class RunnerModeSet : public DisplayTest {
  protected:
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
    MODE_RESULT results[SHELL_NSLOTS] = {};
    i32 keys[2] = {60051, MODE_KEY_END};
    TEST_ENTRY entry{};
    i32 row = 0;

    void SetUp() override {
        open();
        // The record is global and keeps the values of the previous test, so it is cleared before
        // any run.
        seen = Seen{};
        shell->var.subtest_repeat = 1;
        entry.description = "Mode test                      ";
        entry.test = mode_test;
        entry.error_id = "0ZZ001";
        entry.keys = keys;
        entry.results = results;
        row = modelist_find_key(60051);
        mode_table[row].available = 1;
    }
    i16 run(bool dual) {
        // Set on each call, since the two-runner test alternates between the runners on one
        // fixture.
        qrl_cfg.dualcrtc = dual ? &dualcrtc_block : nullptr;
        auto runner = dual ? shell_run_mode_list_test : shell_run_mode_list_test_single;
        return runner(shell.get(), &entry, mode_table, font_8x14(), 0, 1, nullptr, "chk", nullptr);
    }
};

TEST_F(RunnerModeSet, BothRunnersSetTheModeForTheTestAndCloseItAfter) {
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "mode-list runner" : "single-output runner");
        seen = Seen{};
        results[51] = MODE_RESULT{};
        EXPECT_EQ(run(dual), RUN_GO_ON);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.xres, 640);
        EXPECT_EQ(seen.depth, 8);
        EXPECT_EQ(seen.mode_open, 1);
        EXPECT_EQ(results[51].status, MR_PASSED);
        EXPECT_EQ(qrl_cfg.mode_open, 0) << "the mode is closed after the test";
        EXPECT_EQ(seen.crtc1_outputs, dual ? 1 : 0);
        EXPECT_EQ(seen.crtc2_outputs, 0);
        EXPECT_EQ(shell->failure, 0);
    }
}

TEST_F(RunnerModeSet, ARefusedRoutingIsAModeSetError) {
    // LVDS and TV both on CRTC2.
    shell->routing_given[1] = shell->routing_given[3] = 1;
    shell->var.routing[1] = shell->var.routing[3] = 2;
    EXPECT_EQ(run(true), RUN_GO_ON);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(results[51].status, MR_MODE_SET_ERROR);
    EXPECT_EQ(shell->failure, 1);
    EXPECT_EQ(dualcrtc_close(), 0) << "the runner closed the block";
}

// ---------------------------------------------------------------------------
// A mode pair whose test takes both CRTCs' checksums: with `genchksum` the
// run array holds each at its own CRTC's slot.
struct PairChecksums {
    // Zero stands for "not taken": the test body overwrites both values, and the caller checks for
    // a nonzero one before comparing.
    u32 crtc1 = 0, crtc2 = 0;
};
PairChecksums pair_checksums;

// Draws on both screens and checksums each through its own CRTC's routine. The work sits between
// begin and end, while both modes are open.
i16 checksum_both(TEST* t) {
    i16 saved, flag, status, abort;
    shell_test_begin(&saved, &flag, &status, &abort, t);
    // Something of its own on each screen, so the two checksums differ.
    std::memset(plat_lin(t->cfg->fb_pointer + t->cfg->surface_offset), 0x11, 64);
    // The second CRTC has its own configuration, with its own surface offset and pitch; using the
    // first one's would draw on and measure the wrong screen.
    const QRL_CFG* second = t->display->crtc2_cfg;
    std::memset(plat_lin(second->fb_pointer + second->surface_offset), 0x22, 64);
    const CHKSUM_AREA area1{t->cfg->pitch, t->cfg->yres, t->cfg};
    const CHKSUM_AREA area2{second->pitch, second->yres, second};
    // Kept outside the runner's own records, so the caller has an independent value to compare
    // with what the runner stored.
    pair_checksums = {QRL_checksum_crc(&area1), QRL_checksum_crc2(&area2)};
    shell_test_end(saved, abort, &status, t);
    return status;
}

class PairRunner : public DisplayTest {
  protected:
    MODE_RESULT results[SHELL_NSLOTS] = {};
    i32 crtc1_keys[2] = {60053, MODE_KEY_END};
    i32 crtc2_keys[2] = {60055, MODE_KEY_END};
    i32 routing[1] = {0x221};  // the CRT on CRTC1, TMDS on CRTC2
    // Holds pointers to the three arrays above, which therefore have to be declared before it and
    // live as long as the run.
    MODE_PAIRS pairs{crtc1_keys, crtc2_keys, routing};
    QRL_UDWORD refs[SHELL_NSLOTS] = {};
    QRL_UDWORD* ref_arrays[1] = {refs};
    TEST_ENTRY entry{};
};

TEST_F(PairRunner, EachCrtcsChecksumReachesItsSlotOfTheGeneratedData) {
    open();
    qrl_cfg.caps[is_pardo] = 1;
    qrl_cfg.dualcrtc = &dualcrtc_block;
    // The chip group flag and the block are in place before detection runs.
    dualcrtc_detect();
    for (i32 key : {60053, 60055}) mode_table[modelist_find_key(key)].available = 1;
    entry.description = "Pair checksums                 ";
    entry.test = checksum_both;
    entry.error_id = "0ZZ002";
    // An entry has one key pointer for both kinds of test. TEST_KIND_PAIRS in the flags marks that
    // it points to a MODE_PAIRS here and not to a plain key list, so the cast and the flag must
    // stay together.
    entry.keys = reinterpret_cast<i32*>(&pairs);
    entry.flags = TEST_KIND_PAIRS;
    entry.results = results;
    cl.var.subtest_repeat = 1;
    cl.genchksum = 1;
    pair_checksums = PairChecksums{};
    EXPECT_EQ(shell_run_dualcrtc_test(&cl, &entry, mode_table, font_8x14(), 0, 1, ref_arrays, "chk", nullptr),
              RUN_GO_ON);
    // The record was cleared before the run, so a nonzero value proves that the body ran. Without
    // this check two zeros would compare equal below and the test would pass on nothing.
    ASSERT_NE(pair_checksums.crtc2, 0u);
    // The values must differ, or the slot checks could not tell a swapped pair from a correct one.
    EXPECT_NE(pair_checksums.crtc1, pair_checksums.crtc2);
    // The slot follows from each CRTC's own mode key: 60053 on CRTC1 gives slot 53, 60055 on CRTC2
    // gives slot 55.
    EXPECT_EQ(cl.var.checksums.run_main[53], pair_checksums.crtc1);
    EXPECT_EQ(cl.var.checksums.run_main[55], pair_checksums.crtc2);
}

}  // namespace
