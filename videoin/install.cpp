// The video-input code's install call and its state reset.
#include "videoin.h"

#include "chip_register.h"
#include "decoder.h"
#include "vip.h"

void videoin_install() {
    vip_install();
    decoder_regs_access = {decoder_read_reg, decoder_write_reg};
}

void videoin_reset_state() {
    vip_reset_state();
    decoder_reset_state();
}
