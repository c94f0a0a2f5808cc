// How fast the captured-audio analysis transforms 512 points: the
// mixed-radix transform beside a plain DFT loop over a precomputed twiddle
// table, on the same input.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "zelaudio/fft.h"

namespace {
constexpr int POINTS = 512;

// A 300 Hz tone and a little of 3000 Hz, sampled at 32 kHz.
std::vector<double> input() {
    std::vector<double> x(POINTS);
    for (int i = 0; i < POINTS; ++i)
        x[i] = 0.16 * std::sin(2 * std::numbers::pi * 300 * i / 32000.0) +
               0.05 * std::sin(2 * std::numbers::pi * 3000 * i / 32000.0);
    return x;
}

void Fft512(benchmark::State& state) {
    const std::vector<double> re = input(), im(POINTS, 0.0);
    std::vector<double> out_re(POINTS), out_im(POINTS);
    for (auto _ : state) {
        fft_mixed_radix(POINTS, re.data(), im.data(), out_re.data(), out_im.data());
        benchmark::DoNotOptimize(out_re.data());
        benchmark::ClobberMemory();
    }
}

// X[k] = sum of x[n] (c - i s)[k n mod 512], the table made before timing.
void PlainDft512(benchmark::State& state) {
    const std::vector<double> re = input(), im(POINTS, 0.0);
    std::vector<double> c(POINTS), s(POINTS), out_re(POINTS), out_im(POINTS);
    for (int m = 0; m < POINTS; ++m) {
        c[m] = std::cos(2 * std::numbers::pi * m / POINTS);
        s[m] = std::sin(2 * std::numbers::pi * m / POINTS);
    }
    for (auto _ : state) {
        for (int k = 0; k < POINTS; ++k) {
            double sr = 0, si = 0;
            for (int n = 0; n < POINTS; ++n) {
                const int m = (k * n) & (POINTS - 1);
                sr += re[n] * c[m] + im[n] * s[m];
                si += im[n] * c[m] - re[n] * s[m];
            }
            out_re[k] = sr;
            out_im[k] = si;
        }
        benchmark::DoNotOptimize(out_re.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Fft512)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainDft512)->Unit(benchmark::kMicrosecond);

}  // namespace
