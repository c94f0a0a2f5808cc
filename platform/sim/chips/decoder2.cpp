// The second-generation decoder: its register file, the block resets, the
// host FIFOs and the DSP's mailbox (decoder2.h).
#include "platform/sim/chips/decoder2.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/regmap.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
u32 get(const std::vector<u8>& bytes, u32 off, int width) {
    u32 v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<u32>(bytes[(off + i) % bytes.size()]) << (8 * i);
    return v;
}
void put(std::vector<u8>& bytes, u32 off, int width, u32 v) {
    for (int i = 0; i < width; ++i) bytes[(off + i) % bytes.size()] = static_cast<u8>(v >> (8 * i));
}

// The three blocks behind MASTER_CNTL's resets.
struct Block {
    u32 reset_bit;
    u32 first, last;
};
constexpr Block BLOCKS[] = {
    {decoder_reg::DSP_ASYNC_RST, decoder_reg::DSP_FIRST, decoder_reg::DSP_LAST},
    {decoder_reg::VIN_ASYNC_RST, decoder_reg::VIN_FIRST, decoder_reg::VIN_LAST},
    {decoder_reg::AUD_ASYNC_RST, decoder_reg::AUD_FIRST, decoder_reg::AUD_LAST},
    {decoder_reg::AUD_ASYNC_RST, decoder_reg::AUD_CLK_DIVIDERS, decoder_reg::AUD_CLK_DIVIDERS},
};

// Shuttle transfers of the audio paths: the audio decoder to I2S, I2S into
// FIFO C, FIFO B to I2S.
constexpr u8 DECODER_AUDIO_TRANSFER = 1u << 1, I2S_IN_TRANSFER = 1u << 4, I2S_OUT_TRANSFER = 1u << 5;
// The firmware's transfer from the VIP (FIFO A) to the SPDIF output.
constexpr u8 SPDIF_TRANSFER = 1u << 3;
constexpr u32 SPDIF_PORT_CNTL = 0x80C, SPDIF_ENABLE = 1u << 0, SPDIF_UNDERFLOW = 1u << 7;
constexpr u32 UNSTABLE_BIT = 1u << 0;
// The host's own I2S transmitter: enabled with its clocks.
constexpr u32 I2S_TRANSMIT_CNTL = 0x818, I2S_TRANSMIT_ON = 0xC0000001;
// Shuttle-bus spaces (address bits 31..27) of the direct SPDIF path.
constexpr u32 SPACE_MASK = 0xF8000000, SPACE_FIFO_A = 0x20000000, SPACE_MEMORY_A = 0x10000000,
              SPACE_SPDIF_OUT = 0x50000000;
}  // namespace

