// The second-generation decoder's DSP as the host sees it through the
// mailbox: a command model that takes a host command when the host raises
// the command interrupt and answers it a moment later, while its firmware
// runs (decoder_dsp.cpp).
#pragma once
#include <map>
#include <optional>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

class Clock;

// What the board's description gives the DSP.
struct DspSettings {
    bool running = false;       // dsp_firmware = running
    bool tv_signal = true;      // the lock status
    u8 audio_signals = 0;       // the detected audio signal set
    bool never_answers = false;  // fault dsp_no_answer
    std::map<u8, u32> answers;   // fault dsp_answer: status by command id, or DspAnswer::NEVER
};

class DecoderDsp {
  public:
    DecoderDsp(Clock* clock, DspSettings settings);
    // The host raised the command interrupt with these scratch words.
    void host_command(u32 word, u32 argument);
    // The answer word once its delay has passed; nothing before that, or
    // when no answer comes.
    std::optional<u32> take_answer();
    // The firmware runs with its command model (until the firmware loader
    // is built, the board key and this hook start it).
    void start() { running_ = true; }
    // A DSP block reset stops the firmware; a pending answer never comes.
    void stop();
    bool running() const { return running_; }

    struct Command {
        u32 word, argument;
    };
    std::vector<Command> commands;  // every command taken, for tests

  private:
    u32 answer(u32 word);
    u32 query(u8 id, u32 select) const;
    u8 video_standard() const;
    Clock* clock_;
    DspSettings settings_;
    bool running_;
    bool pending_ = false;
    u64 due_ns_ = 0;
    u32 answer_ = 0;
    std::map<u8, u32> values_;  // a set command's argument bits, by its get's id
    u8 transfers_ = 0;          // activated shuttle transfers, 1 << t each
};

}  // namespace sim
