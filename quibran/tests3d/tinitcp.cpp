// The set-up of the All Packet Types test (row 13): phase 0 restarts the
// command processor as the run asks and sets up the 3D library and the
// immediate-mode layer to draw by packets, telling its steps when
// TRACE_ENABLE is set; phase 1 puts register writes back on the direct path.

#include "primlib/engine2d/engine2d.h"
#include "qrl/fifo.h"
#include "quibran/quibran.h"
#include "quibran/tests3d/immediate.h"
#include "quibran/tests3d/setups3d.h"

namespace {

void start(TEST* t) {
    setup_trace("Beginning init...\n");
    FIFO_waitforidle();
    setup_trace("pm4 init...\n");
    if (pm4_on(t)) setup_start_pm4(t);
    setup_trace("3D Init...\n");
    setup_3d_library(t);
    setup_trace("Waiting for FIFO idle...\n");
    FIFO_waitforidle();
    setup_trace("Setting up the GL context...\n");
    setup_gl_context(t, IMM_EMIT_PACKETS);
    QRL_initengine();
    FIFO_waitforidle();
    setup_trace("Init complete!\n");
}

}  // namespace

i16 tinitcp_init(TEST* t, i16 phase) {
    if (phase != 1) start(t);
    else if (pm4_on(t))
        setup_stop_pm4();
    FIFO_waitforidle();
    return 1;
}
