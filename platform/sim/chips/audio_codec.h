// The board's stereo audio codec on the I2C engine's bus, and the audio
// paths between the decoders' I2S ports and the codec (audio_codec.cpp).
#pragma once
#include <deque>
#include <vector>

#include "platform/sim/adapter/i2c.h"

namespace sim {

struct BlockContext;

// The codec at 0x30 (reads from 0x31): 16-bit registers 0x00-0x04,
// 0x10-0x14 and 0x20-0x23 that keep every bit written.  A write is the
// register byte, then the high and the low byte; a read writes the register
// byte and reads the high and the low byte.  A register it does not have
// refuses its byte.
//
// Its analog output is wired to its analog input: what it plays comes back
// at three quarters of its level, LOOP_DELAY samples later (silence before
// the first), unless the fault codec_loop_open unplugged the loop.  Its
// digital path hands the decoder's own audio straight back.
class AudioCodec : public I2cDevice {
  public:
    static constexpr u8 ADDRESS = 0x30;
    static constexpr size_t LOOP_DELAY = 64;
    static constexpr size_t LOOP_MAX = 0x400000;  // samples on the way; older ones are lost

    explicit AudioCodec(bool loop_open);
    void start(bool read) override;
    bool write(u8 v) override;
    u8 read() override;
    static bool has(u8 r);
    u16 reg(u8 r) const { return regs_[r]; }
    // Fault codec_stuck: the mask's bits of the register keep 0 or 1.
    void stick(u8 reg, u16 mask, bool one);

    // Stereo words (left channel in the low half) through the analog loop.
    void play(u32 word);
    u32 record();

  private:
    struct Stuck {
        u8 reg;
        u16 mask, value;
    };
    u16 regs_[0x24] = {};
    std::vector<Stuck> stuck_;
    u8 pointer_ = 0;
    int position_ = 0;
    bool high_next_ = true;
    bool loop_open_;
    std::deque<u32> loop_;
};

// A decoder's I2S port as the codec sees it.  The second-generation decoder
// plays what the bus master pushes into FIFO B while shuttle transfer 5 is
// active and records into FIFO C, as the bus master pops it, while transfer
// 4 is active; while transfer 1 is active its audio decoder's tone pair
// (300 Hz left, 3000 Hz right, amplitude TONE_AMPLITUDE) holds the output
// instead and comes back through the codec's digital path.  The first-generation
// decoder does the same by its transmit and receive enables, with the two
// bytes of every 16-bit sample exchanged on its host side.  Without a codec,
// or with nothing to record, recording gives silence.
class AudioI2sPort {
  public:
    enum class Source { Silence, Played, Tone };
    static constexpr double TONE_AMPLITUDE = 2048.0;

    void attach(AudioCodec* codec) { codec_ = codec; }
    // Plays the bytes' stereo words.
    void play(const u8* bytes, u32 count, bool swapped);
    // Fills the bytes with what comes back from the source.
    void record(Source source, u8* bytes, u32 count, bool swapped);

  private:
    u32 tone_word();
    AudioCodec* codec_ = nullptr;
    u64 tone_sample_ = 0;
};

// Puts the codec on the board's I2C bus (unless an `i2c_device` line took
// its address) and attaches the decoders in the board's VIP slots to it.
void install_audio_codec(const BlockContext& block, I2cState& state);

}  // namespace sim
