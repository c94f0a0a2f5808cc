// The display code's process-wide state (the overlay model, the dual-CRTC
// block and the hardware cursors) comes back to its program-start value with
// the display code's reset, which every test fixture calls.
#include <gtest/gtest.h>

#include <vector>

#include "display/dualcrtc.h"
#include "display/hwcursor.h"
#include "display/overlay/csc.h"
#include "display/overlay/model.h"
#include "display/overlay/videobuf.h"
#include "tests/display/overlay_fixture.h"
#include "qrl/cfg.h"
#include "tests/state_fixture.h"
#include "tests/state_rows.h"

namespace {
using namespace overlay_test;

// Guards the independence of the tests from each other: whatever one test leaves in the display
// code's global objects must be gone after display_reset_state.
class OverlayState : public StateTest {};

// Each row gives an object's address and size with a function that changes it, so the reset has
// something to undo. A new process-wide object needs its own row here, or nothing checks that the
// reset covers it.
TEST_F(OverlayState, EveryObjectComesBackFromAnyChange) {
    const std::vector<StateRow> rows = {
        {"records and register image", &ovl_model, sizeof ovl_model,
         [] {
             ovl_model.surface.Format = 12;
             ovl_model.image.v_inc = 4096;
         }},
        {"conversion tables", &csc_tables, sizeof csc_tables, [] { csc_init_tables(); }},
        {"flip state", &ovl_flip_state, sizeof ovl_flip_state,
         [] {
             ovl_flip_state.FlipCount = 6;
             ovl_flip_state.FlipEntry[5][0] = 0x10000;
         }},
        {"dual-CRTC block", &dualcrtc_block, sizeof dualcrtc_block, [] { dualcrtc_block.target_crtc = 2; }},
        {"CRTC1 cursor", &hwcursor_state, sizeof hwcursor_state, [] { hwcursor_enable(); }},
        {"CRTC2 cursor", &hwcur2_state, sizeof hwcur2_state, [] { hwcur2_set_position(3, 4); }},
    };
    expect_reset_restores(rows, display_reset_state);
}

TEST_F(OverlayState, TheTraceLogIsOffAndUncreatedAfterTheReset) {
    ScratchDir dir;
    OvlLogEnable();
    OvlLog("before\n");
    display_reset_state();
    OvlLog("off\n");
    EXPECT_EQ(read_file("ovlhwlib.log"), "before\n");
    // Enabling the log after a reset starts a new file: the next text replaces "before" instead of
    // following it. Turning the log off and on without a reset keeps appending, so the reset must
    // also clear the record that the file was created.
    OvlLogEnable();
    OvlLog("anew\n");
    EXPECT_EQ(read_file("ovlhwlib.log"), "anew\n");
}

}  // namespace
