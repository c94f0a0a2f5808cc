// The video-input code's install call and its state reset.
#include "videoin.h"

#include "chip_register.h"
#include "decoder.h"
#include "dsp_download.h"
#include "board_devices.h"
#include "i2c_bus.h"
#include "k1.h"
#include "silicon_tuner.h"
#include "vip.h"
#include "vip_dma.h"

void videoin_install() {
    vip_install();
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