const std::vector<std::pair<u32, u32>>& Decoder2::power_on_values() {
    static const std::vector<std::pair<u32, u32>> rows = {
    {0x000, zel_product::DECODER2_VIP_ID},  // VIP_VENDOR_DEVICE_ID
    {0x004, zel_product::VENDOR_ID},  // VIP_SUB_VENDOR_DEVICE_ID
    {0x008, 0x0},  // VIP_COMMAND_STATUS
    {0x00C, 0x1},  // VIP_REVISION_ID
    {0x010, 0x0},  // HW_DEBUG
    {0x014, 0x0},  // CHIP_DEBUG_CNTL
    {0x018, 0x0},  // FB_INT_SET
    {0x01C, 0x249},  // I2C_SLVCNTL
    {0x02C, 0x500200},  // INT_CNTL
    {0x034, 0x200005},  // GPIO_CNTL
    {0x038, 0x1010300},  // CLKOUT_GPIO_CNTL0
    {0x03C, 0x7},  // HOSTINTF_PORT_CNTL
    {0x040, 0x0},  // MASTER_CNTL
    {0x054, 0xFFFCF},  // MEMORY_RM_CNTL
    {0x0BC, 0x107001C},  // DSP_PLL_CNTL
    {0x0C0, 0x8000},  // DSP_CLK_CONTROL
    {0x0C8, 0x2A40},  // PLL_CNTL0
    {0x0CC, 0x0},  // PLL_TEST_CNTL
    {0x0D0, 0x3B},  // CLOCK_SEL_CNTL
    {0x0D4, 0x60D2021},  // VIN_PLL_CNTL
    {0x0DC, 0x8},  // ADC_CLK_CNTL
    {0x0E0, 0xC1A4042},  // AUD_PLL_CNTL
    {0x0E4, 0x15000000},  // AUD_PLL_FINE_CNTL
    {0x0E8, 0x1104},  // AUD_CLK_DIVIDERS
    {0x0EC, 0x0},  // AUD_DTO_INCREMENTS
    {0x0F4, 0x70707},  // CLKOUT_GPIO_CNTL1
    {0x0FC, 0xA400BC0},  // PLL_CNTL1
    {0x300, 0x90000000},  // TC_SOURCE
    {0x304, 0x10000000},  // TC_DESTINATION
    {0x308, 0xE01D8FC4},  // TC_COMMAND
    {0x30C, 0x3C3C0000},  // TC_STATUS
    {0x310, 0x0},  // TC_DOWNLOAD
    {0x314, 0x0},  // FB_INT
    {0x318, 0x0},  // FB_SCRATCH0
    {0x31C, 0x0},  // FB_SCRATCH1
    {0x320, 0x0},  // FB_SCRATCH2
    {0x324, 0x0},  // FB_SCRATCH3
    {0x328, 0x0},  // DEBUG_CTRL
    {0x32C, 0x0},  // TC_DEBUG_DATA
    {0x400, 0x2211131},  // ADC_CNTL0
    {0x404, 0x6611115},  // ADC_CNTL1
    {0x408, 0xA0050},  // ADC_CNTL2
    {0x40C, 0x0},  // ADC_CNTL3
    {0x410, 0x18000},  // ADC_CNTL4
    {0x414, 0x4000},  // STANDARD_SELECT
    {0x418, 0x10000000},  // DIGITAL_GAIN_CNTL0
    {0x41C, 0x1FFF},  // DIGITAL_GAIN_CNTL1
    {0x420, 0x0},  // ANALOG_GAIN_CNTL
    {0x424, 0xFF10018F},  // LUMA_GAIN_CLAMP_CNTL0
    {0x428, 0x821A98},  // LUMA_GAIN_CLAMP_CNTL1
    {0x42C, 0x7FF},  // LUMA_GAIN_CLAMP_CNTL2
    {0x434, 0x9600C9},  // LUMA_GAIN_CLAMP_CNTL4
    {0x438, 0x14D0115},  // LUMA_GAIN_CLAMP_CNTL5
    {0x43C, 0x6020C},  // LUMA_GAIN_CLAMP_CNTL6
    {0x440, 0xC8C1B5A3},  // UP_GAIN_SEGMENT3_0
    {0x444, 0xC0B4A1},  // UP_GAIN_SEGMENT6_4
    {0x448, 0xAFA69783},  // DOWN_GAIN_SEGMENT4_1
    {0x44C, 0xA59682},  // DOWN_GAIN_SEGMENT7_5
    {0x450, 0x7FF0164},  // PrPb_CLAMP_CNTL
    {0x454, 0xFB291F},  // COMB_CNTL0
    {0x458, 0x407F619},  // COMB_CNTL1
    {0x45C, 0x407EC14},  // COMB_CNTL2
    {0x460, 0xE1E44},  // COMB_CNTL3
    {0x464, 0x400008},  // COMB_CNTL4
    {0x468, 0x718038A},  // COMB_LINE_LENGTH
    {0x480, 0x38E},  // HS_LINE_TOTAL
    {0x484, 0x40000},  // HS_DTOINC
    {0x488, 0x5533},  // HS_MINMAXWIDTH
    {0x48C, 0x1B70048},  // HS_WINDOW_LIMIT
    {0x490, 0x1F},  // HS_WINDOW_OC_SPEED
    {0x494, 0x7E1F918F},  // HS_LOOP_FLT_CNTL0
    {0x498, 0x81032322},  // HS_LOOP_FLT_CNTL1
    {0x4AC, 0x30E2A0E},  // PSEUDO_SYNC_DETECTION
    {0x4B0, 0x18000C},  // PSEUDO_SYNC_WINDOW
    {0x4C0, 0xF2A},  // SG_BLACK_GATE
    {0x4C4, 0xF37A},  // SG_SYNCTIP_GATE
    {0x4C8, 0xFF44},  // SG_UVGATE_GATE
    {0x4CC, 0x200206},  // VBI_LOCKOUT
    {0x4D0, 0xC0202},  // HS_VERT_LOCKOUT
    {0x508, 0x80808FF2},  // LP_BRIGHTNESS
    {0x50C, 0x6F90789},  // LP_CONTRAST
    {0x510, 0x103FF},  // LP_SLICE_LIMIT_HI_LO
    {0x514, 0x800115},  // LP_SLICE_LIMIT
    {0x540, 0x1D02AA},  // VS_DETECTOR_CNTL
    {0x544, 0xB0206},  // VS_BLANKING_CNTL
    {0x548, 0x105},  // VS_FIELD_ID_CNTL
    {0x54C, 0x3},  // VS_COUNTER_CNTL0
    {0x550, 0x217},  // VS_COUNTER_CNTL1
    {0x560, 0x320D1000},  // VS_PLL_CNTL0
    {0x564, 0x5235},  // VS_PLL_CNTL1
    {0x580, 0x0},  // CP_GAIN_CNTL
    {0x584, 0x51FF4028},  // CP_HUE_ADJ_CNTL
    {0x588, 0x200010},  // CP_COLOUR_KILL_CNTL
    {0x58C, 0x4272},  // CP_AGC_CNTL0
    {0x590, 0x4BD0},  // CP_AGC_CNTL1
    {0x594, 0x5043},  // CP_AGC_CNTL2
    {0x598, 0x4000},  // CP_AGC_CNTL3
    {0x5A8, 0x0},  // CP_PLL_CNTL0
    {0x5AC, 0x0},  // CP_PLL_CNTL1
    {0x5B0, 0x0},  // CP_PLL_CNTL2
    {0x5B4, 0x898763},  // CP_PLL_CNTL3
    {0x5D0, 0x100202},  // CP_VERT_LOCKOUT
    {0x5D4, 0x3630070},  // H_ACTIVE_WINDOW
    {0x5D8, 0x2070027},  // V_ACTIVE_WINDOW
    {0x5DC, 0x3660064},  // H_VBI_WINDOW
    {0x5E0, 0x21000D},  // V_VBI_WINDOW
    {0x5E4, 0x1},  // VBI_CONTROL
    {0x5E8, 0x0},  // PWM_CNTL
    {0x5EC, 0x451},  // FORCE_FAST_CNTL
    {0x600, 0x10FC6},  // H_SCALER_CONTROL
    {0x604, 0x98000},  // V_SCALER_CONTROL
    {0x608, 0x0},  // V_DEINTERLACE_CONTROL
    {0x60C, 0x10FC6},  // VBI_SCALER_CONTROL
    {0x610, 0x70700B5},  // DVS_PORT_CTRL
    {0x618, 0x210070},  // SCALER_IN_WINDOW
    {0x61C, 0xF002D0},  // SCALER_OUT_WINDOW
    {0x620, 0x91},  // VBI_SCALER_IN_WINDOW
    {0x624, 0x2FC},  // VBI_SCALER_OUT_WINDOW
    {0x700, 0x0},  // RESET_AUDIO_DECOD
    {0x704, 0x8010088},  // BYPASS_AUDIO_DECOD
    {0x708, 0x1AF8B0},  // DTO_MIXER_1
    {0x70C, 0x0},  // DTO_MIXER_2
    {0x710, 0x1F6FFC},  // DTO_1_MIXER_3
    {0x714, 0x1EDFF8},  // DTO_2_MIXER_3
    {0x71C, 0x0},  // ENABLE_REGISTERS
    {0x720, 0x2CFFF2},  // FIR_1_B0_0_1
    {0x724, 0xFFB40024},  // FIR_1_B0_2_3
    {0x728, 0x70FF9C},  // FIR_1_B0_4_5
    {0x72C, 0xFF8800DC},  // FIR_1_B0_6_7
    {0x730, 0x3AFE5A},  // FIR_1_B0_8_9
    {0x734, 0xA402E2},  // FIR_1_B0_A_B
    {0x738, 0xFCB2FAFC},  // FIR_1_B0_C_D
    {0x73C, 0x1AA00B22},  // FIR_1_B0_E_F
    {0x740, 0x2CFFF2},  // FIR_1_B1_0_1
    {0x744, 0xFFB40024},  // FIR_1_B1_2_3
    {0x748, 0x70FF9C},  // FIR_1_B1_4_5
    {0x74C, 0xFF8800DC},  // FIR_1_B1_6_7
    {0x750, 0x3AFE5A},  // FIR_1_B1_8_9
    {0x754, 0xA402E2},  // FIR_1_B1_A_B
    {0x758, 0xFCB2FAFC},  // FIR_1_B1_C_D
    {0x75C, 0x1AA00B22},  // FIR_1_B1_E_F
    {0x760, 0x4000000},  // DQPSK_LPF
    {0x764, 0x0},  // DQPSK_LPF1
    {0x768, 0x0},  // DQPSK_RESAMPL
    {0x76C, 0xA},  // PILOT_CHANNEL_REGS
    {0x780, 0x0},  // S_POWER1_THRLD
    {0x784, 0x0},  // S_POWER2_THRLD
    {0x794, 0x0},  // SET_INT_VALUE
    {0x798, 0x0},  // LAST_RESORT
    {0x80C, 0x80000},  // SPDIF_PORT_CNTL
    {0x818, 0x100009},  // I2S_TRANSMIT_CNTL
    {0x81C, 0x8},  // I2S_RECEIVE_CNTL
    {0x820, 0x0},  // SPDIF_TX_CNT_REG
    {0x824, 0x0},  // I2S_TX_CNT_REG
    {0x828, 0x0},  // SPDIF_TX_INT_CNT_REG
    {0x82C, 0x0},  // I2S_TX_INT_CNT_REG
    {0x850, 0x10000001},  // FREQ_TRACK_CNTL
    };
    return rows;
}

