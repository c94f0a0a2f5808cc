// The mixed-radix transform, decimation in time.  After the digit-reversed
// copy, pass s (radix p, `sofar` the product of the radices of the passes
// before it) finds the transforms of length sofar x p from p neighbouring
// transforms of length sofar: for each position j < sofar of every group,
// the p values j, j + sofar, .. are turned by the twiddles w^(r j),
// w = e^(-2 pi i / (sofar p)), and go through one p-point butterfly.
#include "zelaudio/fft.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/platform.h"

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr int MAX_RADIX = FFT_MAX_PRIME;  // radices 10 and 8 are smaller
constexpr int RADICES[] = {10, 8, 5, 4, 3, 2};
// The constants of the fixed butterflies.
const double SIN_3 = std::sin(TWO_PI / 3);
const double COS_5 = std::cos(TWO_PI / 5), COS2_5 = std::cos(2 * TWO_PI / 5);
const double SIN_5 = std::sin(TWO_PI / 5), SIN2_5 = std::sin(2 * TWO_PI / 5);
const double HALF_ROOT2 = std::sqrt(0.5);
const double TEN_COS[5] = {1.0, std::cos(TWO_PI / 10), std::cos(2 * TWO_PI / 10), std::cos(3 * TWO_PI / 10),
                           std::cos(4 * TWO_PI / 10)};
const double TEN_MINUS_SIN[5] = {0.0, -std::sin(TWO_PI / 10), -std::sin(2 * TWO_PI / 10),
                                 -std::sin(3 * TWO_PI / 10), -std::sin(4 * TWO_PI / 10)};

// The passes in the order they run, with the tables of each.
struct FactorTable {
    int count = 0;
    int radix[FFT_MAX_FACTORS] = {};
    int sofar[FFT_MAX_FACTORS] = {};   // length of the transforms a pass starts from
    int groups[FFT_MAX_FACTORS] = {};  // n / (sofar x radix): the pass's independent groups
};

// Points of one butterfly, turned in place into their p-point transform.
struct Points {
    double re[MAX_RADIX];
    double im[MAX_RADIX];
};

// cos(2 pi k / p) and -sin(2 pi k / p) of a general odd radix.
struct OddTwiddles {
    double cos[MAX_RADIX];
    double minus_sin[MAX_RADIX];
};

// Checks the prime limit and lays out the passes, the last factor found
// running first.
FactorTable fft_factor_table(int n) {
    int found[FFT_MAX_FACTORS];
    const int count = fft_factorize(n, found);
    FactorTable t;
    t.count = count;
    int sofar = 1;
    for (int s = 0; s < count; ++s) {
        const int p = found[count - 1 - s];
        if (p > FFT_MAX_PRIME) {
            std::printf("\nPrime factor of FFT length too large : %6d", p);
            plat_exit(1);
        }
        t.radix[s] = p;
        t.sofar[s] = sofar;
        sofar *= p;
        t.groups[s] = n / sofar;
    }
    return t;
}

// Input x[i] lands where the passes expect it: the digits of i in the mixed
// radix, the last pass's radix lowest, are reversed.
void fft_permute(int n, const FactorTable& t, const double* re_in, const double* im_in, double* re_out,
                 double* im_out) {
    for (int i = 0; i < n; ++i) {
        int rest = i, at = 0;
        for (int s = t.count - 1; s >= 0; --s) {
            at += rest % t.radix[s] * t.sofar[s];
            rest /= t.radix[s];
        }
        re_out[at] = re_in[i];
        im_out[at] = im_in[i];
    }
}

void fft_odd_twiddles(int p, OddTwiddles* w) {
    for (int k = 0; k < p; ++k) {
        w->cos[k] = std::cos(TWO_PI * k / p);
        w->minus_sin[k] = -std::sin(TWO_PI * k / p);
    }
}

// Points a and b become a + b and a - b.
void sum_and_difference(double* re, double* im, int a, int b) {
    const double r = re[b], i = im[b];
    re[b] = re[a] - r;
    im[b] = im[a] - i;
    re[a] += r;
    im[a] += i;
}

void fft_radix2(Points& x) { sum_and_difference(x.re, x.im, 0, 1); }

void fft_radix3(Points& x) {
    const double s = SIN_3;
    const double sr = x.re[1] + x.re[2], si = x.im[1] + x.im[2];
    const double dr = x.re[1] - x.re[2], di = x.im[1] - x.im[2];
    const double mr = x.re[0] - 0.5 * sr, mi = x.im[0] - 0.5 * si;
    x.re[0] += sr;
    x.im[0] += si;
    x.re[1] = mr + s * di;
    x.im[1] = mi - s * dr;
    x.re[2] = mr - s * di;
    x.im[2] = mi + s * dr;
}

