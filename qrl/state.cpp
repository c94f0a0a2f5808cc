// The library's process-wide state, reset in one call: every module that
// keeps state has its own reset beside that state, and this lists them.
#include "agp.h"
#include "cfg.h"
#include "clock.h"
#include "debug.h"
#include "draw.h"
#include "engine.h"
#include "fifo.h"
#include "nd4g.h"
#include "openapp.h"
#include "openmode.h"
#include "palette.h"
#include "pcilib.h"
#include "pixel.h"
#include "regaccess.h"
#include "rom.h"
#include "dbwsupport.h"
#include "logtrace.h"
#include "monodisp.h"
#include "regnames.h"
#include "pm4.h"
#include "vtxbuf.h"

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