Decoder2::Decoder2(u16 revision, Clock* clock, DspSettings dsp, bool shuttle_stuck)
    : power_on_(decoder_reg::SPACE, 0), shuttle_(fifos_, shuttle_stuck), dsp_(clock, &shuttle_, std::move(dsp)) {
    for (const auto& [off, v] : power_on_values()) put(power_on_, off, 4, v);
    put(power_on_, decoder_reg::VIP_REVISION_ID, 4, revision);
    regs_ = power_on_;
}

void Decoder2::set_faults(Decoder2Faults faults) {
    faults_ = std::move(faults);
    for (const auto& [off, v] : faults_.power_on) {
        put(power_on_, off, 4, v);
        put(regs_, off, 4, v);
    }
}

u32 Decoder2::read(u32 off, int width) {
    using namespace decoder_reg;
    deliver_answer();
    put(regs_, TC_STATUS, 4, peek(TC_STATUS));
    const u32 lock = dsp_.signal() ? capture_reg::HS_LOCKED : 0;
    const u32 pulse = get(regs_, capture_reg::HS_PULSE_WIDTH, 4) & ~capture_reg::HS_LOCKED;
    put(regs_, capture_reg::HS_PULSE_WIDTH, 4, pulse | lock);
    if (faults_.spdif_underflow) put(regs_, SPDIF_PORT_CNTL, 4, get(regs_, SPDIF_PORT_CNTL, 4) | SPDIF_UNDERFLOW);
    const u32 dword = (off % SPACE) & ~3u;
    if (faults_.unstable.count(dword) && reads_[dword]++ % 2 == 1) {
        const u32 v = get(regs_, dword, 4);
        put(regs_, dword, 4, v ^ UNSTABLE_BIT);
        const u32 r = get(regs_, off, width);
        put(regs_, dword, 4, v);
        return r;
    }
    return get(regs_, off, width);
}

