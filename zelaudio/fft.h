// The forward discrete Fourier transform of the captured-audio analysis,
// X[k] = sum of x[n] e^(-2 pi i k n / N) without scaling, by a mixed-radix
// algorithm: the length is factored into radices 10, 8, 5, 4, 3, 2 and odd
// primes up to 37, the input is copied in digit-reversed order and each
// factor is one pass of butterflies.
#pragma once

constexpr int FFT_MAX_FACTORS = 32;
constexpr int FFT_MAX_PRIME = 37;

// The factors of n in the order of finding: radices 10, 8, 5, 4, 3 and 2,
// each as often as it divides, a final 2 with an 8 before it turned into
// 4 with 4, then the primes of what remains by trial division.  Returns the
// count (0 for n < 2).
int fft_factorize(int n, int factors[FFT_MAX_FACTORS]);

// The transform of n points.  A prime factor above 37 prints
// "\nPrime factor of FFT length too large : %6d" and ends the program with
// exit code 1.  The outputs must not overlap the inputs.
void fft_mixed_radix(int n, const double* re_in, const double* im_in, double* re_out, double* im_out);
