// The second-generation decoder: its register file, the block resets, the
// host FIFOs and the DSP's mailbox (decoder2.h).
#include "platform/sim/chips/decoder2.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/regmap.h"
#include "platform/sim/sim_register_rows.h"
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
constexpr u32 SPDIF_ENABLE = 1u << 0, SPDIF_UNDERFLOW = 1u << 7;
constexpr u32 UNSTABLE_BIT = 1u << 0;
// The host's own I2S transmitter (I2S_TRANSMIT_CNTL): enabled with its clocks.
constexpr u32 I2S_TRANSMIT_ON = 0xC0000001;
// Shuttle-bus spaces (address bits 31..27) of the direct SPDIF path.
constexpr u32 SPACE_MASK = 0xF8000000, SPACE_FIFO_A = 0x20000000, SPACE_MEMORY_A = 0x10000000,
              SPACE_SPDIF_OUT = 0x50000000;
}  // namespace

const std::vector<std::pair<u32, u32>>& Decoder2::power_on_values() {
    static const std::vector<std::pair<u32, u32>> rows = [] {
        std::vector<std::pair<u32, u32>> values;
        for (const RegRow& row : register_rows())
            if (row.space == RegSpace::Decoder2)
                for (u32 i = 0; i < row.count; ++i) values.emplace_back(row.offset + i * row.stride, row.reset);
        return values;
    }();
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
    const u32 pulse = get(regs_, decoder_reg::HS_PULSE_WIDTH, 4) & ~capture_reg::HS_LOCKED;
    put(regs_, decoder_reg::HS_PULSE_WIDTH, 4, pulse | lock);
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

bool Decoder2::spdif_enabled() const { return (get(regs_, decoder_reg::SPDIF_PORT_CNTL, 4) & SPDIF_ENABLE) || dsp_.spdif_on(); }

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
    const bool transmitter_on = (get(regs_, decoder_reg::I2S_TRANSMIT_CNTL, 4) & I2S_TRANSMIT_ON) == I2S_TRANSMIT_ON;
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