// The 4-point transform of the points at[0..3] of re/im, in place.
void fft_radix4(double* re, double* im, const int at[4]) {
    const double t0r = re[at[0]] + re[at[2]], t0i = im[at[0]] + im[at[2]];
    const double t1r = re[at[0]] - re[at[2]], t1i = im[at[0]] - im[at[2]];
    const double t2r = re[at[1]] + re[at[3]], t2i = im[at[1]] + im[at[3]];
    const double t3r = re[at[1]] - re[at[3]], t3i = im[at[1]] - im[at[3]];
    re[at[0]] = t0r + t2r;
    im[at[0]] = t0i + t2i;
    re[at[2]] = t0r - t2r;
    im[at[2]] = t0i - t2i;
    re[at[1]] = t1r + t3i;  // t1 - i t3
    im[at[1]] = t1i - t3r;
    re[at[3]] = t1r - t3i;  // t1 + i t3
    im[at[3]] = t1i + t3r;
}

// The 5-point transform of the points at[0..4] of re/im, in place.
void fft_radix5(double* re, double* im, const int at[5]) {
    const double c1 = COS_5, c2 = COS2_5, s1 = SIN_5, s2 = SIN2_5;
    const double t1r = re[at[1]] + re[at[4]], t1i = im[at[1]] + im[at[4]];
    const double t2r = re[at[2]] + re[at[3]], t2i = im[at[2]] + im[at[3]];
    const double t3r = re[at[1]] - re[at[4]], t3i = im[at[1]] - im[at[4]];
    const double t4r = re[at[2]] - re[at[3]], t4i = im[at[2]] - im[at[3]];
    const double x0r = re[at[0]], x0i = im[at[0]];
    const double a1r = x0r + c1 * t1r + c2 * t2r, a1i = x0i + c1 * t1i + c2 * t2i;
    const double a2r = x0r + c2 * t1r + c1 * t2r, a2i = x0i + c2 * t1i + c1 * t2i;
    const double b1r = s1 * t3r + s2 * t4r, b1i = s1 * t3i + s2 * t4i;  // X1 = a1 - i b1, X4 = a1 + i b1
    const double b2r = s2 * t3r - s1 * t4r, b2i = s2 * t3i - s1 * t4i;  // X2 = a2 - i b2, X3 = a2 + i b2
    re[at[0]] = x0r + t1r + t2r;
    im[at[0]] = x0i + t1i + t2i;
    re[at[1]] = a1r + b1i;
    im[at[1]] = a1i - b1r;
    re[at[4]] = a1r - b1i;
    im[at[4]] = a1i + b1r;
    re[at[2]] = a2r + b2i;
    im[at[2]] = a2i - b2r;
    re[at[3]] = a2r - b2i;
    im[at[3]] = a2i + b2r;
}

// Point `at` multiplied by (c + i s).
void turn(double* re, double* im, int at, double c, double s) {
    const double r = re[at], i = im[at];
    re[at] = r * c - i * s;
    im[at] = r * s + i * c;
}

// The even points hold E[q], the odd ones the turned O[q]: X[q] = E[q] +
// O[q] and X[q + half] = E[q] - O[q].
void combine_halves(Points& x, int half) {
    double even_re[5], even_im[5], odd_re[5], odd_im[5];
    for (int q = 0; q < half; ++q) {
        even_re[q] = x.re[2 * q];
        even_im[q] = x.im[2 * q];
        odd_re[q] = x.re[2 * q + 1];
        odd_im[q] = x.im[2 * q + 1];
    }
    for (int q = 0; q < half; ++q) {
        x.re[q] = even_re[q] + odd_re[q];
        x.im[q] = even_im[q] + odd_im[q];
        x.re[q + half] = even_re[q] - odd_re[q];
        x.im[q + half] = even_im[q] - odd_im[q];
    }
}

// Two 4-point transforms of the even and the odd points, then
// X[q] = E[q] + w8^q O[q] and X[q + 4] = E[q] - w8^q O[q].
void fft_radix8(Points& x) {
    static constexpr int EVEN[4] = {0, 2, 4, 6};
    static constexpr int ODD[4] = {1, 3, 5, 7};
    fft_radix4(x.re, x.im, EVEN);
    fft_radix4(x.re, x.im, ODD);
    const double h = HALF_ROOT2;
    turn(x.re, x.im, 3, h, -h);   // w8 = (1 - i) / sqrt 2
    turn(x.re, x.im, 5, 0, -1);   // w8^2 = -i
    turn(x.re, x.im, 7, -h, -h);  // w8^3 = -(1 + i) / sqrt 2
    combine_halves(x, 4);
}

