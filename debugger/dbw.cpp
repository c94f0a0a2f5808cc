// The register debugger's entry points (the debugger's windows and commands
// come later; until then every entry returns at once).
#include "debugger/dbw.h"

#include "qrl/cfg.h"
#include "debugger/console.h"
#include "qrl/draw.h"

namespace {
i16 disabled = 0;
DBW_EXT_FN extension = nullptr;
}  // namespace

void dbw_disable(i16 flag) { disabled = flag; }
void dbw_reset_state() {
    disabled = 0;
    extension = nullptr;
}
void debugger_reset_state() {
    dbw_reset_state();
    dbg_console_reset_state();
}
i16 dbw_is_disabled() { return disabled; }

void dbw_main(u32, u32, QRL_CFG*, void*) {
    if (disabled) return;
}

void dbw_enter(u32 color1, u32 color2, QRL_CFG* cfg, void* arg) {
    dbw_main(color1 | 0x80000000u, color2 | 0x80000000u, cfg, arg);
}

void dbw_select_crtc(i16 n) {
    // Only adapters with the dual-CRTC display block have a second CRTC to follow.
    if (QRL_cfgptr->dualcrtc) dbw_state.crtc = static_cast<i16>(n % 3);
}

void dbw_set_extension(DBW_EXT_FN handler) { extension = handler; }
DBW_EXT_FN dbw_extension() { return extension; }
