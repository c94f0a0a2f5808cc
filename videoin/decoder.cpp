// The video-decoder chip: detection, register access and bring-up.
#include "videoin/decoder.h"

#include <algorithm>
#include <cmath>

#include "debugger/console.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

using namespace qrl_decoder;

// The zero start state means device 0 and host mode. decoder_detect fills in vip_device;
// direct_mode has to be right before decoder_power_up and decoder_load_defaults, which branch on
// it.
DecoderDevice decoder_device = {};
// Register access in this file runs through these two pointers, so replacing them redirects the
// set-up, reset and PLL code alike. decoder_detect is the exception: it reads the ID with
// vip_read, because no device is chosen yet.
DECODER_REG_PATH decoder_reg_path = {vip_auto_read32, vip_auto_write32};

namespace {
// M fills the low bits, N starts at bit 11 and P 1 is bit 24: 28 + (224 << 11) + (1 << 24) =
// 0x0107001C. decoder_load_defaults falls back on it when it is passed 0.
constexpr u32 DEFAULT_DSP_PLL = 0x0107001C;  // M 28, N 224, P 1
// Bit of VIPH_TIMEOUT_STAT that decoder_detect writes before each probe and tests after it.
constexpr u32 STAT_TIMEOUT = 0x10;

struct RegValue {
    u16 offset;
    u32 value;
};

// The video decoder's defaults, in the order they are written; ADC_CNTL1
// depends on the chip's revision.
constexpr RegValue VIDEO_DEFAULTS[] = {
    {decoder_register_offset("ADC_CNTL0"), 0x2211131},
    {decoder_register_offset("ADC_CNTL1"), 0x6611115},
    {decoder_register_offset("ADC_CNTL2"), 0xA0050},
    {decoder_register_offset("ADC_CNTL3"), 0x0},
    {decoder_register_offset("STANDARD_SELECT"), 0x4000},
    {decoder_register_offset("DIGITAL_GAIN_CNTL0"), 0x10000000},
    {decoder_register_offset("DIGITAL_GAIN_CNTL1"), 0x1FFF},
    {decoder_register_offset("ANALOG_GAIN_CNTL"), 0x0},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL0"), 0xFF10018F},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL1"), 0x821A98},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL2"), 0x7FF},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL3"), 0x38D0575},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL4"), 0x9600C9},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL5"), 0x14D0115},
    {decoder_register_offset("LUMA_GAIN_CLAMP_CNTL6"), 0x6020C},
    {decoder_register_offset("UP_GAIN_SEGMENT3_0"), 0xC8C1B5A3},
    {decoder_register_offset("UP_GAIN_SEGMENT6_4"), 0xC0B4A1},
    {decoder_register_offset("DOWN_GAIN_SEGMENT4_1"), 0xAFA69783},
    {decoder_register_offset("DOWN_GAIN_SEGMENT7_5"), 0xA59682},
    {decoder_register_offset("PrPb_CLAMP_CNTL"), 0x7FF0164},
    {decoder_register_offset("COMB_CNTL0"), 0xFB291F},
    {decoder_register_offset("COMB_CNTL1"), 0x407F619},
    {decoder_register_offset("COMB_CNTL2"), 0x407EC14},
    {decoder_register_offset("COMB_CNTL3"), 0xE1E44},
    {decoder_register_offset("COMB_CNTL4"), 0x400008},
    {decoder_register_offset("COMB_LINE_LENGTH"), 0x718038A},
    {decoder_register_offset("HS_LINE_TOTAL"), 0x38E},
    {decoder_register_offset("HS_DTOINC"), 0x40000},
    {decoder_register_offset("HS_MINMAXWIDTH"), 0x5533},
    {decoder_register_offset("HS_WINDOW_LIMIT"), 0x1B70048},
    {decoder_register_offset("HS_WINDOW_OC_SPEED"), 0x1F},
    {decoder_register_offset("HS_LOOP_FLT_CNTL0"), 0x7E1F918F},
    {decoder_register_offset("HS_LOOP_FLT_CNTL1"), 0x81032322},
    {decoder_register_offset("PSEUDO_SYNC_DETECTION"), 0x30E2A0E},
    {decoder_register_offset("PSEUDO_SYNC_WINDOW"), 0x18000C},
    {decoder_register_offset("SG_BLACK_GATE"), 0xF2A},
    {decoder_register_offset("SG_SYNCTIP_GATE"), 0xF37A},
    {decoder_register_offset("SG_UVGATE_GATE"), 0xFF44},
    {decoder_register_offset("VBI_LOCKOUT"), 0x200206},
    {decoder_register_offset("HS_VERT_LOCKOUT"), 0xC0202},
    {decoder_register_offset("LP_BRIGHTNESS"), 0x80808FF2},
    {decoder_register_offset("LP_CONTRAST"), 0x6F90789},
    {decoder_register_offset("LP_SLICE_LIMIT_HI_LO"), 0x103FF},
    {decoder_register_offset("LP_SLICE_LIMIT"), 0x800115},
    {decoder_register_offset("VS_DETECTOR_CNTL"), 0x1D02AA},
    {decoder_register_offset("VS_BLANKING_CNTL"), 0xB0206},
    {decoder_register_offset("VS_FIELD_ID_CNTL"), 0x105},
    {decoder_register_offset("VS_COUNTER_CNTL0"), 0x3},
    {decoder_register_offset("VS_COUNTER_CNTL1"), 0x217},
    {decoder_register_offset("VS_PLL_CNTL0"), 0x320D1000},
    {decoder_register_offset("VS_PLL_CNTL1"), 0x5235},
    {decoder_register_offset("CP_GAIN_CNTL"), 0x11910236},
    {decoder_register_offset("CP_HUE_ADJ_CNTL"), 0x0},
    {decoder_register_offset("CP_COLOUR_KILL_CNTL"), 0x200010},
    {decoder_register_offset("CP_AGC_CNTL0"), 0x10C9},
    {decoder_register_offset("CP_AGC_CNTL1"), 0x10005FF},
    {decoder_register_offset("CP_AGC_CNTL2"), 0x51FF4028},
    {decoder_register_offset("CP_AGC_CNTL3"), 0xB7540543},
    {decoder_register_offset("CP_PLL_CNTL0"), 0x4000000},
    {decoder_register_offset("CP_PLL_CNTL1"), 0x1009277},
    {decoder_register_offset("CP_PLL_CNTL2"), 0x53FF40C8},
    {decoder_register_offset("CP_PLL_CNTL3"), 0x898763},
    {decoder_register_offset("CP_VERT_LOCKOUT"), 0x100202},
    {decoder_register_offset("H_ACTIVE_WINDOW"), 0x3630070},
    {decoder_register_offset("V_ACTIVE_WINDOW"), 0x2070027},
    {decoder_register_offset("H_VBI_WINDOW"), 0x3660064},
    {decoder_register_offset("V_VBI_WINDOW"), 0x21000D},
    {decoder_register_offset("VBI_CONTROL"), 0x1},
    {decoder_register_offset("SCALER_IN_WINDOW"), 0x210070},
    {decoder_register_offset("VBI_SCALER_IN_WINDOW"), 0x91},
    {decoder_register_offset("PWM_CNTL"), 0x0},
    {decoder_register_offset("FORCE_FAST_CNTL"), 0x51},
    {decoder_register_offset("ADC_CNTL4"), 0x18000},
    {decoder_register_offset("SCALER_OUT_WINDOW"), 0xF002D0},
    {decoder_register_offset("H_SCALER_CONTROL"), 0x10FC6},
    {decoder_register_offset("V_SCALER_CONTROL"), 0x98000},
    {decoder_register_offset("V_DEINTERLACE_CONTROL"), 0x0},
    {decoder_register_offset("VBI_SCALER_CONTROL"), 0x10FC6},
    {decoder_register_offset("DVS_PORT_CTRL"), 0x70700B5},
    {decoder_register_offset("VBI_SCALER_OUT_WINDOW"), 0x2FC},
};
// Takes the place of the table's ADC_CNTL1 value when the revision read from the chip is 0.
constexpr u32 REV0_ADC_SETTING = 0x11115;

