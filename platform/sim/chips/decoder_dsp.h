// The second-generation decoder's DSP as the host sees it through the
// mailbox: the program it runs from its P memory (the firmware loader of
// our fixture firmware, or the firmware's command model) takes a host
// command when the host raises the command interrupt and answers it a
// moment later (decoder_dsp.cpp).
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

class Clock;
class ShuttleBus;

// What the board's description gives the DSP.
struct DspSettings {
    bool running = false;       // dsp_firmware = running
    // Forces whether a TV signal arrives (the lock status); unset, the
    // signal source decides.
    std::optional<bool> tv_signal;
    u8 audio_signals = 0;       // the detected audio signal set
    bool never_answers = false;  // fault dsp_no_answer
    std::map<u8, u32> answers;   // fault dsp_answer: status by command id, or DspAnswer::NEVER
    u32 crc_failures = 0;        // fault dsp_crc_fail: CRC checks that fail whatever the data
    bool loader_dead = false;    // fault dsp_loader_dead: the loader never starts
    std::set<u32> failing_instr_tests;  // fault dsp_instr_fail: tests whose program reports a failure
};

class DecoderDsp {
  public:
    // The loader reaches the DSP's memories through the shuttle bus's.
    DecoderDsp(Clock* clock, ShuttleBus* bus, DspSettings settings);
    // The host raised the command interrupt with these scratch words.
    void host_command(u32 word, u32 argument);
    // The answer word once its delay has passed; nothing before that, or
    // when no answer comes.
    std::optional<u32> take_answer();
    // The firmware runs with its command model (the board key, the loader's
    // start command, or a test).
    void start() { running_ = true; }
    // A DSP block reset, or the hold of TC_DOWNLOAD, stops whatever runs; a
    // pending answer never comes, and the activated shuttle transfers, the
    // SPDIF port and the settings of the set commands (the video standard
    // among them) are forgotten.
    void stop();
    // TC_DOWNLOAD's hold is released: the program in P memory starts when
    // it begins with a signature the DSP knows (the loader's, or an
    // instruction test's), else nothing runs.
    void boot();
    // An instruction test's verdict for FB_SCRATCH0 (0xBBBB passed, 0xDDDD
    // failed) once the program has run: INSTR_TEST_NS after its start.
    std::optional<u32> take_instr_verdict();
    bool running() const { return running_; }
    // The firmware runs with a video standard selected (dsp_set_video_standard):
    // only then does the decoder lock to a signal and pass its fields on.
    bool decoding() const { return running_ && video_standard() != 0; }
    // Whether the decoder locks to a TV signal at its selected input: the
    // forced answer (tv_signal), else while it is decoding and the source
    // (the TV loop) has a signal there.
    void set_signal_source(std::function<bool()> source) { signal_source_ = std::move(source); }
    bool signal() const;
    bool loader_running() const { return loader_; }
    // The activated shuttle transfers, 1 << t each.
    u8 transfers() const { return transfers_; }
    // The firmware's SPDIF port: on after dsp_configure_spdif_port with 1,
    // off after it with 0 and whenever the DSP stops.
    bool spdif_on() const { return spdif_on_; }

    struct Command {
        u32 word, argument;
    };
    std::vector<Command> commands;  // every command taken, for tests

  private:
    u32 answer(u32 word);
    std::optional<u32> loader_answer(u32 word, u32 argument);
    u32 query(u8 id, u32 select) const;
    u8 video_standard() const;
    // A signal at the selected input, set standard or not (the standard
    // detection's view).
    bool signal_at_input() const;
    Clock* clock_;
    ShuttleBus* bus_;
    DspSettings settings_;
    bool running_;
    bool loader_ = false;
    bool download_complete_ = false;
    u32 crc_failures_left_;
    bool pending_ = false;
    u64 due_ns_ = 0;
    u32 answer_ = 0;
    std::map<u8, u32> values_;  // a set command's argument bits, by its get's id
    u8 transfers_ = 0;          // activated shuttle transfers, 1 << t each
    std::function<bool()> signal_source_;
    bool spdif_on_ = false;
    std::optional<u32> instr_verdict_;
    u64 instr_due_ns_ = 0;
};

}  // namespace sim
