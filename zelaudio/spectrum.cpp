// Peak and harmonics of one channel's spectrum.
#include "zelaudio/spectrum.h"

#include <cmath>

namespace {
constexpr double MAX_HARMONIC_START = 1.8;  // the search starts this far above the peak

// The first of the bins from..to (inclusive) holding the highest value; `from` when none is higher.
int highest_bin(const double* m, int from, int to) {
    int best = from;
    for (int bin = from + 1; bin <= to; ++bin)
        if (m[bin] > m[best]) best = bin;
    return best;
}
}  // namespace

void find_peak_and_harmonics(SpectrumResult* r, double* m) {
    for (int bin = 0; bin < SPECTRUM_POINTS; ++bin) m[bin] = std::fabs(m[bin]);
    const int peak = highest_bin(m, 1, SPECTRUM_POINTS - 1);
    r->main_amplitude = m[peak];
    const int b = peak > SPECTRUM_HALF ? SPECTRUM_POINTS - peak : peak;
    r->main_frequency = b * SPECTRUM_BIN_HZ;
    r->third_harmonic_frequency = r->main_frequency * 3.0;
    r->third_harmonic_amplitude = 3 * b < SPECTRUM_POINTS ? m[3 * b] : 0.0;
    const int start = static_cast<int>(b * MAX_HARMONIC_START);
    const int harmonic = highest_bin(m, start, SPECTRUM_HALF - 1);
    r->max_harmonic_amplitude = m[harmonic];
    r->max_harmonic_frequency = harmonic * SPECTRUM_BIN_HZ;
}
