// The one list of resets, as tests/suite_reset.h describes it.
#include "tests/suite_reset.h"

#include "b6xid/b6xid.h"
#include "debugger/dbw.h"
#include "decoder_regs/decoder_regs.h"
#include "display/dualcrtc.h"
#include "platform/platform.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "quibran/quibran.h"
#include "shell/shell.h"
#include "videoin/videoin.h"
#include "zelaudio/zelaudio.h"
#include "zellb/zellb.h"
#include "utilities/zelpci/zelpci.h"

// Runs the modules' resets one after another, platform first, and reports no result. Some tests
// call it through reset_state() with a simulated machine still booted, so a reset added here
// cannot count on sim::shutdown() having run.
void suite_reset_state() {
    platform_reset_state();
    qrl_reset_state();
    display_reset_state();
    shell_reset_state();
    debugger_reset_state();
    videoin_reset_state();
    decoder_regs_reset_state();
    primlib_reset_state();
    quibran_reset_state();
    zelaudio_reset_state();
    zellb_reset_state();
    b6xid_reset_state();
    // A program, but its tests call zelpci_main inside the test process, so its globals outlive a
    // run.
    zelpci_reset_state();
}
