// The captured-audio analysis: after a loopback (mode 4) or a capture of the
// decoder's audio (mode 5), 512 samples of each channel at two points of the
// captured data are transformed, their main frequency, amplitude and
// harmonics found and drawn, and the mode fails when a channel's frequency
// is more than the limit off the expected one or its amplitude lies outside
// the mode's limits.  Test 8 ("audiocap") runs it alone in mode 4 on what
// the last loopback left.
#pragma once
#include "inc/qrl_types.h"
#include "zelaudio/spectrum.h"

struct TEST;

constexpr i16 ANALYSIS_LOOPBACK = 4;
constexpr i16 ANALYSIS_DECODER_AUDIO = 5;

struct AnalysisLimits {
    i32 max_frequency_error;  // percent of the expected frequency
    double left_min, left_max;
    double right_min, right_max;
};
extern const AnalysisLimits loopback_limits;       // mode 4
extern const AnalysisLimits decoder_audio_limits;  // mode 5

// The working arrays of one channel's transform.
struct AnalysisArrays {
    double samples[SPECTRUM_POINTS];        // the transform's real input
    double imaginary_in[SPECTRUM_POINTS];   // cleared before every transform
    double magnitudes[SPECTRUM_POINTS];     // the real output, then the magnitudes
    double imaginary_out[SPECTRUM_POINTS];
};
extern AnalysisArrays analysis_arrays;

// The mode's result for the shell.
i16 analyze_audio_capture(TEST* t, i16 mode);
i16 audiocap(TEST* t);

// What a failed read printed, for the mode's error.
struct SampleReadError {
    char text[96];
};
// 512 samples of a channel at point 1 or 2 of the capture file, from word
// samptr1 or samptr2 on: 1, or 0 after printing the error.  Fewer than 512
// words read is a failed read.
i16 read_capture_file_samples(TEST* t, double* samples, int channel, int point, SampleReadError* error);
// The same from the capture window of the point: always 1.
i16 read_capture_window_samples(TEST* t, double* samples, int channel, int point);
// A channel's 16-bit sample of a stereo word (left in the low half) as a
// value within about -0.5 .. +0.5; without swap its two bytes are exchanged.
double capture_sample_value(u32 word, int channel, bool swap);

// The working arrays cleared, as at load time.
void audio_analysis_reset_state();