bool Decoder2::spdif_enabled() const { return (get(regs_, SPDIF_PORT_CNTL, 4) & SPDIF_ENABLE) || dsp_.spdif_on(); }

bool Decoder2::spdif_route() const {
    return spdif_enabled() && ((route_in_ && route_out_) || (dsp_.spdif_on() && (dsp_.transfers() & SPDIF_TRANSFER)));
}

// A port enabled afresh has sent nothing yet.
void Decoder2::spdif_update() {
    const bool enabled = spdif_enabled();
    if (enabled && !spdif_was_enabled_) spdif_sent_ = false;
    spdif_was_enabled_ = enabled;
}

// TC_COMMAND starts a transfer or resets its channel; TC_DOWNLOAD holds the
// DSP and, released, starts its program.
void Decoder2::shuttle_write(u32 dword_off) {
    using namespace decoder_reg;
    if (dword_off == TC_COMMAND) {
        const u32 from = get(regs_, TC_SOURCE, 4), to = get(regs_, TC_DESTINATION, 4);
        if ((from & SPACE_MASK) == SPACE_FIFO_A && (to & SPACE_MASK) == SPACE_MEMORY_A) route_in_ = true;
        if ((from & SPACE_MASK) == SPACE_MEMORY_A && (to & SPACE_MASK) == SPACE_SPDIF_OUT) route_out_ = true;
        shuttle_.command(from, to, get(regs_, TC_COMMAND, 4));
    }
    if (dword_off != TC_DOWNLOAD) return;
    if (get(regs_, TC_DOWNLOAD, 4) & TC_RESET_MODE) {
        dsp_.stop();
        dsp_held_ = true;
    } else if (dsp_held_) {
        dsp_held_ = false;
        dsp_.boot();
    }
}

