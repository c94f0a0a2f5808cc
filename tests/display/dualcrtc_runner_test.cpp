// The runners setting real modes on the simulated board through the
// dual-CRTC services and through the plain mode set.
#include <memory>
#include <vector>

#include "display/dualcrtc.h"
#include "display/dualcrtc_runner.h"
#include "fonts.h"
#include "hooks.h"
#include "qrl/display_fixture.h"
#include "runner.h"
#include "shell/modes.h"

namespace {

// ---------------------------------------------------------------------------
struct Seen {
    // Counts entries into the test body; 0 after a run proves that the runner gave up before
    // calling it.
    int calls = 0;
    // The outputs start at -1 because 0 is a real answer here: the single-output runner is
    // expected to leave both at 0.
    i16 xres = 0, depth = 0, crtc1_outputs = -1, crtc2_outputs = -1;
    i16 mode_open = 0;
};
// The runner takes a plain function pointer, so the test body has no access to the fixture and
// reports through this global. It outlives a test and must be cleared before each run.
Seen seen;

i16 mode_test(TEST* t) {
    ++seen.calls;
    seen.xres = t->cfg->xres;
    seen.depth = t->cfg->depth;
    // Sampled inside the body because the runner closes the mode afterwards; the caller then
    // compares this 1 with the 0 left behind.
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
    // The block pointer and the runner change together: the dual-CRTC runner gets the block, the
    // single-output one a null pointer.
    i16 run(bool dual) {
        qrl_cfg.dualcrtc = dual ? &dualcrtc_block : nullptr;
        auto runner = dual ? shell_run_mode_list_test : shell_run_mode_list_test_single;
        return runner(shell.get(), &entry, mode_table, font_8x14(), 0, 1, nullptr, "chk", nullptr);
    }
};

TEST_F(RunnerModeSet, BothRunnersSetTheModeForTheTestAndCloseItAfter) {
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "mode-list runner" : "single-output runner");
        seen = Seen{};
        // Both passes report into the same slot (key 60051 gives slot 51), so a pass left over
        // from the first runner would hide a failure of the second.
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
    // A result of 0 means that there was nothing left to close, even though the run ended in a
    // refusal.
    EXPECT_EQ(dualcrtc_close(), 0) << "the runner closed the block";
}

}  // namespace
