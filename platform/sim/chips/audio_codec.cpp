// The board's audio codec and the decoders' I2S ports (audio_codec.h).
//
// Faults: codec_loop_open (the analog loop from the codec's output to its
// input is unplugged), codec_stuck (bits of a register that keep 0 or 1).
#include "platform/sim/chips/audio_codec.h"

#include <cmath>
#include <numbers>


namespace sim {

namespace {
constexpr double SAMPLE_RATE = 32000.0;
constexpr double TONE_LEFT_HZ = 300.0, TONE_RIGHT_HZ = 3000.0;
// The loop's level: three quarters.
constexpr int LOOP_GAIN_NUM = 3, LOOP_GAIN_DEN = 4;

u32 get_word(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }
void put_word(u8* at, u32 w) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(w >> (8 * i));
}
// The two bytes of each 16-bit half exchanged.
u32 swap_halves(u32 w) { return (w & 0x00FF00FFu) << 8 | (w & 0xFF00FF00u) >> 8; }

// The int product cannot overflow 16 bits before the division, which truncates toward zero: -5
// gives -15 / 4 = -3.
u16 scaled(u16 sample) {
    const int v = static_cast<i16>(sample) * LOOP_GAIN_NUM / LOOP_GAIN_DEN;
    return static_cast<u16>(static_cast<i16>(v));
}
// The phase comes from the sample's index rather than a running sum, so rounding errors do not
// pile up from sample to sample.
u16 tone_sample(double hz, u64 n) {
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / SAMPLE_RATE;
    return static_cast<u16>(static_cast<i16>(std::trunc(AudioI2sPort::TONE_AMPLITUDE * std::sin(phase))));
}
}  // namespace

// The queue starts with LOOP_DELAY silent words, so the first word played comes out behind them.
AudioCodec::AudioCodec(bool loop_open) : loop_open_(loop_open), loop_(LOOP_DELAY, 0u) {}

// The highest register accepted is 0x23, which keeps pointer_ inside the 0x24 entries of regs_.
bool AudioCodec::has(u8 r) { return r <= 0x04 || (r >= 0x10 && r <= 0x14) || (r >= 0x20 && r <= 0x23); }

// Position -1 makes write() refuse bytes during a read. pointer_ is left alone, so a read returns
// the register chosen by the write before it.
void AudioCodec::start(bool read) {
    position_ = read ? -1 : 0;
    high_next_ = true;
}

bool AudioCodec::write(u8 v) {
    if (position_ < 0) return false;
    if (position_ == 0) {
        // A refused byte leaves position_ at 0 and pointer_ unchanged.
        if (!has(v)) return false;
        pointer_ = v;
    } else if (position_ == 1) {
        regs_[pointer_] = static_cast<u16>((regs_[pointer_] & 0x00FF) | v << 8);
    } else if (position_ == 2) {
        regs_[pointer_] = static_cast<u16>((regs_[pointer_] & 0xFF00) | v);
    } else {
        return false;
    }
    // Stuck bits are forced again after each data byte: with mask 0x0001 stuck at 1, writing
    // 0x1234 leaves 0x1235.
    if (position_ > 0) {
        for (const Stuck& st : stuck_)
            if (st.reg == pointer_) regs_[pointer_] = static_cast<u16>((regs_[pointer_] & ~st.mask) | (st.mask & st.value));
    }
    ++position_;
    return true;
}

void AudioCodec::stick(u8 reg, u16 mask, bool one) {
    stuck_.push_back({reg, mask, static_cast<u16>(one ? 0xFFFF : 0)});
    // Applied at once, so that a read before any write already shows the stuck bits.
    if (reg < sizeof regs_ / sizeof regs_[0]) regs_[reg] = static_cast<u16>((regs_[reg] & ~mask) | (one ? mask : 0));
}

u8 AudioCodec::read() {
    const u16 v = regs_[pointer_];
    const bool high = high_next_;
    // The register does not advance; a longer read repeats its high and low bytes.
    high_next_ = !high_next_;
    return static_cast<u8>(high ? v >> 8 : v);
}

void AudioCodec::play(u32 word) {
    if (loop_open_) return;
    if (loop_.size() >= LOOP_MAX) loop_.pop_front();
    // Each half is scaled as its own signed sample, so neither channel carries into the other.
    loop_.push_back(u32(scaled(static_cast<u16>(word))) | u32(scaled(static_cast<u16>(word >> 16))) << 16);
}

u32 AudioCodec::record() {
    if (loop_.empty()) return 0;
    const u32 w = loop_.front();
    loop_.pop_front();
    return w;
}

void AudioI2sPort::play(const u8* bytes, u32 count, bool swapped) {
    if (codec_ == nullptr) return;
    // One to three bytes left over at the end are not played.
    for (u32 at = 0; at + 4 <= count; at += 4) {
        const u32 w = get_word(bytes + at);
        codec_->play(swapped ? swap_halves(w) : w);
    }
}

u32 AudioI2sPort::tone_word() {
    // The count runs on across calls, so a tone recorded in several buffers stays continuous.
    const u64 n = tone_sample_++;
    return u32(tone_sample(TONE_LEFT_HZ, n)) | u32(tone_sample(TONE_RIGHT_HZ, n)) << 16;
}

void AudioI2sPort::record(Source source, u8* bytes, u32 count, bool swapped) {
    for (u32 at = 0; at < count; at += 4) {
        u32 w = 0;
        if (codec_ != nullptr && source == Source::Played) w = codec_->record();
        if (codec_ != nullptr && source == Source::Tone) w = tone_word();
        if (swapped) w = swap_halves(w);
        if (at + 4 <= count) {
            put_word(bytes + at, w);
        } else {
            // A short tail still uses up a whole word: with count 6, the second word gives its two
            // low bytes and the rest is dropped.
            for (u32 i = at; i < count; ++i) bytes[i] = static_cast<u8>(w >> (8 * (i - at)));
        }
    }
}

}  // namespace sim
