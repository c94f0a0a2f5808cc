// The colour conversion's arithmetic: 3 x 3 matrices of doubles in row-major
// order, 3 x 4 transforms (three coefficients, then the offset, per row:
// out[i] = sum of M[i][j] in[j] + offset[i]), and the conversion between
// doubles and the fixed-point fields of the conversion registers.  Every
// operation works on arrays the caller provides.
#pragma once
#include "inc/qrl_types.h"

using Mat3 = double[3][3];
using Vec3 = double[3];
using Mat34 = double[3][4];
using Fixed34 = i32[3][4];

// out = a x b, out = m x v; out may be one of the inputs.
void mat3_mul(const Mat3 a, const Mat3 b, Mat3 out);
void mat3_mul_vec(const Mat3 m, const Vec3 v, Vec3 out);
void mat3_scale(double s, const Mat3 m, Mat3 out);
void vec3_scale(double s, const Vec3 v, Vec3 out);
void vec3_add(const Vec3 a, const Vec3 b, Vec3 out);
void mat3_copy(const Mat3 source, Mat3 destination);
void vec3_copy(const Vec3 source, Vec3 destination);
// out = [m | v].
void mat34_compose(const Mat3 m, const Vec3 v, Mat34 out);
// The inverse by cofactors, the determinant expanded along row 0: 1, or 0
// with out untouched when the determinant is exactly zero.
int mat3_invert(const Mat3 m, Mat3 out);
// Every element rounded to fixed-point format 0, in place.
void mat3_quantize(Mat3 m);

// The register formats, two's complement fields of sign, integer and
// fraction bits: 0 is 3.11 in 15 bits, 1 is 11.1 in 13, 2 is 1.11 in 13,
// 3 is 0.11 in 12 and 4 is 10.1 in 12.  No other format exists; another
// number ends in the library's assertion.
constexpr int CSC_FORMATS = 5;

// Rounds half away from zero to the format's fraction bits and limits the
// value to the format's range: 2^c itself becomes 2^c - 0.0001.
void fixed_quantize(int format, double* x);
// The field of a quantised value: its two's complement in the format's bits.
i32 double_to_fixed(int format, double x);
double fixed_to_double(int format, i32 field);
// Quantise every element of the transform in place and convert it: the
// overlay's set takes format 0 for the coefficients and 1 for the offsets;
// the display's (_a) format 2 for the diagonal, 3 for the other
// coefficients and 4 for the offsets.
void mat34_to_fixed(Mat34 transform, Fixed34 out);
void mat34_to_fixed_a(Mat34 transform, Fixed34 out);
void fixed_to_mat34(const Fixed34 fields, Mat34 out);
void fixed_to_mat34_a(const Fixed34 fields, Mat34 out);

// Each row as four " %3.6f" (or " %04lx") items and a line end, then one
// more line end, on the screen.
void mat34_print(const Mat34 transform);
void mat34_print_fixed(const Fixed34 fields);
