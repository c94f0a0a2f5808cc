// The DSP's command model.  A host command is the command word (id in bits
// 7-0, arguments above) and, for the long commands, an argument word.  The
// answer comes ANSWER_NS after the interrupt: status in bits 7-0, the
// information in bits 31-8.
//
// - Ping (id 9) answers DSP_OK; with 2 in bits 15-8, like dsp_reset with
//   mask 2, it also clears the activated shuttle transfers.  dsp_reset with
//   mask 4 forgets every setting as well.
// - A set command keeps its argument bits, and its get answers them in the
//   same bits of the information; the audio standard's answer carries the
//   detected audio signal set (audio_signals) in bits 23-16.
// - Activated shuttle transfers gather; the configuration query answers the
//   OR of 1 << t in bits 15-8.
// - The lock status answers H 2 in bits 15-8 and V 15 in bits 23-16 with a
//   TV signal at the selected input once a video standard is set (as the
//   TV loop delivers it, or as tv_signal forces it), 0 and 0 without; the
//   line count, the active window, the scaler and the VBI queries answer
//   values of the current video standard's line system; the standard
//   detection answers the preferred standard, or the current one, while a
//   signal reaches the input (no standard needs to be set for that).
// - dsp_configure_spdif_port (0x29) switches the firmware's SPDIF port on
//   (argument 1) or off (0).
// - Every other command of the host-command table answers DSP_OK; an
//   unknown id answers DSP_UNKNOWN_COMMAND.
//
// The loader of our fixture firmware (segment 1, started from P memory by
// TC_DOWNLOAD) answers only four commands, each answer with the command's
// bits 15..8 in its bits 15..8; the ping and everything else get no answer:
// - 0xC1, the CRC check: the CRC-32 of the command's bits 31..16 bytes at
//   the start of data memory A against the argument, DSP_OK on a match and
//   DSP_CRC_ERROR otherwise;
// - 0xC2, the code transfer: copies those bytes of data memory A to the
//   argument's word address in P memory (DSP_INVALID_PARAMETER when they
//   do not fit);
// - 0xA5C1: the download is complete;
// - 0x152 (low-power state Normal): once the download is complete, the
//   firmware runs with the command model above (DSP_UNSUCCESS before).
//
// Faults: dsp_no_answer (nothing answers), dsp_answer (one id answers a
// status of its own, or never), dsp_crc_fail (that many CRC checks fail),
// dsp_loader_dead (the loader never starts), dsp_instr_fail (that
// instruction test's program reports a failure).
//
// An instruction test's program (DSP_INSTR_TEST_SIGNATURE first, its number
// second) writes its verdict to FB_SCRATCH0 INSTR_TEST_NS after its start:
// 0xBBBB, or 0xDDDD when the fault names its test.
#include "platform/sim/chips/decoder_dsp.h"

#include <algorithm>

#include "platform/sim/pc/clock.h"
#include "platform/sim/desc/desc.h"
#include "platform/sim/chips/dsp_firmware.h"
#include "platform/sim/chips/shuttle.h"