// The audio decoder's defaults, in order.
constexpr RegValue AUDIO_DEFAULTS[] = {
    {decoder_register_offset("RESET_AUDIO_DECOD"), 0x0},
    {decoder_register_offset("BYPASS_AUDIO_DECOD"), 0x8010088},
    {decoder_register_offset("DTO_MIXER_1"), 0x1AF8B0},
    {decoder_register_offset("DTO_MIXER_2"), 0x0},
    {decoder_register_offset("DTO_1_MIXER_3"), 0x1F6FFC},
    {decoder_register_offset("DTO_2_MIXER_3"), 0x1EDFF8},
    {decoder_register_offset("ENABLE_REGISTERS"), 0x0},
    {decoder_register_offset("FIR_1_B0_0_1"), 0x2CFFF2},
    {decoder_register_offset("FIR_1_B0_2_3"), 0xFFB40024},
    {decoder_register_offset("FIR_1_B0_4_5"), 0x70FF9C},
    {decoder_register_offset("FIR_1_B0_6_7"), 0xFF8800DC},
    {decoder_register_offset("FIR_1_B0_8_9"), 0x3AFE5A},
    {decoder_register_offset("FIR_1_B0_A_B"), 0xA402E2},
    {decoder_register_offset("FIR_1_B0_C_D"), 0xFCB2FAFC},
    {decoder_register_offset("FIR_1_B0_E_F"), 0x1AA00B22},
    {decoder_register_offset("FIR_1_B1_0_1"), 0x2CFFF2},
    {decoder_register_offset("FIR_1_B1_2_3"), 0xFFB40024},
    {decoder_register_offset("FIR_1_B1_4_5"), 0x70FF9C},
    {decoder_register_offset("FIR_1_B1_6_7"), 0xFF8800DC},
    {decoder_register_offset("FIR_1_B1_8_9"), 0x3AFE5A},
    {decoder_register_offset("FIR_1_B1_A_B"), 0xA402E2},
    {decoder_register_offset("FIR_1_B1_C_D"), 0xFCB2FAFC},
    {decoder_register_offset("FIR_1_B1_E_F"), 0x1AA00B22},
    {decoder_register_offset("DQPSK_LPF"), 0x4000000},
    {decoder_register_offset("DQPSK_LPF1"), 0x0},
    {decoder_register_offset("DQPSK_RESAMPL"), 0x0},
    {decoder_register_offset("PILOT_CHANNEL_REGS"), 0xA},
    {decoder_register_offset("S_POWER1_THRLD"), 0x0},
    {decoder_register_offset("S_POWER2_THRLD"), 0x0},
    {decoder_register_offset("S_POWER"), 0x0},
    {decoder_register_offset("S_DEMOD_1_FERR"), 0x0},
    {decoder_register_offset("S_DEMOD_1_TERR"), 0x0},
    {decoder_register_offset("SET_INT_VALUE"), 0x0},
    {decoder_register_offset("LAST_RESORT"), 0x0},
};

