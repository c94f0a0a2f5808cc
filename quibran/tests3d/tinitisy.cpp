// The set-up of the ISYNC test (row 14): phase 0 restarts the command
// processor from mode 0 as the run asks and sets up the 3D library, the
// immediate-mode layer (drawing by register writes) and the 2D engine; both
// phases end on a final idle wait.  Its lines are printed in every run.
#include "primlib/engine2d/engine2d.h"
#include "qrl/fifo.h"
#include "quibran/quibran.h"
#include "quibran/tests3d/immediate.h"
#include "quibran/tests3d/setups3d.h"

namespace {

void start_isy(TEST* t) {
    FIFO_waitforidle();
    if (pm4_on(t)) {
        setup_stop_pm4();
        setup_say("Initializing PM4\n");
        setup_start_pm4(t);
    }
    setup_say("Initializing 3D\n");
    setup_3d_library(t);
    setup_say("Waiting for idle\n");
    FIFO_waitforidle();
    setup_say("Setting up the GL context\n");
    setup_gl_context(t, IMM_EMIT_REGISTERS);
    setup_say("Initializing 2D\n");
    QRL_initengine();
    FIFO_waitforidle();
}

}  // namespace

i16 tinitisy_init(TEST* t, i16 phase) {
    if (phase != 1) start_isy(t);
    setup_say("Waiting for final INIT idle\n");
    FIFO_waitforidle();
    setup_say("Init complete!\n\n");
    return 1;
}
