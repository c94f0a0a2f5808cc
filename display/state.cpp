// The display code's process-wide state, reset in one call.
#include "display/dualcrtc.h"
#include "display/dualcrtc_runner.h"
#include "display/dualcrtc_transfer.h"
#include "display/overlay/csc.h"
#include "display/overlay/model.h"
#include "display/tvout.h"

void display_reset_state() {
    dualcrtc_reset_state();
    dualcrtc_runner_reset_state();
    dualcrtc_transfer_reset_state();
    ovl_model_reset_state();
    csc_reset_state();
    tvout_reset_state();
}