// The stopwatch: counts of time-stamp ticks.
struct Stopwatch {
    // start and last are raw counter readings, since_start and lap are differences. Started at
    // 1000 with laps at 1500 and 1800, the watch ends with last 1800, since_start 800 and lap 300.
    u64 start, last, since_start, lap;
};
Stopwatch stopwatch = {};

// and_mask names the bits to keep, and or_mask is applied after it, so a bit in both ends up set.
// This is a separate read and write of the chip: a change made to the register between the two is
// lost.
void and_or(u32 offset, u32 and_mask, u32 or_mask) {
    decoder_write_reg(offset, (decoder_reg(offset) & and_mask) | or_mask);
}
void set_bits(u32 offset, u32 bits) { and_or(offset, 0xFFFFFFFF, bits); }
void clear_bits(u32 offset, u32 bits) { and_or(offset, ~bits, 0); }

// CPUID makes the processor finish the earlier instructions before the counter is read, so work
// being timed cannot slip past the reading. Its output is not used.
u64 read_tsc() {
    u32 id[4];
    plat_cpuid(0, id);  // serialises
    return plat_rdtsc();
}

// Host mode writes none of the default tables, only these four registers. The PLL value goes in
// before the control bits are set.
void load_host_mode_defaults(u32 dsp_pll) {
    decoder_write_reg(DSP_PLL_CNTL, dsp_pll);
    set_bits(PLL_CNTL0, 0x2000);
    decoder_write_reg(I2C_SLVCNTL, 0x249);
    set_bits(PLL_CNTL1, 0x30003);
}

