// The colour conversion's matrix operations and fixed-point conversions.
#include "display/overlay/cscmath.h"

#include <cmath>
#include <cstdio>

#include "display/overlay/arith.h"
#include "qrl/debug.h"

namespace {

// A field is two's complement: one sign bit above the integer and fraction bits, so it spans
// -2^integer_bits up to one step below 2^integer_bits.
struct FixedFormat {
    int integer_bits;
    int fraction_bits;
};
// Formats 0 to 3 are 15, 13, 13 and 12 bits wide with the sign, the widths csc.cpp masks with
// 0x7FFF, 0x1FFF and 0xFFF; a change here must be matched there.
constexpr FixedFormat FORMATS[CSC_FORMATS] = {{3, 11}, {11, 1}, {1, 11}, {0, 11}, {10, 1}};

const FixedFormat& format_of(int format) {
    QRL_assert(format >= 0 && format < CSC_FORMATS, "format >= 0 && format < CSC_FORMATS", "cscmath", 1);
    return FORMATS[format];
}

// The format of each element of a transform: the overlay's and the display's.
int overlay_format(int, int column) { return column == 3 ? 1 : 0; }
// A diagonal coefficient has one integer bit and reaches almost 2; the others have none and stay
// below 1.
int display_format(int row, int column) { return column == 3 ? 4 : row == column ? 2 : 3; }

// Quantising comes first because double_to_fixed neither rounds nor limits. It also changes t, so
// the caller is left with the rounded transform.
void to_fixed(Mat34 t, Fixed34 out, int (*format)(int, int)) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            fixed_quantize(format(i, j), &t[i][j]);
            out[i][j] = double_to_fixed(format(i, j), t[i][j]);
        }
}

void from_fixed(const Fixed34 fields, Mat34 out, int (*format)(int, int)) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = fixed_to_double(format(i, j), fields[i][j]);
}

// The row and column pairs that leave out row or column 0, 1 and 2.
constexpr int OTHERS[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// Unsigned: mat3_invert supplies the alternating sign.
double minor(const Mat3 m, int i, int j) {
    const int r0 = OTHERS[i][0], r1 = OTHERS[i][1], c0 = OTHERS[j][0], c1 = OTHERS[j][1];
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
}

}  // namespace

// The local product lets out be a or b, as csc_clamp_controls needs when it multiplies c in place.
void mat3_mul(const Mat3 a, const Mat3 b, Mat3 out) {
    Mat3 product;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    mat3_copy(product, out);
}

void mat3_mul_vec(const Mat3 m, const Vec3 v, Vec3 out) {
    Vec3 product;
    for (int i = 0; i < 3; ++i) product[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    vec3_copy(product, out);
}

void mat3_scale(double s, const Mat3 m, Mat3 out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = s * m[i][j];
}

void vec3_scale(double s, const Vec3 v, Vec3 out) {
    for (int i = 0; i < 3; ++i) out[i] = s * v[i];
}

void vec3_add(const Vec3 a, const Vec3 b, Vec3 out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void mat3_copy(const Mat3 source, Mat3 destination) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) destination[i][j] = source[i][j];
}

void vec3_copy(const Vec3 source, Vec3 destination) {
    for (int i = 0; i < 3; ++i) destination[i] = source[i];
}

void mat34_compose(const Mat3 m, const Vec3 v, Mat34 out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i][j] = m[i][j];
        out[i][3] = v[i];
    }
}

// Cofactor expansion along row 0. Only an exactly zero determinant returns 0, with out untouched.
// out must not be m, which is still read while out is filled.
int mat3_invert(const Mat3 m, Mat3 out) {
    const double det = m[0][0] * minor(m, 0, 0) - m[0][1] * minor(m, 0, 1) + m[0][2] * minor(m, 0, 2);
    if (det == 0.0) return 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = ((i + j) % 2 ? -1.0 : 1.0) * minor(m, j, i) / det;
    // The swapped indices in minor(m, j, i) above transpose the cofactors into the adjugate.
    return 1;
}

