// The video-input code's install call and its state reset.
#include "videoin/videoin.h"

#include "decoder_regs/chip_register.h"
#include "videoin/decoder.h"
#include "videoin/dsp_download.h"
#include "videoin/board_devices.h"
#include "videoin/i2c_bus.h"
#include "videoin/k1.h"
#include "videoin/silicon_tuner.h"
#include "videoin/vip.h"
#include "videoin/vip_dma.h"

// Connects the video-input code to its users: the install sets up the VIP layer and supplies the
// decoder's register access functions, while the reset runs each module's own state reset in turn.
void videoin_install() {
    vip_install();
    // The order matters: read function first, write function second.
    decoder_regs_access = {decoder_read_reg, decoder_write_reg};
}

void videoin_reset_state() {
    vip_reset_state();
    decoder_reset_state();
    i2c_reset_state();
    vip_dma_reset_state();
    silicon_tuner_reset_state();
    msp_reset_state();
    k1_reset_state();
    dsp_download_reset_state();
}