// The revision matters for one entry only; the others are written as listed, in table order.
void write_video_defaults(u16 revision) {
    for (const RegValue& r : VIDEO_DEFAULTS)
        decoder_write_reg(r.offset, r.offset == ADC_CNTL1 && revision == 0 ? REV0_ADC_SETTING : r.value);
}

void write_audio_defaults() {
    for (const RegValue& r : AUDIO_DEFAULTS) decoder_write_reg(r.offset, r.value);
}

// Expects the PLL control bits as decoder_power_up leaves them in direct mode, cleared. The tables
// go first, then the PLLs and clock dividers, and last the two writes that host mode makes as
// well.
void load_direct_mode_defaults(u32 dsp_pll) {
    // Only the low 16 bits of the register count as the revision; the upper half may hold
    // anything.
    const u16 revision = static_cast<u16>(decoder_reg(VIP_REVISION_ID));
    write_video_defaults(revision);
    clear_bits(CLOCK_SEL_CNTL, 0x20);
    write_audio_defaults();
    // These are the PLL control bits that decoder_reset_block clears: bit 0 here for block 2, and
    // in PLL_CNTL1 bit 16 for block 1 and bit 0 for block 3.
    set_bits(PLL_CNTL0, 0x1);
    set_bits(PLL_CNTL1, 0x10001);
    decoder_write_reg(VIN_PLL_CNTL, 0x060D2021);
    decoder_write_reg(DSP_PLL_CNTL, dsp_pll);
    // Bits 15..12 become 8, the other bits stay.
    and_or(DSP_CLK_CONTROL, ~0xF000u, 8 << 12);
    // The mask keeps bits 31..28 and 23..22, the same ones that decoder_set_pll preserves for PLL
    // 1.
    and_or(AUD_PLL_CNTL, 0xF0C00000, 0x0C1A4042);
    // Bits 25..23 are cleared and bit 25 is set again, so the three-bit field reads 4.
    and_or(PLL_CNTL1, 0xFC7FFFFF, 0x02000000);
    set_bits(GPIO_CNTL, 0x5);
    // Bits 10..8 become 3.
    and_or(CLKOUT_GPIO_CNTL0, ~0x700u, 0x300);
    decoder_write_reg(AUD_CLK_DIVIDERS, 0x2104);
    set_bits(PLL_CNTL0, 0x2000);
    decoder_write_reg(I2C_SLVCNTL, 0x249);
}
}  // namespace

// Offsets are cut to 16 bits here and in the write below. value is written without a check, so it
// must point to storage.
void decoder_read_reg(u32 offset, u32* value) { *value = decoder_reg_path.read32(static_cast<u16>(offset)); }
void decoder_write_reg(u32 offset, u32 value) { decoder_reg_path.write32(static_cast<u16>(offset), value); }
u32 decoder_reg(u32 offset) {
    u32 v = 0;
    decoder_read_reg(offset, &v);
    return v;
}

