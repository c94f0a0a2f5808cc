// The dual-CRTC display block: the part of the display-routing code that
// runs at adapter detection.
#include "display/dualcrtc.h"

#include "qrl/cfg.h"

DUALCRTC_BLOCK dualcrtc_block{};

void dualcrtc_reset_state() { dualcrtc_block = DUALCRTC_BLOCK{}; }

// Marks display routing available through the video BIOS, in the variant of
// adapters with a second display controller or the single one; without the
// video BIOS (norom) routing is unavailable.
void dualcrtc_detect() {
    if (QRL_cfgptr->norom) {
        dualcrtc_block.available = 0;
        dualcrtc_block.variant = 0;
        return;
    }
    const bool second = QRL_cap(is_fen2) || QRL_cap(is_hesper_s2) || QRL_cap(is_ilmar_s2) || QRL_cap(is_kessik_lum_s2);
    dualcrtc_block.variant = second ? 2 : 1;
    dualcrtc_block.available = 1;
}
