// The main peak and the harmonics found in a channel's magnitudes: tones as
// the loopback generates them, and small magnitude fixtures for folding,
// ties and the limits of the harmonic searches.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "zelaudio/fft.h"
#include "zelaudio/spectrum.h"

namespace {
using Magnitudes = std::vector<double>;

// A 32 kHz tone of amplitude 10922 in 16-bit samples, as values of the
// sample mapping, and the magnitudes of its transform.
Magnitudes tone(double hz) {
    std::vector<double> re(SPECTRUM_POINTS), im(SPECTRUM_POINTS), out_re(SPECTRUM_POINTS), out_im(SPECTRUM_POINTS);
    for (int i = 0; i < SPECTRUM_POINTS; ++i)
        re[i] = std::trunc(10922.0 * std::sin(2 * std::numbers::pi * hz * i / 32000.0)) / 65535.0;
    fft_mixed_radix(SPECTRUM_POINTS, re.data(), im.data(), out_re.data(), out_im.data());
    Magnitudes m(SPECTRUM_POINTS);
    for (int i = 0; i < SPECTRUM_POINTS; ++i) m[i] = std::hypot(out_re[i], out_im[i]);
    return m;
}

// Zero magnitudes but the bins given.
Magnitudes bins(std::initializer_list<std::pair<int, double>> set) {
    Magnitudes m(SPECTRUM_POINTS, 0.0);
    for (auto [bin, v] : set) m[bin] = v;
    return m;
}

SpectrumResult find(Magnitudes m) {
    SpectrumResult r{};
    find_peak_and_harmonics(&r, m.data());
    return r;
}

TEST(SpectrumPeak, MainFrequencyAndAmplitude) {
    struct Case {
        const char* name;
        Magnitudes m;
        double frequency;
        double amplitude;  // negative: not checked
    } cases[] = {
        {"300 Hz falls between bins 4 and 5, the peak on 5", tone(300), 312.5, -1},
        {"3000 Hz is bin 48 exactly", tone(3000), 3000.0, -1},
        {"a peak in the upper half is folded", bins({{300, 9.0}}), 13250.0, 9.0},
        {"equal peaks give the lowest bin", bins({{40, 7.0}, {20, 7.0}}), 1250.0, 7.0},
        {"silence stays on bin 1", bins({}), 62.5, 0.0},
        {"a negative magnitude counts by its size", bins({{10, -5.0}, {11, 4.0}}), 625.0, 5.0},
        {"bin 0 is never the peak", bins({{0, 100.0}, {3, 1.0}}), 187.5, 1.0},
    };
    for (const Case& c : cases) {
        const SpectrumResult r = find(c.m);
        EXPECT_EQ(r.main_frequency, c.frequency) << c.name;
        if (c.amplitude >= 0) {
            EXPECT_EQ(r.main_amplitude, c.amplitude) << c.name;
        }
    }
    // The tone's amplitude is what the limits of the loopback judge.
    EXPECT_NEAR(find(tone(3000)).main_amplitude, 10922.0 / 65535.0 * 256, 0.1);
}

TEST(SpectrumPeak, ThirdAndMaximumHarmonic) {
    struct Case {
        const char* name;
        Magnitudes m;
        double third_amplitude, third_frequency;
        double max_amplitude, max_frequency;
    } cases[] = {
        // Peak bin 10: third harmonic at bin 30; the search runs from bin
        // 18 to 255, so neither bin 17 nor bin 256 is taken.
        {"the searches", bins({{10, 9.0}, {30, 2.5}, {17, 8.0}, {18, 1.0}, {100, 3.0}, {256, 8.0}}), 2.5, 1875.0,
         3.0, 6250.0},
        {"nothing above the search's first bin keeps it", bins({{10, 9.0}, {18, 1.0}}), 0.0, 1875.0, 1.0, 1125.0},
        // Peak bin 171: bin 513 is beyond the spectrum; the search starts at
        // bin 307, past 255, and keeps it.
        {"beyond the spectrum", bins({{171, 9.0}, {307, 2.0}}), 0.0, 32062.5, 2.0, 19187.5},
        // Bin 300 folds to 212; its third harmonic would be bin 636.
        {"folded peak", bins({{300, 9.0}, {381, 2.5}}), 0.0, 39750.0, 2.5, 23812.5},
    };
    for (const Case& c : cases) {
        const SpectrumResult r = find(c.m);
        EXPECT_EQ(r.third_harmonic_amplitude, c.third_amplitude) << c.name;
        EXPECT_EQ(r.third_harmonic_frequency, c.third_frequency) << c.name;
        EXPECT_EQ(r.max_harmonic_amplitude, c.max_amplitude) << c.name;
        EXPECT_EQ(r.max_harmonic_frequency, c.max_frequency) << c.name;
    }
}

}  // namespace