// Tries devices 0 to 3 and stops at the first that answers with one of the two known IDs. It
// returns 1 and leaves that device in decoder_device, or returns 0 with vip_device 0xFF and the
// chip ID 0. chip_id may be null.
int decoder_detect(u16* chip_id) {
    if (chip_id) *chip_id = 0;
    decoder_device.vip_device = 0xFF;
    for (u8 device = 0; device < 4; ++device) {
        // The timeout bit is written before every probe so that the test after the read concerns
        // this device and not the one before.
        QRL_regw32(qrl_viph::VIPH_TIMEOUT_STAT, QRL_regr32(qrl_viph::VIPH_TIMEOUT_STAT) | STAT_TIMEOUT);
        u32 v = 0;
        vip_read(device, VIP_VENDOR_DEVICE_ID, &v, 4);
        // After a timeout the value read is not an answer, so it is dropped whatever it holds.
        if (QRL_regr32(qrl_viph::VIPH_TIMEOUT_STAT) & STAT_TIMEOUT) v = 0;
        if (v == zel_product::DECODER1_VIP_ID || v == zel_product::DECODER2_VIP_ID) {
            decoder_device.vip_device = device;
            // The device half of the ID is the upper 16 bits: 0x12345678 would give 0x1234.
            if (chip_id) *chip_id = static_cast<u16>(v >> 16);
            return 1;
        }
    }
    return 0;
}

// Clears the PLL control bits, waits, turns the clock selects on and only then lowers the
// MASTER_CNTL bits. The direct_mode flag decides whether PLL_CNTL1 takes part.
void decoder_power_up() {
    clear_bits(PLL_CNTL0, 0x3);
    delay_ms(15);
    if (decoder_device.direct_mode) {
        clear_bits(PLL_CNTL1, 0x30003);
        delay_ms(2);
    }
    // 0x1B joins the clock bits of the three blocks in decoder_reset_block: 0x10, 0x3 and 0x8.
    set_bits(CLOCK_SEL_CNTL, 0x1B);
    // Bits 7..3 go down in a first write and bit 2 in a second. The local copy carries the value
    // over, so the register is read once.
    u32 master = decoder_reg(MASTER_CNTL) & ~0xF8u;
    decoder_write_reg(MASTER_CNTL, master);
    master &= ~0x4u;
    decoder_write_reg(MASTER_CNTL, master);
    delay_ms(1);
}

// A dsp_pll of 0 asks for the built-in value; anything else is written to DSP_PLL_CNTL as it is,
// in both modes.
void decoder_load_defaults(u32 dsp_pll) {
    if (dsp_pll == 0) dsp_pll = DEFAULT_DSP_PLL;
    if (decoder_device.direct_mode)
        load_direct_mode_defaults(dsp_pll);
    else
        load_host_mode_defaults(dsp_pll);
}

// Blocks 1 to 3 follow one pattern: clock select off, MASTER_CNTL bits up, PLL control bit
// cleared, a wait, then clock on and MASTER_CNTL bits down. The PLL control bit is not set again
// here, so the caller has to restore it where it is needed. Other numbers do nothing.
void decoder_reset_block(u8 block) {
    switch (block) {
        case 0:
            // A mask of 0 keeps nothing, so all clock selects go off and MASTER_CNTL becomes
            // exactly 0xFC. decoder_power_up then lowers those bits in its two steps.
            and_or(CLOCK_SEL_CNTL, 0, 0);
            and_or(MASTER_CNTL, 0, 0xFC);
            decoder_power_up();
            break;
        case 1:
            clear_bits(CLOCK_SEL_CNTL, 0x10);
            set_bits(MASTER_CNTL, 0x40);
            clear_bits(PLL_CNTL1, 0x10000);
            delay_ms(2);
            set_bits(CLOCK_SEL_CNTL, 0x10);
            clear_bits(MASTER_CNTL, 0x40);
            delay_ms(1);
            break;
        case 2:
            clear_bits(CLOCK_SEL_CNTL, 0x3);
            set_bits(MASTER_CNTL, 0x10);
            clear_bits(PLL_CNTL0, 0x1);
            delay_ms(15);
            set_bits(CLOCK_SEL_CNTL, 0x3);
            clear_bits(MASTER_CNTL, 0x10);
            delay_ms(1);
            break;
        case 3:
            clear_bits(CLOCK_SEL_CNTL, 0x8);
            set_bits(MASTER_CNTL, 0xAC);
            clear_bits(PLL_CNTL1, 0x1);
            delay_ms(15);
            set_bits(CLOCK_SEL_CNTL, 0x8);
            // The 0xAC raised above comes down in two writes, 0xA8 and then 0x4, so bit 2 is the
            // last to fall, as in decoder_power_up.
            clear_bits(MASTER_CNTL, 0xA8);
            clear_bits(MASTER_CNTL, 0x4);
            delay_ms(1);
            break;
        default:
            break;
    }
}