void Decoder2::firmware_started() {
    using namespace decoder_reg;
    put(regs_, CLOCK_SEL_CNTL, 4, get(regs_, CLOCK_SEL_CNTL, 4) | VIN_CLOCK_SELECT);
    put(regs_, PLL_CNTL1, 4, get(regs_, PLL_CNTL1, 4) & ~PLL_RESETS_AND_SLEEPS);
}

void Decoder2::deliver_answer() {
    if (const std::optional<u32> v = dsp_.take_instr_verdict()) put(regs_, decoder_reg::FB_SCRATCH0, 4, *v);
    if (const std::optional<u32> a = dsp_.take_answer()) {
        put(regs_, decoder_reg::FB_SCRATCH0, 4, *a);
        put(regs_, decoder_reg::INT_CNTL, 4, get(regs_, decoder_reg::INT_CNTL, 4) | decoder_reg::FB_INT0);
    }
}
// TC_STATUS shows the shuttle bus's busy channels.
u32 Decoder2::peek(u32 off) const {
    using namespace decoder_reg;
    const u32 v = get(regs_, off & ~3u, 4);
    return (off & ~3u) == TC_STATUS ? (v & ~TC_CHAN_BUSY) | shuttle_.busy() : v;
}
void Decoder2::poke(u32 off, u32 v) { put(regs_, off & ~3u, 4, v); }

bool Decoder2::held(u32 dword_off) const {
    const u32 master = get(regs_, decoder_reg::MASTER_CNTL, 4);
    for (const Block& b : BLOCKS)
        if ((master & b.reset_bit) && dword_off >= b.first && dword_off <= b.last) return true;
    return false;
}

void Decoder2::restore(u32 reset_bit) {
    for (const Block& b : BLOCKS)
        if (b.reset_bit == reset_bit)
            std::memcpy(&regs_[b.first], &power_on_[b.first], b.last + 4 - b.first);
}

