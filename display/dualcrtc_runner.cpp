// The dual-CRTC display services for the runners, driving CRTC1 only: the
// routing is the BIOS default (CRT on CRTC1), a request that needs CRTC2 is
// refused, and both CRTC selections give the CRTC1 configuration.
#include "display/dualcrtc_runner.h"

#include <cstring>

#include "qrl/cfg.h"
#include "qrl/openmode.h"

namespace {
bool block_open = false;
i16 current_crtc = 1;
QRL_CFG crtc1_snapshot;  // what either CRTC selection restores
bool snapshot_valid = false;

bool tv_on(const DUALCRTC_ROUTING& r, int crtc) { return crtc == 1 ? (r.tv == 1 || r.tv == 3) : (r.tv == 2 || r.tv == 4); }

bool uses_crtc(const DUALCRTC_ROUTING& r, int crtc) {
    const i16 c = static_cast<i16>(crtc);
    return r.crt == c || r.tmds == c || r.ext_tmds == c || r.lvds == c || r.ext_tv == c || tv_on(r, crtc);
}

i16 select(int crtc) {
    if (!dualcrtc_present() || !block_open) return 0;
    current_crtc = static_cast<i16>(crtc);
    if (snapshot_valid) std::memcpy(QRL_cfgptr, &crtc1_snapshot, sizeof(QRL_CFG));
    return 1;
}
}  // namespace

void dualcrtc_runner_reset_state() {
    block_open = false;
    current_crtc = 1;
    crtc1_snapshot = QRL_CFG{};
    snapshot_valid = false;
}

i16 dualcrtc_present() { return QRL_cfgptr && QRL_cfgptr->dualcrtc ? 1 : 0; }

i16 dualcrtc_open() {
    if (!dualcrtc_present()) return 0;
    block_open = true;
    return 1;
}

i16 dualcrtc_close() {
    if (!dualcrtc_present() || !block_open) return 0;
    block_open = false;
    return 1;
}

i16 dualcrtc_current_crtc() { return current_crtc; }
i16 dualcrtc_select_crtc1() { return select(1); }
i16 dualcrtc_select_crtc2() { return select(2); }

void dualcrtc_read_routing(DUALCRTC_ROUTING* routing) {
    std::memset(routing, 0, sizeof *routing);
    routing->crt = 1;
}

i16 dualcrtc_openmode(DUALCRTC_MODESET* request) {
    if (!dualcrtc_present()) return DUALCRTC_NO_BLOCK;
    if (!block_open) return DUALCRTC_NOT_OPEN;
    const DUALCRTC_ROUTING& r = request->routing;
    const bool panel2 = r.lvds == 2 || r.tmds == 2 || r.ext_tmds == 2;
    if ((panel2 && tv_on(r, 2)) || (tv_on(r, 1) && r.ext_tv == 1) || (tv_on(r, 2) && r.ext_tv == 2))
        return DUALCRTC_CONFLICT;
    if ((tv_on(r, 1) && request->crtc1.xres > 1024) || (tv_on(r, 2) && request->crtc2.xres > 1024))
        return DUALCRTC_TV_TOO_WIDE;
    // Only CRTC1 is driven here: a request that needs CRTC2 is not set.
    if (uses_crtc(r, 2) || !uses_crtc(r, 1)) return 0;
    DUALCRTC_MODE& m = request->crtc1;
    m.flags |= 1;
    const i16 result = QRL_openmode(m.xres, m.yres, m.bpp, m.variant, m.virtual_width, m.offset, m.flags,
                                    m.bios_mode, m.timing, static_cast<u32>(static_cast<i32>(m.arg1)), m.arg2);
    if (result == 1) {
        std::memcpy(&crtc1_snapshot, QRL_cfgptr, sizeof(QRL_CFG));
        snapshot_valid = true;
        current_crtc = 1;
    }
    return result;
}