// The PLL numbers match the blocks of decoder_reset_block and use the same clock and MASTER_CNTL
// bits. The value is changed while the block's clock is off and its MASTER_CNTL bits are up. There
// is no wait afterwards, and an unknown number writes nothing.
void decoder_set_pll(u32 value, u8 pll) {
    switch (pll) {
        case 1:
            set_bits(MASTER_CNTL, 0x40);
            clear_bits(CLOCK_SEL_CNTL, 0x10);
            // value is ORed in without a mask, so it must stay within 0x0F3FFFFF or it will set
            // bits meant to be kept. The other two PLLs have their whole register replaced.
            decoder_write_reg(AUD_PLL_CNTL, (decoder_reg(AUD_PLL_CNTL) & 0xF0C00000) | value);
            set_bits(CLOCK_SEL_CNTL, 0x10);
            clear_bits(MASTER_CNTL, 0x40);
            break;
        case 2:
            set_bits(MASTER_CNTL, 0x10);
            clear_bits(CLOCK_SEL_CNTL, 0x3);
            decoder_write_reg(DSP_PLL_CNTL, value);
            set_bits(CLOCK_SEL_CNTL, 0x3);
            clear_bits(MASTER_CNTL, 0x10);
            break;
        case 3:
            set_bits(MASTER_CNTL, 0xAC);
            clear_bits(CLOCK_SEL_CNTL, 0x8);
            decoder_write_reg(VIN_PLL_CNTL, value);
            set_bits(CLOCK_SEL_CNTL, 0x8);
            clear_bits(MASTER_CNTL, 0xAC);
            break;
        default:
            break;
    }
}