void mat3_quantize(Mat3 m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) fixed_quantize(0, &m[i][j]);
}

// Rounds to the nearest step, halves away from zero, then limits: in format 0, 1.164 x 2048 =
// 2383.872 becomes 2384, so 1.1640625.
void fixed_quantize(int format, double* x) {
    const FixedFormat& f = format_of(format);
    const double one = std::ldexp(1.0, f.fraction_bits), limit = std::ldexp(1.0, f.integer_bits);
    double v = *x >= 0 ? static_cast<double>(ovl_trunc(*x * one + 0.5)) / one
                       : static_cast<double>(ovl_trunc(*x * one - 0.5)) / one;
    // Just under the limit, by less than any format's step, so that double_to_fixed sets every
    // integer and fraction bit: 7.9999 in format 0 gives 0x3FFF.
    if (v >= limit) v = limit - 0.0001;
    if (v < -limit) v = -limit;
    *x = v;
}

// The fraction bits from the most significant down, each set while its
// weight still fits in what is left.
i32 double_to_fixed(int format, double x) {
    const FixedFormat& f = format_of(format);
    u32 sign = 0;
    // Adding 2^integer_bits leaves the bits below the sign: -0.5 in format 0 becomes 7.5, giving
    // 0x4000 | 0x3800 | 0x400 = 0x7C00. An x outside the format's range would spill into or past
    // the sign bit.
    if (x < 0) {
        x += std::ldexp(1.0, f.integer_bits);
        sign = 1u << (f.integer_bits + f.fraction_bits);
    }
    const i64 integer = ovl_trunc(x);
    double rest = x - static_cast<double>(integer);
    u32 fraction = 0;
    for (int i = 1; i <= f.fraction_bits; ++i) {
        fraction <<= 1;
        const double weight = std::ldexp(1.0, -i);
        if (weight <= rest) {
            rest -= weight;
            fraction |= 1;
        }
    }
    return static_cast<i32>(sign | static_cast<u32>(integer) << f.fraction_bits | fraction);
}

double fixed_to_double(int format, i32 field) {
    const FixedFormat& f = format_of(format);
    const u32 bits = static_cast<u32>(field);
    double x = static_cast<double>((bits >> f.fraction_bits) & ((1u << f.integer_bits) - 1));
    for (int i = 1; i <= f.fraction_bits; ++i)
        if (bits >> (f.fraction_bits - i) & 1) x += std::ldexp(1.0, -i);
    // The sign bit weighs -2^integer_bits: 0x7C00 in format 0 reads 7.5 - 8 = -0.5. Bits above it
    // are ignored.
    if (bits >> (f.integer_bits + f.fraction_bits) & 1) x -= std::ldexp(1.0, f.integer_bits);
    return x;
}

void mat34_to_fixed(Mat34 transform, Fixed34 out) { to_fixed(transform, out, overlay_format); }
void mat34_to_fixed_a(Mat34 transform, Fixed34 out) { to_fixed(transform, out, display_format); }
void fixed_to_mat34(const Fixed34 fields, Mat34 out) { from_fixed(fields, out, overlay_format); }
void fixed_to_mat34_a(const Fixed34 fields, Mat34 out) { from_fixed(fields, out, display_format); }

void mat34_print(const Mat34 transform) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) std::printf(" %3.6f", transform[i][j]);
        std::printf("\n");
    }
    std::printf("\n");
}

void mat34_print_fixed(const Fixed34 fields) {
    for (int i = 0; i < 3; ++i) {
        // Going through u32 keeps a negative i32 from being sign-extended where long has 64 bits.
        for (int j = 0; j < 4; ++j) std::printf(" %04lx", static_cast<unsigned long>(static_cast<u32>(fields[i][j])));
        std::printf("\n");
    }
    std::printf("\n");
}
