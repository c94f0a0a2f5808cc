// The captured-audio analysis: sample readers, the transform of each channel
// at each point, the limits and the failure texts, and the panels drawn.
#include "zelaudio/audio_analysis.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelaudio/capture_windows.h"
#include "zelaudio/fft.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "shell/strutil.h"
#include "zelaudio/spectrum_canvas.h"
#include "zelaudio/zelaudio.h"

const AnalysisLimits loopback_limits = {10, 8.0, 90.0, 8.0, 90.0};
const AnalysisLimits decoder_audio_limits = {10, 1.8, 20.0, 1.8, 20.0};

AnalysisArrays analysis_arrays;

namespace {
// What the file reader takes in: 2096 bytes, of which the first 512 words
// are analysed.
constexpr size_t FILE_READ_BYTES = 2096;
constexpr u32 SAMPLE_BYTES = 4;
constexpr i32 SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480, SCREEN_BPP = 8;

const ZelaudioOptions& options_of(const TEST* t) { return *static_cast<const ZelaudioOptions*>(t->options); }

// One run of the analysis: the shell's flags and the failure mark, which
// holds the point of the last failure found and is not cleared between the
// points.
struct Analysis {
    TEST* t;
    const AnalysisLimits* limits;
    i16 saved = 0, pass = 0, result = 0, stop = 0;
    int mark = 0;
    char last_text[96] = "";
};

// What a channel is judged against.
struct ChannelLimits {
    const char* name;
    double expected;
    double min, max;
};

u32 word_at(const u8* bytes, int i) {
    u32 w = 0;
    std::memcpy(&w, bytes + SAMPLE_BYTES * i, SAMPLE_BYTES);
    return w;
}

void take_channel(const u8* words, double* samples, int channel, bool swap) {
    for (int i = 0; i < SPECTRUM_POINTS; ++i) samples[i] = capture_sample_value(word_at(words, i), channel, swap);
}

__attribute__((format(printf, 3, 4))) i16 read_failed(TEST* t, SampleReadError* error, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(error->text, sizeof error->text, format, args);
    va_end(args);
    shell_log_printf(t->var->log, LOG_BOTH, "%s\n", error->text);
    return 0;
}

// A failure text: kept as the point's last, marked with the point, and
// logged with `logext`.
__attribute__((format(printf, 3, 4))) void failed(Analysis& a, int point, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(a.last_text, sizeof a.last_text, format, args);
    va_end(args);
    a.mark = point;
    if (a.t->cl->logext) shell_log_printf(a.t->var->log, LOG_FILE, "Test #%3d: %s\n", a.t->index + 1, a.last_text);
}

// The frequency error, in percent of the expected frequency, is taken from
// the truncated difference in hundredths of a hertz.
void judge(Analysis& a, const ChannelLimits& c, const SpectrumResult& r, int point) {
    const double error = std::fabs(std::trunc((r.main_frequency - c.expected) * 100.0));
    if (error / c.expected > a.limits->max_frequency_error)
        failed(a, point, "[%x]%s Freq:Expected[%6.1f] Read[%6.1f]", static_cast<unsigned>(point), c.name, c.expected,
               r.main_frequency);
    if (r.main_amplitude < c.min)
        failed(a, point, "[%x]%s Min Amp:Expected[%6.1f] Read[%6.1f]", static_cast<unsigned>(point), c.name, c.min,
               r.main_amplitude);
    else if (r.main_amplitude > c.max)
        failed(a, point, "[%x]%s Max Amp:Expected[%6.1f] Read[%6.1f]", static_cast<unsigned>(point), c.name, c.max,
               r.main_amplitude);
}

bool read_samples(Analysis& a, int channel, int point) {
    double* samples = analysis_arrays.samples;
    if (!options_of(a.t).needcapfile) return read_capture_window_samples(a.t, samples, channel, point) == 1;
    SampleReadError error{};
    if (read_capture_file_samples(a.t, samples, channel, point, &error) == 1) return true;
    // The point is not analysed from what the arrays held before.
    shell_report_test_error(&a.pass, &a.result, a.saved, a.t, 0, 0, error.text);
    return false;
}

// The magnitudes of the samples' transform.
void transform() {
    AnalysisArrays& w = analysis_arrays;
    std::memset(w.imaginary_in, 0, sizeof w.imaginary_in);
    fft_mixed_radix(SPECTRUM_POINTS, w.samples, w.imaginary_in, w.magnitudes, w.imaginary_out);
    for (int i = 0; i < SPECTRUM_POINTS; ++i) w.magnitudes[i] = std::hypot(w.magnitudes[i], w.imaginary_out[i]);
}

bool second_generation(const Analysis& a) { return zelaudio_second_generation(&options_of(a.t)); }

// The right channel is judged only on the second-generation decoder.
void analyse_channel(Analysis& a, int channel, int point) {
    if (!read_samples(a, channel, point)) return;
    transform();
    SpectrumResult r{};
    find_peak_and_harmonics(&r, analysis_arrays.magnitudes);
    draw_channel_panel(analysis_arrays.samples, analysis_arrays.magnitudes, r, channel, point);
    const ZelaudioOptions& o = options_of(a.t);
    const AnalysisLimits& l = *a.limits;
    if (channel == CHANNEL_LEFT) judge(a, {"Left", o.lfreq, l.left_min, l.left_max}, r, point);
    if (channel == CHANNEL_RIGHT && second_generation(a))
        judge(a, {"Right", o.rfreq, l.right_min, l.right_max}, r, point);
}

// The point's failure, if any, with the last text found; a failure found
// only at the first point is not reported for the first-generation decoder.
void report_point(Analysis& a) {
    if (a.mark == 0 || (!second_generation(a) && a.mark == 1)) return;
    shell_report_test_error(&a.pass, &a.result, a.saved, a.t, 0, 0, a.last_text);
}

// The operator's look at the screen; a request to stop ends the test after
// both points.
void prompt_after_point(Analysis& a) {
    a.t->subtest_state = a.pass;
    a.t->screen_map = 0;
    plat_monitor_verdict(a.t->description, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BPP);
    if (shell_subtest_prompt(a.t) == 1) a.stop = 1;
}

void analyse_point(Analysis& a, int point) {
    a.pass = 1;
    analyse_channel(a, CHANNEL_LEFT, point);
    analyse_channel(a, CHANNEL_RIGHT, point);
    report_point(a);
    prompt_after_point(a);
}
}  // namespace