namespace sim {

namespace {
constexpr u64 ANSWER_NS = 20000;
constexpr u64 INSTR_TEST_NS = 2000000;
constexpr u32 INSTR_PASSED = 0xBBBB, INSTR_FAILED = 0xDDDD;
constexpr u32 OK = 0x21;
constexpr u32 INVALID_PARAMETER = 0x22;
constexpr u32 UNKNOWN_COMMAND = 0x24;
constexpr u32 UNSUCCESS = 0x25;
constexpr u32 CRC_ERROR = 0x29;

// The loader's commands.
constexpr u32 CHECK_CRC = 0xC1, CODE_TRANSFER = 0xC2;
constexpr u32 DOWNLOAD_COMPLETE = 0xA5C1, RUN_FIRMWARE = 0x152;

// Command ids.
constexpr u8 PING = 0x09;
constexpr u8 RESET = 0x08;
constexpr u8 AUDIO_DETECTION = 0x10;
constexpr u8 GET_AUDIO_STANDARD = 0x12;
constexpr u8 ACTIVATE_TRANSFER = 0x1A;
constexpr u8 DEACTIVATE_TRANSFER = 0x1B;
constexpr u8 GET_TRANSFERS = 0x1C;
constexpr u8 CONFIGURE_SPDIF = 0x29;
constexpr u8 GET_VIDEO_STANDARD = 0x35;
constexpr u8 VIDEO_STANDARD_DETECTION = 0x36;
constexpr u8 GET_VIDEO_ACTIVE = 0x39;
constexpr u8 GET_VIDEO_SCALER = 0x3A;
constexpr u8 GET_VBI_ACTIVE = 0x3B;
constexpr u8 GET_VBI_SCALER = 0x3C;
constexpr u8 GET_LOCK_STATUS = 0x4D;
constexpr u8 GET_LINE_NUMBER = 0x4E;
constexpr u8 RESET_TRANSFERS = 2;  // reset mask bits
constexpr u8 RESET_DSP = 4;

// Set commands and the gets that answer what they keep.
struct SetGet {
    u8 set, get;
};
constexpr SetGet SET_GET[] = {
    {0x11, 0x12}, {0x13, 0x14}, {0x16, 0x17}, {0x18, 0x19}, {0x34, 0x35}, {0x37, 0x38}, {0x41, 0x42}, {0x43, 0x44},
    {0x45, 0x46}, {0x47, 0x48}, {0x49, 0x4A}, {0x4B, 0x4C}, {0x50, 0x51}, {0x52, 0x53}, {0x54, 0x55}, {0x56, 0x57},
};
// The ids of the host-command table.
bool known(u8 id) {
    return id == RESET || (id >= 0x10 && id <= 0x1C) || id == 0x28 || id == 0x29 || (id >= 0x34 && id <= 0x3C) ||
           (id >= 0x41 && id <= 0x57) || (id >= 0xC1 && id <= 0xC6);
}

// A standard's line system: lines, the active and VBI line windows and the
// active line in nanoseconds; the scaler puts out 720 pixels and a field's
// active lines.
struct LineSystem {
    u32 lines;
    u32 active_first, active_last;
    u32 vbi_first, vbi_last;
    u32 h_start_ns, h_end_ns;
};
constexpr LineSystem LINES_525 = {525, 22, 263, 10, 21, 9400, 62100};
constexpr LineSystem LINES_625 = {625, 23, 310, 7, 22, 10500, 62500};
constexpr LineSystem LINES_750 = {750, 26, 745, 7, 25, 2400, 15900};
constexpr LineSystem LINES_1125 = {1125, 21, 560, 7, 20, 2600, 28500};
constexpr u32 SCALER_WIDTH = 720;

// Standards 1 NTSC-M to 27 1080i; 0 (none set) counts as NTSC-M.
const LineSystem& line_system(u8 standard) {
    switch (standard) {
        case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
            return LINES_625;
        case 25:
        case 27: return LINES_1125;
        case 26: return LINES_750;
        default: return LINES_525;
    }
}
}  // namespace

DecoderDsp::DecoderDsp(Clock* clock, ShuttleBus* bus, DspSettings settings)
    : clock_(clock),
      bus_(bus),
      settings_(std::move(settings)),
      running_(settings_.running),
      crc_failures_left_(settings_.crc_failures) {}

bool DecoderDsp::signal_at_input() const {
    if (settings_.tv_signal) return *settings_.tv_signal;
    return signal_source_ && signal_source_();
}

bool DecoderDsp::signal() const {
    if (settings_.tv_signal) return *settings_.tv_signal;
    return decoding() && signal_at_input();
}

void DecoderDsp::stop() {
    running_ = false;
    loader_ = false;
    pending_ = false;
    spdif_on_ = false;
    transfers_ = 0;
    values_.clear();
    instr_verdict_.reset();
}

void DecoderDsp::boot() {
    const std::vector<u8>& p = bus_->memory(ShuttleBus::P);
    auto word = [&p](size_t at) { return u32(p[at]) | u32(p[at + 1]) << 8 | u32(p[at + 2]) << 16 | u32(p[at + 3]) << 24; };
    const u32 first = word(0);
    if (first == DSP_INSTR_TEST_SIGNATURE) {
        instr_verdict_ = settings_.failing_instr_tests.count(word(4)) ? INSTR_FAILED : INSTR_PASSED;
        instr_due_ns_ = clock_->now_ns() + INSTR_TEST_NS;
        return;
    }
    if (first != DSP_LOADER_SIGNATURE || settings_.loader_dead) return;
    loader_ = true;
    download_complete_ = false;
}

std::optional<u32> DecoderDsp::loader_answer(u32 word, u32 argument) {
    const u32 echo = word & 0xFF00, bytes = word >> 16;
    std::vector<u8>& a = bus_->memory(ShuttleBus::A);
    std::vector<u8>& p = bus_->memory(ShuttleBus::P);
    if ((word & 0xFFFF) == DOWNLOAD_COMPLETE) {
        download_complete_ = true;
        return echo | OK;
    }
    if ((word & 0xFFFF) == RUN_FIRMWARE) {
        if (!download_complete_) return echo | UNSUCCESS;
        loader_ = false;
        running_ = true;
        return echo | OK;
    }
    switch (word & 0xFF) {
        case CHECK_CRC: {
            if (crc_failures_left_ > 0) {
                --crc_failures_left_;
                return echo | CRC_ERROR;
            }
            const bool fits = bytes <= a.size();
            return echo | (fits && crc32_ieee(a.data(), bytes) == argument ? OK : CRC_ERROR);
        }
        case CODE_TRANSFER: {
            const u64 at = u64(argument) * 4;
            if (bytes > a.size() || at + bytes > p.size()) return echo | INVALID_PARAMETER;
            std::copy_n(a.begin(), bytes, p.begin() + static_cast<std::ptrdiff_t>(at));
            return echo | OK;
        }
        default: return std::nullopt;
    }
}

void DecoderDsp::host_command(u32 word, u32 argument) {
    if (!running_ && !loader_) return;
    commands.push_back({word, argument});
    const u8 id = static_cast<u8>(word);
    u32 a = 0;
    if (loader_) {
        const std::optional<u32> l = loader_answer(word, argument);
        if (!l) return;
        a = *l;
    } else {
        a = answer(word);
    }
    if (auto f = settings_.answers.find(id); f != settings_.answers.end()) {
        if (f->second == DspAnswer::NEVER) return;
        a = f->second;
    }
    if (settings_.never_answers) return;
    answer_ = a;
    due_ns_ = clock_->now_ns() + ANSWER_NS;
    pending_ = true;
}

std::optional<u32> DecoderDsp::take_instr_verdict() {
    if (!instr_verdict_ || clock_->now_ns() < instr_due_ns_) return std::nullopt;
    const u32 v = *instr_verdict_;
    instr_verdict_.reset();
    return v;
}

std::optional<u32> DecoderDsp::take_answer() {
    if (!pending_ || clock_->now_ns() < due_ns_) return std::nullopt;
    pending_ = false;
    return answer_;
}

u8 DecoderDsp::video_standard() const {
    auto v = values_.find(GET_VIDEO_STANDARD);
    return v == values_.end() ? 0 : static_cast<u8>(v->second >> 8);
}

u32 DecoderDsp::query(u8 id, u32 select) const {
    const LineSystem& s = line_system(video_standard());
    switch (select) {
        case 0: return id == GET_VIDEO_SCALER || id == GET_VBI_SCALER ? SCALER_WIDTH : 0;
        case 2: return s.h_start_ns;
        case 3: return s.h_end_ns;
        case 4:
            if (id == GET_VIDEO_SCALER) return s.active_last - s.active_first + 1;
            return id == GET_VBI_SCALER ? s.vbi_last - s.vbi_first + 1 : 0;
        case 5: return id == GET_VIDEO_ACTIVE || id == GET_VIDEO_SCALER ? s.active_first : s.vbi_first;
        case 6: return id == GET_VIDEO_ACTIVE || id == GET_VIDEO_SCALER ? s.active_last : s.vbi_last;
        default: return 0;
    }
}

u32 DecoderDsp::answer(u32 word) {
    const u8 id = static_cast<u8>(word);
    const u32 args = word & 0xFFFFFF00, p = (word >> 8) & 0xFF;
    for (const SetGet& sg : SET_GET) {
        if (id == sg.set) {
            values_[sg.get] = args;
            return OK;
        }
        if (id == sg.get) {
            const u32 kept = values_.count(id) ? values_[id] : 0;
            return kept | OK | (id == GET_AUDIO_STANDARD ? u32(settings_.audio_signals) << 16 : 0);
        }
    }
    switch (id) {
        case PING:
            if (p == RESET_TRANSFERS) transfers_ = 0;
            return OK;
        case RESET:
            if (p & (RESET_TRANSFERS | RESET_DSP)) transfers_ = 0;
            if (p & RESET_DSP) values_.clear();
            return OK;
        case AUDIO_DETECTION:
            values_[GET_AUDIO_STANDARD] = p << 8;
            return OK | p << 8 | u32(settings_.audio_signals) << 16;
        case ACTIVATE_TRANSFER: transfers_ = static_cast<u8>(transfers_ | 1u << (p & 7)); return OK;
        case DEACTIVATE_TRANSFER: transfers_ = static_cast<u8>(transfers_ & ~(1u << (p & 7))); return OK;
        case GET_TRANSFERS: return OK | u32(transfers_) << 8;
        case CONFIGURE_SPDIF: spdif_on_ = (p & 1) != 0; return OK;
        case VIDEO_STANDARD_DETECTION: {
            const u32 detected = !signal_at_input() ? 0 : p != 0 ? p : video_standard();
            return OK | detected << 8;
        }
        case GET_LOCK_STATUS: return signal() ? OK | 2u << 8 | 15u << 16 : OK;
        case GET_LINE_NUMBER: return OK | line_system(video_standard()).lines << 8;
        case GET_VIDEO_ACTIVE:
        case GET_VIDEO_SCALER:
        case GET_VBI_ACTIVE:
        case GET_VBI_SCALER: return OK | query(id, p) << 8;
        default: return known(id) ? OK : UNKNOWN_COMMAND;
    }
}

}  // namespace sim
