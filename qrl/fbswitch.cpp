/*
 * Blanks the display while the frame buffer's address changes, with tick waits around each step.
 * The caller's two variables carry the old addresses from a call with restore 0 to the later one
 * with restore 1.
 */
#include "qrl/fbswitch.h"

#include <cstdio>

#include "qrl/cfg.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
constexpr u32 CRTC_DISPLAY_DISABLE = 1u << 26;
constexpr i32 SETTLE_TICKS = 2;
}  // namespace

void QRL_fb_switch(i16 restore, const QRL_CFG* cfg, u32* fb_location, u32* display_base) {
    using namespace qrl_reg;
    if (restore == 0) {
        *fb_location = QRL_regr32(MC_FB_LOCATION);
        *display_base = QRL_regr32(DISPLAY_BASE_ADDR);
    }
    QRL_wait_ticks(SETTLE_TICKS);
    std::printf("disable display\n");
    const u32 crtc = QRL_regr32(CRTC_GEN_CNTL);
    QRL_regw32(CRTC_GEN_CNTL, crtc | CRTC_DISPLAY_DISABLE);
    QRL_wait_ticks(SETTLE_TICKS);
    std::printf("FB switch\n");
    if (restore == 1) {
        QRL_regw32(MC_FB_LOCATION, *fb_location);
        (void)QRL_regr32(MC_FB_LOCATION);
        QRL_regw32(DISPLAY_BASE_ADDR, *display_base);
    } else {
        const u32 base = cfg->mem_aper_base;
        const u32 end = base + cfg->mem_size - 1;
        // The last byte's 64 KB block goes in the high half, the first byte's in the low: base
        // 0xE0000000 and size 0x04000000 give 0xE3FFE000.
        QRL_regw32(MC_FB_LOCATION, ((end >> 16) << 16) | (base >> 16));
        (void)QRL_regr32(MC_FB_LOCATION);
        QRL_regw32(DISPLAY_BASE_ADDR, base);
    }
    (void)QRL_regr32(DISPLAY_BASE_ADDR);
    QRL_wait_ticks(SETTLE_TICKS);
    std::printf("enable display\n");
    // The value read earlier goes back, so a display that was already off stays off.
    QRL_regw32(CRTC_GEN_CNTL, crtc);
    QRL_wait_ticks(SETTLE_TICKS);
}
