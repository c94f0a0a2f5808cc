// The PLL, tuner and mixer dialogs of the decoder debugger.  A question is
// asked again until its answer is acceptable; the end of the command stream
// (or an aborted line in the graphics console) ends the dialog at once with
// nothing written, so a script that stops inside a dialog cannot make it ask
// for ever.
#include "debugger/pll_dialogs.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "debugger/console.h"
#include "debugger/decoder_debugger.h"
#include "decoder_regs/register_names.h"
#include "qrl/clock.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"
#include "videoin/video_standard.h"

namespace {
constexpr const char* WHICH_PLL = "To which PLL ? 1/2/3 (Audio/DSP/Video): ";
constexpr u8 VIDEO_PLL = 3;

struct PllFields {
    u32 m, n, p;
};
PllFields pll_fields(u32 value) {
    return {value & PLL_M_MAX, value >> PLL_N_SHIFT & PLL_N_MAX, value >> PLL_P_SHIFT & PLL_P_MAX};
}

// The questions of one dialog and their answers.
class Dialog {
  public:
    // Prints the prompt and reads one answer; false at the end of input,
    // which ends the dialog.
    bool ask(const char* prompt) {
        dbgPrintf("%s", prompt);
        return read();
    }
    // Reads one more answer without a prompt.
    bool read() {
        if (decoder_read_answer(answer_, sizeof answer_)) return true;
        decoder_no_input();
        return false;
    }
    // The answer's first character, as a digit from `low` to `high`; 0
    // when it is none of them.
    int digit(int low, int high) const {
        const int d = answer_[0] - '0';
        return d >= low && d <= high ? d : 0;
    }
    char first() const { return static_cast<char>(std::tolower(static_cast<unsigned char>(answer_[0]))); }
    bool real(double* value) const { return std::sscanf(answer_, "%lf", value) == 1; }
    bool integer(long* value) const {
        char* end = nullptr;
        *value = std::strtol(answer_, &end, 10);
        return end != answer_;
    }
    const char* text() const { return answer_; }

    // Asks until the answer begins with a digit from low to high; 0 when
    // the input ended.
    int choice(const char* prompt, int low, int high) {
        for (;;) {
            if (!ask(prompt)) return 0;
            if (const int d = digit(low, high)) return d;
        }
    }
    // Prints the prompt once and reads until the answer begins with a
    // digit from low to high.
    int choice_after(const char* prompt, int low, int high) {
        dbgPrintf("%s", prompt);
        for (;;) {
            if (!read()) return 0;
            if (const int d = digit(low, high)) return d;
        }
    }

  private:
    char answer_[DBG_LINE_SIZE] = {};
};

// The reference clocks offered by setfreq, in MHz.
constexpr double REFERENCE_CLOCKS[] = {27.0, 29.498928, 14.31818, 28.63636};

// The graphics adapter's crystal in Hz.
double reference_hz() { return QRL_xtal_freq(); }

// A PLL's output in MHz in single precision; 0 while M or P is left open.
float pll_mhz(u32 value) {
    const PllFields f = pll_fields(value);
    if (f.m == 0 || f.p == 0) return 0.0f;
    return static_cast<float>(f.n) * static_cast<float>(reference_hz()) /
           (static_cast<float>(f.m) * static_cast<float>(f.p)) / 1000000.0f;
}

struct Mixer {
    u32 offset;
    u32 factor;
};
constexpr Mixer MIXERS[] = {
    {decoder_register_offset("DTO_MIXER_1"), 2},
    {decoder_register_offset("DTO_MIXER_2"), 16},
    {decoder_register_offset("DTO_1_MIXER_3"), 64},
    {decoder_register_offset("DTO_2_MIXER_3"), 64},
};

struct TunerStandard {
    u8 tuner_type;
    u32 (*video_setup)();
    u32 video_pll;
};
constexpr TunerStandard TUNER_STANDARDS[] = {
    {6, decoder_setup_ntsc, pll_value(66, 840, 6)},    {19, decoder_setup_pal, pll_value(108, 1135, 4)},
    {20, decoder_setup_pal, pll_value(108, 1135, 4)},  {21, decoder_setup_secam, pll_value(108, 1135, 4)},
    {22, decoder_setup_secam, pll_value(108, 1135, 4)}, {23, decoder_setup_secam, pll_value(108, 1135, 4)},
};

constexpr int TUNER_BYTES = 5;

// Up to five hexadecimal bytes, separated by blanks; a byte not given, or
// not a hexadecimal number up to ff, reads 0 and so do the ones after it.
void tuner_bytes(const char* text, u8 (&bytes)[TUNER_BYTES]) {
    const char* at = text;
    for (u8& b : bytes) {
        char* end = nullptr;
        while (*at == ' ' || *at == '\t') ++at;
        const unsigned long v = std::isxdigit(static_cast<unsigned char>(*at)) ? std::strtoul(at, &end, 16) : 0;
        const bool byte = end != nullptr && end != at && v <= 0xFF &&
                          (*end == 0 || std::isspace(static_cast<unsigned char>(*end)));
        if (!byte) return;
        b = static_cast<u8>(v);
        at = end;
    }
}
}  // namespace