// Two 5-point transforms of the even and the odd points, then
// X[q] = E[q] + w10^q O[q] and X[q + 5] = E[q] - w10^q O[q].
void fft_radix10(Points& x) {
    static constexpr int EVEN[5] = {0, 2, 4, 6, 8};
    static constexpr int ODD[5] = {1, 3, 5, 7, 9};
    fft_radix5(x.re, x.im, EVEN);
    fft_radix5(x.re, x.im, ODD);
    for (int q = 1; q < 5; ++q) turn(x.re, x.im, 2 * q + 1, TEN_COS[q], TEN_MINUS_SIN[q]);
    combine_halves(x, 5);
}

// Any odd prime p: X[q] = sum of x[r] (cos - i sin)(2 pi r q / p), the
// pairs r and p - r taken together.
void fft_radix_odd(Points& x, int p, const OddTwiddles& w) {
    const Points in = x;
    for (int q = 0; q < p; ++q) {
        double re = in.re[0], im = in.im[0];
        for (int r = 1; r <= p / 2; ++r) {
            const int k = r * q % p;
            const double sr = in.re[r] + in.re[p - r], si = in.im[r] + in.im[p - r];
            const double dr = in.re[r] - in.re[p - r], di = in.im[r] - in.im[p - r];
            re += w.cos[k] * sr - w.minus_sin[k] * di;
            im += w.cos[k] * si + w.minus_sin[k] * dr;
        }
        x.re[q] = re;
        x.im[q] = im;
    }
}

void butterfly(Points& x, int p, const OddTwiddles& odd) {
    switch (p) {
        case 2: return fft_radix2(x);
        case 3: return fft_radix3(x);
        case 4: {
            static constexpr int ALL[4] = {0, 1, 2, 3};
            return fft_radix4(x.re, x.im, ALL);
        }
        case 5: {
            static constexpr int ALL[5] = {0, 1, 2, 3, 4};
            return fft_radix5(x.re, x.im, ALL);
        }
        case 8: return fft_radix8(x);
        case 10: return fft_radix10(x);
        default: return fft_radix_odd(x, p, odd);
    }
}

// One pass over re/im: the twiddles w^r of position j come from one cosine
// and sine, the rest by multiplying on.
void fft_pass(const FactorTable& t, int s, double* re, double* im) {
    const int p = t.radix[s], sofar = t.sofar[s], span = sofar * p;
    OddTwiddles odd{};
    if (p > 5 && p % 2 == 1) fft_odd_twiddles(p, &odd);
    double wr[MAX_RADIX], wi[MAX_RADIX];
    Points x;
    for (int j = 0; j < sofar; ++j) {
        const double angle = -TWO_PI * j / span;
        const double c = std::cos(angle), sn = std::sin(angle);
        wr[0] = 1.0;
        wi[0] = 0.0;
        for (int r = 1; r < p; ++r) {
            wr[r] = wr[r - 1] * c - wi[r - 1] * sn;
            wi[r] = wr[r - 1] * sn + wi[r - 1] * c;
        }
        for (int g = 0; g < t.groups[s]; ++g) {
            const int base = g * span + j;
            for (int r = 0; r < p; ++r) {
                const int at = base + r * sofar;
                x.re[r] = re[at] * wr[r] - im[at] * wi[r];
                x.im[r] = re[at] * wi[r] + im[at] * wr[r];
            }
            butterfly(x, p, odd);
            for (int q = 0; q < p; ++q) {
                re[base + q * sofar] = x.re[q];
                im[base + q * sofar] = x.im[q];
            }
        }
    }
}

}  // namespace

int fft_factorize(int n, int factors[FFT_MAX_FACTORS]) {
    int count = 0;
    if (n < 2) return 0;
    for (const int radix : RADICES)
        while (n % radix == 0) {
            factors[count++] = radix;
            n /= radix;
        }
    if (count > 0 && factors[count - 1] == 2)
        for (int i = count - 2; i >= 0; --i)
            if (factors[i] == 8) {
                factors[i] = 4;
                factors[count - 1] = 4;
                break;
            }
    for (int d = 2; d <= n / d; ++d)
        while (n % d == 0) {
            factors[count++] = d;
            n /= d;
        }
    if (n > 1) factors[count++] = n;
    return count;
}

void fft_mixed_radix(int n, const double* re_in, const double* im_in, double* re_out, double* im_out) {
    if (n < 1) return;
    const FactorTable t = fft_factor_table(n);
    fft_permute(n, t, re_in, im_in, re_out, im_out);
    for (int s = 0; s < t.count; ++s) fft_pass(t, s, re_out, im_out);
}
