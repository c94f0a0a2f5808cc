// The video-input code's install call and its state reset.
#include "videoin.h"

#include "decoder.h"
#include "vip.h"

void videoin_install() { vip_install(); }

void videoin_reset_state() {
    vip_reset_state();
    decoder_reset_state();
}
