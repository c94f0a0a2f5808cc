// The library's process-wide state, reset in one call: every module that
// keeps state has its own reset beside that state, and this lists them.
#include "qrl/agp.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/debug.h"
#include "qrl/draw.h"
#include "qrl/engine.h"
#include "qrl/fifo.h"
#include "qrl/nd4g.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "qrl/palette.h"
#include "qrl/pcilib.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/rom.h"
#include "qrl/dbwsupport.h"
#include "qrl/logtrace.h"
#include "qrl/monodisp.h"
#include "qrl/regnames.h"
#include "qrl/pm4.h"
#include "qrl/vtxbuf.h"

void qrl_reset_state() {
    cfg_reset_state();
    regaccess_reset_state();
    rom_reset_state();
    pcilib_reset_state();
    openapp_reset_state();
    clock_reset_state();
    openmode_reset_state();
    palette_reset_state();
    pixel_reset_state();
    debug_reset_state();
    draw_reset_state();
    fifo_reset_state();
    engine_reset_state();
    nd4g_reset_state();
    regnames_reset_state();
    logtrace_reset_state();
    monodisp_reset_state();
    dbwsupport_reset_state();
    agp_reset_state();
    pm4_reset_state();
    vtxbuf_reset_state();
}
