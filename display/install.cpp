// The display code's one install call and its one state reset.
#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "display/dualcrtc_transfer.h"
#include "display/hwcursor.h"
#include "display/overlay/csc.h"
#include "display/overlay/model.h"
#include "display/tvout.h"

namespace {
constexpr QRL_HWCURSOR CRTC1_CURSOR{hwcursor_set_colors, hwcursor_define, hwcursor_enable, hwcursor_disable,
                                    hwcursor_set_position};
constexpr QRL_HWCURSOR CRTC2_CURSOR{hwcur2_set_colors, hwcur2_define, hwcur2_enable, hwcur2_disable,
                                    hwcur2_set_position};

// The BIOS mode set replaces the caller's mode while a TV or flat-panel
// output is routed.
bool tv_or_panel_routed() {
    DUALCRTC_ROUTING routing{};
    dualcrtc_read_routing(&routing);
    return routing.tv != 0 || routing.tmds != 0 || routing.ext_tmds != 0 || routing.lvds != 0;
}
}  // namespace

void display_install() {
    qrl_hooks.routing_block = &dualcrtc_block;
    qrl_hooks.routing_detect = dualcrtc_detect;
    qrl_hooks.tv_or_panel_routed = tv_or_panel_routed;
    qrl_hooks.tvout_pixel_clock = tvout_pixel_clock;
    qrl_hooks.cursors[0] = &CRTC1_CURSOR;
    qrl_hooks.cursors[1] = &CRTC2_CURSOR;
}

void display_reset_state() {
    dualcrtc_reset_state();
    dualcrtc_services_reset_state();
    dualcrtc_transfer_reset_state();
    ovl_model_reset_state();
    csc_reset_state();
    tvout_reset_state();
    hwcursor_reset_state();
}