// The search over P, M and N.  A triple within 0.01 MHz is taken as the
// search goes (the last of equal errors wins); when none comes that close
// the nearest triple that meets the reference and VCO limits is the result,
// and 0 when none meets them.  Only values that fit their register fields
// are tried (P up to 15, M and N up to 2047): a P of 16 or an N of 2048
// would spill into the next field and leave its own reading 0.
u32 decoder_calc_pll(double reference, float target_f) {
    // The frequency is reference * N / M / P, where reference * N / M is the VCO and has to lie
    // between 120 and 350 MHz. That bounds P to about 120 / target up to 350 / target.
    const double target = target_f;
    dbgPrintf("Calculating ...\n");
    // A target so low that even the largest P cannot reach it tries no P
    // (and converts no quotient beyond 32 bits).
    const double p_low = 120.0 / target;
    // For a target of 10 MHz P runs from 12 to 15, for 216 MHz it is 1 alone. A target below 8
    // makes p_min 16, past p_max, so the loop is empty and the result 0.
    const u32 p_min = p_low < 1 ? 1 : p_low > PLL_P_MAX ? PLL_P_MAX + 1 : static_cast<u32>(p_low);
    // The quotient is compared before it is converted, so a tiny target cannot overflow the cast.
    // A target above 350 gives 0 here and again an empty loop.
    const u32 p_max = std::min(350.0 / target > 15 ? 16 : static_cast<u32>(350.0 / target), PLL_P_MAX);
    // reference / M must exceed 0.2, which caps M: a reference of 27 allows no more than 135.
    const u32 m_max = std::min(static_cast<u32>(reference / 0.2), PLL_M_MAX);
    // best_error starts as the tolerance and shrinks with each hit. Since P is tried from 1 up,
    // best_p 0 means that no triple came within it; near_error -1 means that none has met the
    // limits yet.
    double best_error = 0.01, best_freq = 0;
    u32 best_m = 0, best_n = 0, best_p = 0;
    double near_error = -1, near_freq = 0;
    u32 near_m = 0, near_n = 0, near_p = 0;
    for (u32 p = p_min; p <= p_max; ++p)
        for (u32 m = m_max; m >= 1; --m)
            for (u32 n = 1; n <= PLL_N_MAX; ++n) {
                const double f = reference * n / m / p;
                const double error = std::fabs(f - target);
                const double ref_div = reference / m, vco = reference * n / m;
                // The limits are exclusive. With a reference of 27, M 27 gives exactly 1.0 and is
                // refused, so 28 is the smallest M used.
                if (!(ref_div > 0.2 && ref_div < 1.0 && vco > 120 && vco < 350)) continue;
                // M counts down, so for one P the smallest M wins among equal errors. Reference 27
                // and target 216 match exactly whenever N is 8 * M; the last such pair is M 28, N
                // 224, which with P 1 is DEFAULT_DSP_PLL.
                if (error <= best_error) {
                    best_error = error;
                    best_freq = f;
                    best_m = m, best_n = n, best_p = p;
                }
                if (near_error < 0 || error <= near_error) {
                    near_error = error;
                    near_freq = f;
                    near_m = m, near_n = n, near_p = p;
                }
            }
    if (best_p == 0) {
        if (near_error < 0) return 0;
        best_freq = near_freq;
        best_m = near_m, best_n = near_n, best_p = near_p;
    }
    const u32 value = pll_value(best_m, best_n, best_p);
    // This is the VCO frequency before the division by P; the next line prints the frequency after
    // it.
    dbgPrintf("PLL output freq is %.10f MHz\n", reference * best_n / best_m);
    dbgPrintf("Target Freq is %.10f MHz, M = %d, N = %d, P = %d\n", best_freq, static_cast<int>(best_m),
              static_cast<int>(best_n), static_cast<int>(best_p));
    dbgPrintf("Register Value (hex): %x\n", value);
    return value;
}

// A busy wait. The clock has to pass end, not just reach it, so that a call late in a tick still
// waits the full time: 2 ms from a reading of 100 ends at 103. Even 0 waits for the next tick.
void delay_ms(u32 ms) {
    const u32 end = plat_clock_ms() + ms;
    while (plat_clock_ms() <= end) {
    }
}

// last starts equal to start, so the first lap is measured from here.
void tsc_timer_start() {
    stopwatch.start = read_tsc();
    stopwatch.last = stopwatch.start;
}

// One reading serves both differences and becomes the start of the next lap, so no ticks are lost
// between laps.
void tsc_timer_lap() {
    const u64 now = read_tsc();
    stopwatch.since_start = now - stopwatch.start;
    stopwatch.lap = now - stopwatch.last;
    stopwatch.last = now;
}

// Returns the lap stored by tsc_timer_lap, split into 32-bit halves, and does not read the counter
// itself.
void tsc_timer_read(u32* high, u32* low) {
    *high = static_cast<u32>(stopwatch.lap >> 32);
    *low = static_cast<u32>(stopwatch.lap);
}

// Restores this file's variables only and writes nothing to the chip. Detection has to run again,
// as vip_device returns to 0 whatever device was found.
void decoder_reset_state() {
    decoder_device = {};
    decoder_reg_path = {vip_auto_read32, vip_auto_write32};
    stopwatch = {};
}