void cmdSetFreq() {
    Dialog d;
    dbgPrintf("Calculate MNP and PLL setting\n");
    const int clock = d.choice("Ref. clock: 1/2/3/4 (1=27.00, 2=29.49, 3=14.31, 4=28.63): ", 1, 4);
    if (clock == 0) return;
    const double reference = REFERENCE_CLOCKS[clock - 1];
    dbgPrintf("Crystal Freq is %f MHz\n", reference);
    // The search divides by the target: only a positive frequency that a
    // float holds is one.
    double target = 0;
    for (;;) {
        if (!d.ask("Freq(MHz) required = ")) return;
        if (d.real(&target) && target > 0 && std::isfinite(static_cast<float>(target))) break;
    }
    const u32 value = decoder_calc_pll(reference, static_cast<float>(target));
    dbgPrintf("Program PLL new setting ? (y/n): ");
    for (;;) {
        if (!d.read()) return;
        if (d.first() == 'y' || d.first() == 'n') break;
    }
    if (d.first() == 'n') {
        dbgPrintf("done\n");
        return;
    }
    if (const int pll = d.choice_after(WHICH_PLL, 1, 3)) decoder_set_pll(value, static_cast<u8>(pll));
}

void cmdSetMnp() {
    Dialog d;
    dbgPrintf("Enter M, N, P value in base 10\n");
    long mnp[3] = {};
    const char* prompts[] = {"M = ", "N = ", "P = "};
    for (int i = 0; i < 3; ++i)
        for (;;) {
            if (!d.ask(prompts[i])) return;
            if (d.integer(&mnp[i])) break;
        }
    const u32 value = pll_value(static_cast<u32>(mnp[0]), static_cast<u32>(mnp[1]), static_cast<u32>(mnp[2]));
    dbgPrintf("Register Value (hex): %x\n", value);
    if (const int pll = d.choice_after(WHICH_PLL, 1, 3)) decoder_set_pll(value, static_cast<u8>(pll));
}

void cmdClockInfo() {
    const struct {
        const char* name;
        u32 offset;
    } plls[] = {{"Audio", qrl_decoder::AUD_PLL_CNTL},
                {"DSP", qrl_decoder::DSP_PLL_CNTL},
                {"Video", qrl_decoder::VIN_PLL_CNTL}};
    for (const auto& p : plls)
        dbgPrintf("%s PLL freq = %f MHz \n", p.name, static_cast<double>(pll_mhz(decoder_reg(p.offset))));
}

void cmdMixerFreq() {
    Dialog d;
    double f = 0;
    for (;;) {
        if (!d.ask("Freq(KHz) required = ")) return;
        if (d.real(&f)) break;
    }
    // The video PLL in kHz; 0 while M, N or P is left open.
    const PllFields video = pll_fields(decoder_reg(qrl_decoder::VIN_PLL_CNTL));
    const double v = video.m == 0 || video.p == 0 ? 0.0 : video.n * reference_hz() / (video.m * video.p) / 1000.0;
    if (!d.ask("\nWhich mixer: 1/2/3/4 (mixer1/mixer2/mixer3_1/mixer3_2): ")) return;
    const int mixer = d.digit(1, 4);
    if (mixer == 0) return;
    const Mixer& m = MIXERS[mixer - 1];
    // 2^21 steps of the video clock; a word outside 32 bits (or from a
    // video PLL at 0) cannot be written.
    const double w = v > 0 ? std::trunc(f * m.factor * 2097152.0 / v) : NAN;
    if (!(w >= 0 && w <= 4294967295.0)) {
        dbgPrintf("***ERROR: Mixer frequency word out of range\n");
        return;
    }
    decoder_write_reg(m.offset, static_cast<u32>(w));
}

void cmdSetTuner() {
    Dialog d;
    const int answer = d.choice("Tuner Type: 1/2/3/4/5/6 (NTSC/PAL_BG/PAL_I/SECAM_DK/SECAM_L/SECAM_L1): ", 1, 6);
    if (answer == 0) return;
    const TunerStandard& s = TUNER_STANDARDS[answer - 1];
    board_mm_context.tuner_type = s.tuner_type;
    s.video_setup();
    decoder_set_pll(s.video_pll, VIDEO_PLL);
}

void cmdTunerWrite() {
    Dialog d;
    dbgPrintf("Enter 5 bytes of data separate by space\n");
    if (!d.read()) return;
    u8 bytes[TUNER_BYTES] = {};
    tuner_bytes(d.text(), bytes);
    for (u8 b : bytes) {
        dbgPrintf("%x\n", b);
        if (b == 0) {
            dbgPrintf("Invalid data or missing parameters\n");
            dbgPrintf("Usage: <address> <data1> <data2> <data3> <data4>\n");
            return;
        }
    }
    i2c_write_wait(TUNER_BYTES, bytes, I2C_START_STOP);
}