void Decoder2::write(u32 off, int width, u32 v) {
    using namespace decoder_reg;
    off %= SPACE;
    deliver_answer();
    if (held(off & ~3u)) return;
    const u32 before = get(regs_, MASTER_CNTL, 4), int_before = get(regs_, INT_CNTL, 4);
    put(regs_, off, width, v);
    auto writes_byte = [off, width](u32 at) { return off <= at && at < off + static_cast<u32>(width); };
    // FB_INT0 is cleared by a 1 and kept by a 0.
    if (writes_byte(INT_CNTL + 3)) {
        const u32 now = get(regs_, INT_CNTL, 4);
        const u32 kept = now & FB_INT0 ? 0 : int_before & FB_INT0;
        put(regs_, INT_CNTL, 4, (now & ~FB_INT0) | kept);
    }
    if (writes_byte(FB_INT) && (get(regs_, FB_INT, 4) & INT_7)) {
        const bool was_running = dsp_.running();
        dsp_.host_command(get(regs_, FB_SCRATCH0, 4), get(regs_, FB_SCRATCH1, 4));
        if (!was_running && dsp_.running()) firmware_started();
    }
    if (writes_byte(TC_COMMAND + 3) || (off & ~3u) == TC_DOWNLOAD) shuttle_write(off & ~3u);
    const u32 raised = get(regs_, MASTER_CNTL, 4) & ~before;
    for (u32 bit : {DSP_ASYNC_RST, VIN_ASYNC_RST, AUD_ASYNC_RST})
        if (raised & bit) restore(bit);
    if (raised & DSP_ASYNC_RST) {
        dsp_.stop();
        shuttle_.reset();
        dsp_held_ = false;
        route_in_ = route_out_ = false;
    }
    spdif_update();
}

// Ports 4, 5 and 7 feed FIFOs A, B and D; port 4 the SPDIF output while a
// route to it is set up; port 5 the I2S output while transfer 5 runs or the
// host enabled the I2S transmitter (its words are lost while transfer 1
// holds the output).
void Decoder2::fifo_push(u32 port, const u8* bytes, u32 count) {
    if (port == 4 && spdif_route()) {
        spdif_sent_ = spdif_sent_ || count > 0;
        return;
    }
    const bool transmitter_on = (get(regs_, I2S_TRANSMIT_CNTL, 4) & I2S_TRANSMIT_ON) == I2S_TRANSMIT_ON;
    if (port == 5 && ((dsp_.transfers() & I2S_OUT_TRANSFER) || transmitter_on)) {
        // The host's transmitter takes samples with their two bytes exchanged.
        const bool swapped = !(dsp_.transfers() & I2S_OUT_TRANSFER);
        if (!(dsp_.transfers() & DECODER_AUDIO_TRANSFER)) i2s_.play(bytes, count, swapped);
        return;
    }
    int f = port == 4 ? FIFO_A : port == 5 ? FIFO_B : port == 7 ? FIFO_D : -1;
    if (f < 0) {
        fifo_dropped_ += count;
        return;
    }
    std::deque<u8>& q = fifos_[static_cast<size_t>(f)];
    const size_t room = FIFO_DEPTH - q.size();
    const size_t taken = std::min<size_t>(room, count);
    q.insert(q.end(), bytes, bytes + taken);
    fifo_dropped_ += count - taken;
    if (f == FIFO_D) shuttle_.fifo_d_filled();
}

// Port 6 reads FIFO C; any other port the FIFO that FIFO_RW_MODE selects.
void Decoder2::fifo_pop(u32 port, u8* bytes, u32 count) {
    static constexpr Fifo BY_MODE[] = {FIFO_E, FIFO_A, FIFO_B, FIFO_D};
    const u32 mode = (peek(decoder_reg::HOSTINTF_PORT_CNTL) >> decoder_reg::FIFO_RW_MODE_SHIFT) & 3;
    std::deque<u8>& q = fifos_[port == 6 ? FIFO_C : BY_MODE[mode]];
    if (port == 6 && q.empty() && (dsp_.transfers() & I2S_IN_TRANSFER)) {
        const u8 t = dsp_.transfers();
        using S = AudioI2sPort::Source;
        const S source = t & DECODER_AUDIO_TRANSFER ? S::Tone : t & I2S_OUT_TRANSFER ? S::Played : S::Silence;
        return i2s_.record(source, bytes, count, false);
    }
    const size_t taken = std::min<size_t>(q.size(), count);
    std::copy_n(q.begin(), taken, bytes);
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(taken));
    std::memset(bytes + taken, 0, count - taken);
}

}  // namespace sim
