// The second-generation decoder's reset values.
#include "reset_values.h"

#include <iterator>

#include "zel_product.h"

namespace {
constexpr VIP_REGISTER_DEFAULT RESET_VALUES[] = {
    {0x000, zel_product::DECODER2_VIP_ID, 0, 0},  // VIP_VENDOR_DEVICE_ID
    {0x004, zel_product::VENDOR_ID, 0, 0},  // VIP_SUB_VENDOR_DEVICE_ID
    {0x008, 0x0, 0, 0},  // VIP_COMMAND_STATUS
    {0x00C, 0x1, 0, 0},  // VIP_REVISION_ID
    {0x010, 0x0, 0, 0},  // HW_DEBUG
    {0x014, 0x0, 0, 0},  // CHIP_DEBUG_CNTL
    {0x018, 0x0, 0, 0},  // FB_INT_SET
    {0x01C, 0x249, 0, 1},  // I2C_SLVCNTL
    {0x02C, 0x500200, 0, 1},  // INT_CNTL
    {0x034, 0x200005, 0, 1},  // GPIO_CNTL
    {0x038, 0x1010300, 0, 1},  // CLKOUT_GPIO_CNTL0
    {0x03C, 0x7, 0, 0},  // HOSTINTF_PORT_CNTL
    {0x040, 0x0, 0, 0},  // MASTER_CNTL
    {0x054, 0xFFFCF, 0, 0},  // MEMORY_RM_CNTL
    {0x0BC, 0x107001C, 0, 0},  // DSP_PLL_CNTL
    {0x0C0, 0x8000, 0, 0},  // DSP_CLK_CONTROL
    {0x0C8, 0x2A40, 0, 0},  // PLL_CNTL0
    {0x0CC, 0x0, 0, 0},  // PLL_TEST_CNTL
    {0x0D0, 0x3B, 0, 0},  // CLOCK_SEL_CNTL
    {0x0D4, 0x60D2021, 0, 0},  // VIN_PLL_CNTL
    {0x0DC, 0x8, 0, 0},  // ADC_CLK_CNTL
    {0x0E0, 0xC1A4042, 0, 0},  // AUD_PLL_CNTL
    {0x0E4, 0x15000000, 0, 0},  // AUD_PLL_FINE_CNTL
    {0x0E8, 0x1104, 0, 0},  // AUD_CLK_DIVIDERS
    {0x0EC, 0x0, 0, 0},  // AUD_DTO_INCREMENTS
    {0x0F4, 0x70707, 0, 0},  // CLKOUT_GPIO_CNTL1
    {0x0FC, 0xA400BC0, 0, 0},  // PLL_CNTL1
    {0x300, 0x90000000, 0, 0},  // TC_SOURCE
    {0x304, 0x10000000, 0, 0},  // TC_DESTINATION
    {0x308, 0xE01D8FC4, 0, 0},  // TC_COMMAND
    {0x30C, 0x3C3C0000, 0, 1},  // TC_STATUS
    {0x310, 0x0, 0, 0},  // TC_DOWNLOAD
    {0x314, 0x0, 0, 1},  // FB_INT
    {0x318, 0x0, 0, 1},  // FB_SCRATCH0
    {0x31C, 0x0, 0, 1},  // FB_SCRATCH1
    {0x320, 0x0, 0, 1},  // FB_SCRATCH2
    {0x324, 0x0, 0, 1},  // FB_SCRATCH3
    {0x328, 0x0, 0, 0},  // DEBUG_CTRL
    {0x32C, 0x0, 0, 0},  // TC_DEBUG_DATA
    {0x400, 0x2211131, 0, 0},  // ADC_CNTL0
    {0x404, 0x6611115, 0, 0},  // ADC_CNTL1
    {0x408, 0xA0050, 0, 0},  // ADC_CNTL2
    {0x40C, 0x0, 0, 0},  // ADC_CNTL3
    {0x410, 0x18000, 0, 0},  // ADC_CNTL4
    {0x414, 0x4000, 0, 0},  // STANDARD_SELECT
    {0x418, 0x10000000, 0, 0},  // DIGITAL_GAIN_CNTL0
    {0x41C, 0x1FFF, 0, 0},  // DIGITAL_GAIN_CNTL1
    {0x420, 0x0, 0, 0},  // ANALOG_GAIN_CNTL
    {0x424, 0xFF10018F, 0, 0},  // LUMA_GAIN_CLAMP_CNTL0
    {0x428, 0x821A98, 0, 0},  // LUMA_GAIN_CLAMP_CNTL1
    {0x42C, 0x7FF, 0, 0},  // LUMA_GAIN_CLAMP_CNTL2
    {0x434, 0x9600C9, 0, 0},  // LUMA_GAIN_CLAMP_CNTL4
    {0x438, 0x14D0115, 0, 0},  // LUMA_GAIN_CLAMP_CNTL5
    {0x43C, 0x6020C, 0, 0},  // LUMA_GAIN_CLAMP_CNTL6
    {0x440, 0xC8C1B5A3, 0, 0},  // UP_GAIN_SEGMENT3_0
    {0x444, 0xC0B4A1, 0, 0},  // UP_GAIN_SEGMENT6_4
    {0x448, 0xAFA69783, 0, 0},  // DOWN_GAIN_SEGMENT4_1
    {0x44C, 0xA59682, 0, 0},  // DOWN_GAIN_SEGMENT7_5
    {0x450, 0x7FF0164, 0, 0},  // PrPb_CLAMP_CNTL
    {0x454, 0xFB291F, 0, 0},  // COMB_CNTL0
    {0x458, 0x407F619, 0, 0},  // COMB_CNTL1
    {0x45C, 0x407EC14, 0, 0},  // COMB_CNTL2
    {0x460, 0xE1E44, 0, 0},  // COMB_CNTL3
    {0x464, 0x400008, 0, 0},  // COMB_CNTL4
    {0x468, 0x718038A, 0, 0},  // COMB_LINE_LENGTH
    {0x480, 0x38E, 0, 0},  // HS_LINE_TOTAL
    {0x484, 0x40000, 0, 0},  // HS_DTOINC
    {0x488, 0x5533, 0, 0},  // HS_MINMAXWIDTH
    {0x48C, 0x1B70048, 0, 0},  // HS_WINDOW_LIMIT
    {0x490, 0x1F, 0, 0},  // HS_WINDOW_OC_SPEED
    {0x494, 0x7E1F918F, 0, 0},  // HS_LOOP_FLT_CNTL0
    {0x498, 0x81032322, 0, 0},  // HS_LOOP_FLT_CNTL1
    {0x4AC, 0x30E2A0E, 0, 0},  // PSEUDO_SYNC_DETECTION
    {0x4B0, 0x18000C, 0, 0},  // PSEUDO_SYNC_WINDOW
    {0x4C0, 0xF2A, 0, 0},  // SG_BLACK_GATE
    {0x4C4, 0xF37A, 0, 0},  // SG_SYNCTIP_GATE
    {0x4C8, 0xFF44, 0, 0},  // SG_UVGATE_GATE
    {0x4CC, 0x200206, 0, 0},  // VBI_LOCKOUT
    {0x4D0, 0xC0202, 0, 0},  // HS_VERT_LOCKOUT
    {0x508, 0x80808FF2, 0, 0},  // LP_BRIGHTNESS
    {0x50C, 0x6F90789, 0, 0},  // LP_CONTRAST
    {0x510, 0x103FF, 0, 0},  // LP_SLICE_LIMIT_HI_LO
    {0x514, 0x800115, 0, 0},  // LP_SLICE_LIMIT
    {0x540, 0x1D02AA, 0, 0},  // VS_DETECTOR_CNTL
    {0x544, 0xB0206, 0, 0},  // VS_BLANKING_CNTL
    {0x548, 0x105, 0, 0},  // VS_FIELD_ID_CNTL
    {0x54C, 0x3, 0, 0},  // VS_COUNTER_CNTL0
    {0x550, 0x217, 0, 0},  // VS_COUNTER_CNTL1
    {0x560, 0x320D1000, 0, 0},  // VS_PLL_CNTL0
    {0x564, 0x5235, 0, 0},  // VS_PLL_CNTL1
    {0x580, 0x0, 0, 1},  // CP_GAIN_CNTL
    {0x584, 0x51FF4028, 0, 1},  // CP_HUE_ADJ_CNTL
    {0x588, 0x200010, 0, 0},  // CP_COLOUR_KILL_CNTL
    {0x58C, 0x4272, 0, 1},  // CP_AGC_CNTL0
    {0x590, 0x4BD0, 0, 1},  // CP_AGC_CNTL1
    {0x594, 0x5043, 0, 1},  // CP_AGC_CNTL2
    {0x598, 0x4000, 0, 1},  // CP_AGC_CNTL3
    {0x5A8, 0x0, 0, 1},  // CP_PLL_CNTL0
    {0x5AC, 0x0, 0, 1},  // CP_PLL_CNTL1
    {0x5B0, 0x0, 0, 1},  // CP_PLL_CNTL2
    {0x5B4, 0x898763, 0, 1},  // CP_PLL_CNTL3
    {0x5D0, 0x100202, 0, 0},  // CP_VERT_LOCKOUT
    {0x5D4, 0x3630070, 0, 0},  // H_ACTIVE_WINDOW
    {0x5D8, 0x2070027, 0, 0},  // V_ACTIVE_WINDOW
    {0x5DC, 0x3660064, 0, 0},  // H_VBI_WINDOW
    {0x5E0, 0x21000D, 0, 0},  // V_VBI_WINDOW
    {0x5E4, 0x1, 0, 0},  // VBI_CONTROL
    {0x5E8, 0x0, 0, 0},  // PWM_CNTL
    {0x5EC, 0x451, 0, 0},  // FORCE_FAST_CNTL
    {0x600, 0x10FC6, 0, 0},  // H_SCALER_CONTROL
    {0x604, 0x98000, 0, 0},  // V_SCALER_CONTROL
    {0x608, 0x0, 0, 0},  // V_DEINTERLACE_CONTROL
    {0x60C, 0x10FC6, 0, 0},  // VBI_SCALER_CONTROL
    {0x610, 0x70700B5, 0, 0},  // DVS_PORT_CTRL
    {0x618, 0x210070, 0, 1},  // SCALER_IN_WINDOW
    {0x61C, 0xF002D0, 0, 1},  // SCALER_OUT_WINDOW
    {0x620, 0x91, 0, 0},  // VBI_SCALER_IN_WINDOW
    {0x624, 0x2FC, 0, 0},  // VBI_SCALER_OUT_WINDOW
    {0x700, 0x0, 0, 0},  // RESET_AUDIO_DECOD
    {0x704, 0x8010088, 0, 0},  // BYPASS_AUDIO_DECOD
    {0x708, 0x1AF8B0, 0, 0},  // DTO_MIXER_1
    {0x70C, 0x0, 0, 0},  // DTO_MIXER_2
    {0x710, 0x1F6FFC, 0, 0},  // DTO_1_MIXER_3
    {0x714, 0x1EDFF8, 0, 0},  // DTO_2_MIXER_3
    {0x71C, 0x0, 0, 0},  // ENABLE_REGISTERS
    {0x720, 0x2CFFF2, 0, 0},  // FIR_1_B0_0_1
    {0x724, 0xFFB40024, 0, 0},  // FIR_1_B0_2_3
    {0x728, 0x70FF9C, 0, 0},  // FIR_1_B0_4_5
    {0x72C, 0xFF8800DC, 0, 0},  // FIR_1_B0_6_7
    {0x730, 0x3AFE5A, 0, 0},  // FIR_1_B0_8_9
    {0x734, 0xA402E2, 0, 0},  // FIR_1_B0_A_B
    {0x738, 0xFCB2FAFC, 0, 0},  // FIR_1_B0_C_D
    {0x73C, 0x1AA00B22, 0, 0},  // FIR_1_B0_E_F
    {0x740, 0x2CFFF2, 0, 0},  // FIR_1_B1_0_1
    {0x744, 0xFFB40024, 0, 0},  // FIR_1_B1_2_3
    {0x748, 0x70FF9C, 0, 0},  // FIR_1_B1_4_5
    {0x74C, 0xFF8800DC, 0, 0},  // FIR_1_B1_6_7
    {0x750, 0x3AFE5A, 0, 0},  // FIR_1_B1_8_9
    {0x754, 0xA402E2, 0, 0},  // FIR_1_B1_A_B
    {0x758, 0xFCB2FAFC, 0, 0},  // FIR_1_B1_C_D
    {0x75C, 0x1AA00B22, 0, 0},  // FIR_1_B1_E_F
    {0x760, 0x4000000, 0, 0},  // DQPSK_LPF
    {0x764, 0x0, 0, 0},  // DQPSK_LPF1
    {0x768, 0x0, 0, 0},  // DQPSK_RESAMPL
    {0x76C, 0xA, 0, 0},  // PILOT_CHANNEL_REGS
    {0x780, 0x0, 0, 0},  // S_POWER1_THRLD
    {0x784, 0x0, 0, 0},  // S_POWER2_THRLD
    {0x794, 0x0, 0, 0},  // SET_INT_VALUE
    {0x798, 0x0, 0, 0},  // LAST_RESORT
    {0x80C, 0x80000, 0, 0},  // SPDIF_PORT_CNTL
    {0x818, 0x100009, 0, 0},  // I2S_TRANSMIT_CNTL
    {0x81C, 0x8, 0, 0},  // I2S_RECEIVE_CNTL
    {0x820, 0x0, 0, 0},  // SPDIF_TX_CNT_REG
    {0x824, 0x0, 0, 0},  // I2S_TX_CNT_REG
    {0x828, 0x0, 0, 0},  // SPDIF_TX_INT_CNT_REG
    {0x82C, 0x0, 0, 0},  // I2S_TX_INT_CNT_REG
    {0x850, 0x10000001, 0, 0},  // FREQ_TRACK_CNTL
};
static_assert(std::size(RESET_VALUES) == VIP_REGISTER_DEFAULT_COUNT);

constexpr std::array<VIP_REGISTER_DEFAULT, VIP_REGISTER_DEFAULT_COUNT> reset_table() {
    std::array<VIP_REGISTER_DEFAULT, VIP_REGISTER_DEFAULT_COUNT> t{};
    for (int i = 0; i < VIP_REGISTER_DEFAULT_COUNT; ++i) t[static_cast<size_t>(i)] = RESET_VALUES[i];
    return t;
}
}  // namespace

std::array<VIP_REGISTER_DEFAULT, VIP_REGISTER_DEFAULT_COUNT> vip_register_defaults = reset_table();

void reset_values_reset_state() { vip_register_defaults = reset_table(); }
