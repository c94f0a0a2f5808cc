// The spectrum of 512 captured samples of one channel: the bins, and the
// main frequency with its amplitude and two harmonic measures found in the
// magnitudes.
#pragma once

// The two channels of a stereo sample.
enum AudioChannel { CHANNEL_LEFT = 0, CHANNEL_RIGHT = 1 };

constexpr int SPECTRUM_POINTS = 512;
constexpr double SPECTRUM_BIN_HZ = 62.5;  // 512 points sampled at 32 kHz
// The bins the harmonic search and the display cover: up to half the rate.
constexpr int SPECTRUM_HALF = 256;

struct SpectrumResult {
    double main_frequency;  // Hz
    double main_amplitude;
    double third_harmonic_amplitude;
    double third_harmonic_frequency;
    double max_harmonic_amplitude;
    double max_harmonic_frequency;
};

// From the magnitudes m[0..511] (negative values are made positive in
// place): the highest bin from 1 up, the lowest on a tie, a bin above 256
// folded to 512 - b; its third harmonic m[3b] (0 beyond bin 511); and the
// highest bin from trunc(b x 1.8) up to 255.
void find_peak_and_harmonics(SpectrumResult* result, double* m);