double capture_sample_value(u32 word, int channel, bool swap) {
    u32 v = channel == CHANNEL_LEFT ? word & 0xFFFF : word >> 16;
    if (!swap) v = (v >> 8 | v << 8) & 0xFFFF;
    return v < 32767 ? v / 65535.0 : -(65535.0 - v) / 65535.0;
}

i16 read_capture_window_samples(TEST* t, double* samples, int channel, int point) {
    take_channel(point == 1 ? capture_window_1 : capture_window_2, samples, channel, options_of(t).swap != 0);
    return 1;
}

i16 read_capture_file_samples(TEST* t, double* samples, int channel, int point, SampleReadError* error) {
    const ZelaudioOptions& o = options_of(t);
    FILE* f = shell_open_file(o.capfile, "rb");
    if (f == nullptr) return read_failed(t, error, "ERROR: Primary RAW Input file, %s, cannot be opened.", o.capfile);
    const long skip = static_cast<long>(SAMPLE_BYTES) * (point == 1 ? o.samptr1 : o.samptr2);
    u8 words[FILE_READ_BYTES];
    size_t read = 0;
    if (skip >= 0 && std::fseek(f, skip, SEEK_SET) == 0) read = std::fread(words, 1, sizeof words, f);
    if (read < CAPTURE_WINDOW_BYTES) {
        std::fclose(f);
        return read_failed(t, error, "Problem reading %s point (No. bytes) raw data file", point == 1 ? "1st" : "2nd");
    }
    if (std::fclose(f) != 0) return read_failed(t, error, "The file %s was not closed", o.capfile);
    take_channel(words, samples, channel, o.swap != 0);
    return 1;
}

i16 analyze_audio_capture(TEST* t, i16 mode) {
    Analysis a{t, mode == ANALYSIS_LOOPBACK ? &loopback_limits : &decoder_audio_limits};
    shell_test_begin(&a.saved, &a.pass, &a.result, &a.stop, t);
    if (spectrum_open_screen(t->cfg->fb_pointer)) {
        analyse_point(a, 1);
        analyse_point(a, 2);
    } else {
        shell_report_test_error(&a.pass, &a.result, a.saved, t, 0, 0, "Cannot Set the video Mode");
    }
    shell_test_end(a.saved, a.stop, &a.result, t);
    return a.result;
}

i16 audiocap(TEST* t) { return analyze_audio_capture(t, ANALYSIS_LOOPBACK); }

void audio_analysis_reset_state() { analysis_arrays = AnalysisArrays{}; }
