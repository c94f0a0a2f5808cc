// The mixed-radix transform: its factor lists, its result against the plain
// transform for every kind of butterfly, and the length it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "zelaudio/fft.h"

namespace {

struct Factoring {
    int n;
    std::vector<int> factors;  // in the order of finding
};
const Factoring FACTORINGS[] = {
    {512, {8, 8, 8}},
    {1000, {10, 10, 10}},
    {16, {4, 4}},
    {49, {7, 7}},
    {96, {8, 4, 3}},
    {128, {8, 4, 4}},
    {2048, {8, 8, 8, 4}},
    {48, {4, 3, 4}},          // the 8 before a final 2 becomes 4 where it stands
    {30, {10, 3}},
    {2 * 3 * 37, {3, 2, 37}},  // a final 2 with no 8 before it stays
};

TEST(FftFactors, AreFoundRadixByRadixThenPrimeByPrime) {
    for (const Factoring& f : FACTORINGS) {
        int out[FFT_MAX_FACTORS] = {};
        const int count = fft_factorize(f.n, out);
        EXPECT_EQ(std::vector<int>(out, out + count), f.factors) << f.n;
    }
}

// The transform by its definition.
void plain_dft(int n, const std::vector<double>& re, const std::vector<double>& im, std::vector<double>& out_re,
               std::vector<double>& out_im) {
    std::vector<long double> c(n), s(n);  // e^(-2 pi i m / n)
    for (int m = 0; m < n; ++m) {
        c[m] = std::cos(2.0L * std::numbers::pi_v<long double> * m / n);
        s[m] = -std::sin(2.0L * std::numbers::pi_v<long double> * m / n);
    }
    for (int k = 0; k < n; ++k) {
        long double sr = 0, si = 0;
        for (int j = 0; j < n; ++j) {
            const int m = static_cast<int>(static_cast<long long>(k) * j % n);
            sr += re[j] * c[m] - im[j] * s[m];
            si += re[j] * s[m] + im[j] * c[m];
        }
        out_re[k] = static_cast<double>(sr);
        out_im[k] = static_cast<double>(si);
    }
}

TEST(FftTransform, EqualsThePlainTransformForEveryKindOfButterfly) {
    // Radices 8, 10, 4, a general odd prime, 4 with 3, the 4-4 pair, two
    // passes of 4 after three of 8, radix 2 and 5 alone, prime 37, length 1.
    const int lengths[] = {512, 1000, 16, 49, 96, 128, 2048, 48, 30, 222, 2, 5, 37, 1};
    std::mt19937 random(67);
    std::uniform_real_distribution<double> value(-0.5, 0.5);
    for (const int n : lengths) {
        std::vector<double> re(n), im(n), fre(n), fim(n), dre(n), dim(n);
        for (int i = 0; i < n; ++i) {
            re[i] = value(random);
            im[i] = value(random);
        }
        fft_mixed_radix(n, re.data(), im.data(), fre.data(), fim.data());
        plain_dft(n, re, im, dre, dim);
        double largest = 0, worst = 0;
        for (int k = 0; k < n; ++k) {
            largest = std::max(largest, std::hypot(dre[k], dim[k]));
            worst = std::max(worst, std::hypot(fre[k] - dre[k], fim[k] - dim[k]));
        }
        EXPECT_LE(worst, 1e-9 * largest) << "length " << n;
    }
}

TEST(FftTransform, APrimeFactorAbove37EndsTheProgram) {
    std::vector<double> in(82), out_re(82), out_im(82);
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            fft_mixed_radix(82, in.data(), in.data(), out_re.data(), out_im.data());
        },
        ::testing::ExitedWithCode(1), "\nPrime factor of FFT length too large :     41");
}

}  // namespace
