// The decoder registers that the library and the programs name, each with
// its byte offset from the decoder's register map: a name that is not a
// register of the map does not compile.
#pragma once
#include "decoder_regs/register_map.h"

#define QRL_DECODER_REG(name) inline constexpr u32 name = decoder_register_offset(#name);
namespace qrl_decoder {
QRL_DECODER_REG(VIP_VENDOR_DEVICE_ID)
QRL_DECODER_REG(VIP_REVISION_ID)
QRL_DECODER_REG(I2C_SLVCNTL)
QRL_DECODER_REG(GPIO_CNTL)
QRL_DECODER_REG(CLKOUT_GPIO_CNTL0)
QRL_DECODER_REG(HOSTINTF_PORT_CNTL)
QRL_DECODER_REG(MASTER_CNTL)
QRL_DECODER_REG(DSP_PLL_CNTL)
QRL_DECODER_REG(DSP_CLK_CONTROL)
QRL_DECODER_REG(PLL_CNTL0)
QRL_DECODER_REG(CLOCK_SEL_CNTL)
QRL_DECODER_REG(VIN_PLL_CNTL)
QRL_DECODER_REG(AUD_PLL_CNTL)
QRL_DECODER_REG(AUD_CLK_DIVIDERS)
QRL_DECODER_REG(PLL_CNTL1)
QRL_DECODER_REG(ADC_CNTL1)
QRL_DECODER_REG(FORCE_FAST_CNTL)
}  // namespace qrl_decoder
#undef QRL_DECODER_REG
