// The matrix stacks of the 3D tests, their transforms and algebra, the user
// clip planes, the load of the current matrices into the transform-and-
// lighting unit, and the free functions on caller-owned matrices.  Each
// routine keeps its own value of π, as the pictures the tests are judged by
// were made with them.
#include "quibran/tests3d/matrixlib.h"

#include <cmath>
#include <cstring>

#include "primlib/plb_3d.h"
#include "qrl/debug.h"

namespace {

// Keeps a model-view stack (0) and a projection stack (1) and hands their tops to the
// transform-and-lighting unit. Matrices are row-major and act on column vectors, with translation
// in the last column. The stack operations build a small matrix and multiply it on the right of
// the top, so the transform named last reaches a vertex first. The plain functions such as
// rotate_x act on the stack g_mode selects. Changes stay in memory until load_tcl_matrices is
// called, while a user clip plane is converted and sent at once.
constexpr const char* MATRIXLIB_FILE_NAME = "matrixlib";


float& at(float* m, int r, int c) { return m[4 * r + c]; }
float at(const float* m, int r, int c) { return m[4 * r + c]; }

void identity(float m[16]) {
    // All-zero bytes are 0.0f in IEEE floats, which leaves just the diagonal to set.
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// R for a turn of `angle` radians in the plane of axes p and q: (p,p) and
// (q,q) cos, (p,q) −sin, (q,p) sin.
void plane_rotation(float r[16], float angle, int p, int q) {
    // The four entries below overwrite an identity. Swapping p and q reverses the turn, which is
    // why the y rotation passes (2, 0) and not (0, 2).
    identity(r);
    const float c = std::cos(angle), s = std::sin(angle);
    at(r, p, p) = c;
    at(r, p, q) = -s;
    at(r, q, p) = s;
    at(r, q, q) = c;
}

// The rotations of the stack: about x the plane (1, 2), about y (2, 0), about z (0, 1).
void stack_rotation(float r[16], float degrees, int p, int q) {
    plane_rotation(r, degrees * 2.0f * 3.14159265f / 360.0f, p, q);
}
void free_rotation(float r[16], float degrees, int p, int q) {
    plane_rotation(r, degrees * 2.0f * 3.1415926535f / 360.0f, p, q);
}

// Top comes before bottom in the arguments. Opposite sides must differ, and so must n and fa, as
// their differences are divisors.
void frustum_matrix(float f[16], float left, float right, float top, float bottom, float n, float fa, u8 ortho) {
    identity(f);
    if (ortho == 0) {
        at(f, 0, 0) = 2.0f * n / (right - left);
        at(f, 0, 2) = (right + left) / (right - left);
        at(f, 1, 1) = 2.0f * n / (top - bottom);
        at(f, 1, 2) = (top + bottom) / (top - bottom);
        // The last row makes w equal to −z, and depth runs from −1 at the near plane to 1 at the
        // far one. With n = 1 and fa = 3 the entries are −2 and −3: z = −1 gives −1 / 1, and z =
        // −3 gives 3 / 3.
        at(f, 2, 2) = -(fa + n) / (fa - n);
        at(f, 2, 3) = -2.0f * fa * n / (fa - n);
        at(f, 3, 2) = -1.0f;
        at(f, 3, 3) = 0.0f;
    } else {
        at(f, 0, 0) = 2.0f / (right - left);
        at(f, 0, 3) = (right + left) / (right - left);
        at(f, 1, 1) = 2.0f / (top - bottom);
        at(f, 1, 3) = (top + bottom) / (top - bottom);
        at(f, 2, 2) = -2.0f / (fa - n);
        at(f, 2, 3) = (fa + n) / (fa - n);
        at(f, 3, 3) = 1.0f;
    }
}

void translation(float t[16], float x, float y, float z) {
    identity(t);
    at(t, 0, 3) = x;
    at(t, 1, 3) = y;
    at(t, 2, 3) = z;
}

void scaling(float s[16], float x, float y, float z) {
    identity(s);
    at(s, 0, 0) = x;
    at(s, 1, 1) = y;
    at(s, 2, 2) = z;
}

MatrixStack g_stacks[2];
// Kept as given; a nonzero mode selects the projection stack.
u8 g_mode = 0;

MatrixStack& current() { return g_stacks[g_mode == 0 ? 0 : 1]; }

}  // namespace

// ---------------------------------------------------------------------------
// MatrixStack
// ---------------------------------------------------------------------------

MatrixStack::MatrixStack() { identity(stack_[0]); }

void MatrixStack::push() {
    QRL_assert((_currMtxIndex + 1) < STACK_SIZE, "(_currMtxIndex + 1) < STACK_SIZE", MATRIXLIB_FILE_NAME, __LINE__);
    // The new top starts as a copy, so later transforms build on the old one and pop brings that
    // back unchanged.
    std::memcpy(stack_[_currMtxIndex + 1], stack_[_currMtxIndex], sizeof stack_[0]);
    ++_currMtxIndex;
}

void MatrixStack::pop() {
    QRL_assert(_currMtxIndex > 0, "_currMtxIndex > 0", MATRIXLIB_FILE_NAME, __LINE__);
    --_currMtxIndex;
}

void MatrixStack::copy_top(float out[16]) const { std::memcpy(out, top(), sizeof stack_[0]); }
void MatrixStack::load_identity() { identity(top()); }
// The top is both input and output here, which works because mat_multiply gathers its result in a
// temporary.
void MatrixStack::multiply(const float m[16]) { mat_multiply(top(), m, top()); }

void MatrixStack::rotate_x(float degrees) {
    float r[16];
    stack_rotation(r, degrees, 1, 2);
    multiply(r);
}
void MatrixStack::rotate_y(float degrees) {
    float r[16];
    stack_rotation(r, degrees, 2, 0);
    multiply(r);
}
void MatrixStack::rotate_z(float degrees) {
    float r[16];
    stack_rotation(r, degrees, 0, 1);
    multiply(r);
}

// R = u·uᵀ + cos·(I − u·uᵀ) + sin·S, S the cross-product matrix of u.
void MatrixStack::rotate(float degrees, float x, float y, float z) {
    const float magnitude_xyz = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction, and the division below would yield NaNs.
    QRL_assert(magnitude_xyz != 0, "magnitude_xyz != 0", MATRIXLIB_FILE_NAME, __LINE__);
    const float u[3] = {x / magnitude_xyz, y / magnitude_xyz, z / magnitude_xyz};
    const float angle = degrees * 0.0174532925f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float cross[3][3] = {{0, -u[2], u[1]}, {u[2], 0, -u[0]}, {-u[1], u[0], 0}};
    float r[16] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float uu = u[i] * u[j];
            // For 90 degrees about (0, 0, 2), u is (0, 0, 1), cos is about 0 and sin 1: entry (0,
            // 1) becomes −1 and (1, 0) becomes 1, the same turn as rotate_z.
            at(r, i, j) = uu + c * ((i == j ? 1.0f : 0.0f) - uu) + s * cross[i][j];
        }
    at(r, 3, 3) = 1.0f;
    multiply(r);
}

void MatrixStack::translate(float x, float y, float z) {
    float t[16];
    translation(t, x, y, z);
    multiply(t);
}

void MatrixStack::scale(float x, float y, float z) {
    float s[16];
    scaling(s, x, y, z);
    multiply(s);
}

void MatrixStack::frustum(float left, float right, float top, float bottom, float near_clip, float far_clip,
                          u8 ortho) {
    float f[16];
    frustum_matrix(f, left, right, top, bottom, near_clip, far_clip, ortho);
    multiply(f);
}

void MatrixStack::perspective(float fovy, float aspect, float nearClip, float farClip) {
    QRL_assert(nearClip > 0.0, "nearClip > 0.0", MATRIXLIB_FILE_NAME, __LINE__);
    QRL_assert(farClip > 0.0, "farClip > 0.0", MATRIXLIB_FILE_NAME, __LINE__);
    // fovy is the full vertical angle in degrees, halved here. At 90 degrees with the near plane
    // at 1, h is 1, and an aspect of 1.5 makes w 1.5.
    const float h = nearClip * std::tan(fovy * 0.0174532925f * 0.5f);
    const float w = h * aspect;
    frustum(-w, w, h, -h, nearClip, farClip, 0);
}

// Copies source without row i and column j. Both matrices keep a row step of four floats whatever
// the dimension, so the result sits in the upper left corner of out and the remaining cells are
// left as they were.
void MatrixStack::minor(i32 i, i32 j, i32 dimension, const float* source, float* out) {
    QRL_assert(i >= 0, "i >= 0", MATRIXLIB_FILE_NAME, __LINE__);
    QRL_assert(j >= 0, "j >= 0", MATRIXLIB_FILE_NAME, __LINE__);
    QRL_assert(dimension >= 1, "dimension >= 1", MATRIXLIB_FILE_NAME, __LINE__);
    int r = 0;
    for (int row = 0; row < dimension; ++row) {
        if (row == i) continue;
        int c = 0;
        for (int col = 0; col < dimension; ++col) {
            if (col == j) continue;
            at(out, r, c++) = at(source, row, col);
        }
        ++r;
    }
}

// Expansion along row 0.
float MatrixStack::determinant(i32 dimension, const float* matrix) {
    QRL_assert(dimension >= 1, "dimension >= 1", MATRIXLIB_FILE_NAME, __LINE__);
    if (dimension == 1) return matrix[0];
    float sum = 0, sign = 1;
    for (int k = 0; k < dimension; ++k) {
        // Partly unset after minor, but the recursion reads just the leading dimension − 1 rows
        // and columns. Its size limits dimension to 4.
        float m[16];
        minor(0, k, dimension, matrix, m);
        // The signs alternate from plus, so for dimension 2 this is m00·m11 − m01·m10.
        sum += sign * at(matrix, 0, k) * determinant(dimension - 1, m);
        sign = -sign;
    }
    return sum;
}

void MatrixStack::transpose(const float in[16], float out[16]) {
    // Built aside so that in and out may be the same matrix, as inverse and inverse_transpose
    // need.
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) at(t, r, c) = at(in, c, r);
    std::memcpy(out, t, sizeof t);
}

float MatrixStack::cofactor(i32 row, i32 col, const float* matrix) {
    QRL_assert(row >= 0, "row >= 0", MATRIXLIB_FILE_NAME, __LINE__);
    QRL_assert(col >= 0, "col >= 0", MATRIXLIB_FILE_NAME, __LINE__);
    float m[16];
    minor(row, col, 4, matrix, m);
    // The sign follows a checkerboard, plus where row + col is even.
    return ((row + col) % 2 == 0 ? 1.0f : -1.0f) * determinant(3, m);
}

void MatrixStack::cofactor_matrix(float out[16]) const {
    float c[16];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) at(c, r, k) = cofactor(r, k, top());
    std::memcpy(out, c, sizeof c);
}

void MatrixStack::inverse(float out[16]) const {
    const float det = determinant(4, top());
    // A singular top is returned as it is, without an error, so the caller cannot tell it from a
    // real inverse. mat_inverse reports this case instead.
    if (det == 0) {
        copy_top(out);
        return;
    }
    float c[16];
    cofactor_matrix(c);
    // The inverse is the transposed cofactor matrix divided by the determinant.
    transpose(c, c);
    for (float& x : c) x /= det;
    std::memcpy(out, c, sizeof c);
}

// This form keeps normals perpendicular to their surfaces under uneven scaling, where the
// model-view matrix itself would tilt them.
void MatrixStack::inverse_transpose(float out[16]) const {
    inverse(out);
    transpose(out, out);
}

float MatrixStack::eye_w_scale() const {
    float inv[16];
    inverse(inv);
    // Takes the third row without its translation part, so moving the eye changes nothing. A pure
    // rotation gives 1; a uniform scale by 2 makes the row length 0.5 and the result 2.
    const float m20 = at(inv, 2, 0), m21 = at(inv, 2, 1), m22 = at(inv, 2, 2);
    return 1.0f / std::sqrt(m20 * m20 + m21 * m21 + m22 * m22);
}

// ---------------------------------------------------------------------------
// The two stacks and the matrix mode
// ---------------------------------------------------------------------------

MatrixStack& matrix_stack(u8 which) { return g_stacks[which == 0 ? 0 : 1]; }
void matrix_mode(u8 mode) { g_mode = mode; }
u8 get_matrix_mode() { return g_mode; }

void push_matrix() { current().push(); }
void pop_matrix() { current().pop(); }
void load_identity() { current().load_identity(); }
void rotate_x(float degrees) { current().rotate_x(degrees); }
void rotate_y(float degrees) { current().rotate_y(degrees); }
void rotate_z(float degrees) { current().rotate_z(degrees); }
void rotate(float degrees, float x, float y, float z) { current().rotate(degrees, x, y, z); }
void translate(float x, float y, float z) { current().translate(x, y, z); }
void scale(float x, float y, float z) { current().scale(x, y, z); }
void frustum(float left, float right, float top, float bottom, float near_clip, float far_clip, u8 ortho) {
    current().frustum(left, right, top, bottom, near_clip, far_clip, ortho);
}
void perspective(float fovy, float aspect, float nearClip, float farClip) {
    current().perspective(fovy, aspect, nearClip, farClip);
}

// Projection stands on the left, so a vertex passes through the model-view matrix first.
void get_mvp_matrix(float out[16]) { mat_multiply(g_stacks[1].top(), g_stacks[0].top(), out); }

void set_user_clip_plane(u8 plane_num, float a, float b, float c, float d) {
    QRL_assert(plane_num < MAX_TCL_USER_CLIP_PLANES, "plane_num < MAX_TCL_USER_CLIP_PLANES", MATRIXLIB_FILE_NAME, __LINE__);
    float n[16];
    g_stacks[0].inverse(n);
    float p[4];
    // A plane is carried over as a row vector times the inverse, using the model-view top at the
    // time of the call. After a translation by −5 along z, the plane (0, 0, 1, 0) becomes (0, 0,
    // 1, 5).
    for (int i = 0; i < 4; ++i) p[i] = a * at(n, 0, i) + b * at(n, 1, i) + c * at(n, 2, i) + d * at(n, 3, i);
    set_tcl_user_clip_plane(plane_num, p);
}

void load_tcl_matrices() {
    const MatrixStack& mv = g_stacks[0];
    // The remainder keeps the three groups apart: model-view in slots 0 to 3, inverse transpose in
    // 4 to 7, the product in 8 to 11. A depth of 5 uses slots 1, 5 and 9.
    const u8 base = static_cast<u8>(mv.depth() % 4);
    float m[16];
    load_tcl_matrix(base, mv.top());
    mv.inverse_transpose(m);
    load_tcl_matrix(static_cast<u8>(base + 4), m);
    get_mvp_matrix(m);
    load_tcl_matrix(static_cast<u8>(base + 8), m);
    load_tcl_matrix184(g_stacks[1].top());
    // The selects point the unit at the slots just filled, so they must use the same base as the
    // loads.
    set_tcl_matrix_select0(0, base);
    set_tcl_matrix_select1(0, static_cast<u8>(base + 4));
    set_tcl_matrix_select2(0, static_cast<u8>(base + 8));
    set_tcl_eye_vector_w(mv.eye_w_scale());
}

void normalize_vector(float& x, float& y, float& z) {
    float length = std::sqrt(x * x + y * y + z * z);
    // A zero vector stays zero instead of turning into NaNs.
    if (length == 0) length = 1;
    x /= length;
    y /= length;
    z /= length;
}

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------

void mat_multiply(const float a[16], const float b[16], float out[16]) {
    // A temporary lets out be the same array as a or b; writing in place would spoil entries still
    // to be read.
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(a, r, k) * at(b, k, c);
            at(t, r, c) = sum;
        }
    std::memcpy(out, t, sizeof t);
}

void mat_transform(const float m[16], const float v[4], float out[4]) {
    // Collected aside because callers may pass one array for v and out. The result is not divided
    // by w.
    float t[4];
    for (int i = 0; i < 4; ++i) t[i] = at(m, i, 0) * v[0] + at(m, i, 1) * v[1] + at(m, i, 2) * v[2] + at(m, i, 3) * v[3];
    std::memcpy(out, t, sizeof t);
}

void mat_identity(float m[16]) { identity(m); }

void mat_translate(float m[16], float x, float y, float z) {
    float t[16];
    translation(t, x, y, z);
    // Multiplied on the right as on the stacks, so the new translation acts before what m already
    // holds.
    mat_multiply(m, t, m);
}

void mat_scale(float m[16], float x, float y, float z) {
    float s[16];
    scaling(s, x, y, z);
    mat_multiply(m, s, m);
}

void mat_rotate_x(float m[16], float degrees) {
    float r[16];
    free_rotation(r, degrees, 1, 2);
    mat_multiply(m, r, m);
}
void mat_rotate_y(float m[16], float degrees) {
    float r[16];
    free_rotation(r, degrees, 2, 0);
    mat_multiply(m, r, m);
}
void mat_rotate_z(float m[16], float degrees) {
    float r[16];
    free_rotation(r, degrees, 0, 1);
    mat_multiply(m, r, m);
}

void mat_frustum(float m[16], float left, float right, float top, float bottom, float near_clip, float far_clip,
                 u8 ortho) {
    // Replaces m, unlike the translate, scale and rotate functions, which multiply into it.
    frustum_matrix(m, left, right, top, bottom, near_clip, far_clip, ortho);
}

void plane_from_points(const float p1[3], const float p2[3], const float p3[3], float out[4]) {
    const float u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float v[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    // The cross product of the two edges, not brought to unit length. Points (0, 0, 2), (1, 0, 2)
    // and (0, 1, 2) give the plane (0, 0, 1, −2); swapping the last two flips every sign, and
    // points on one line give zeros.
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    out[0] = n[0];
    out[1] = n[1];
    out[2] = n[2];
    out[3] = -(n[0] * p1[0] + n[1] * p1[1] + n[2] * p1[2]);
}

// The adjugate from the 2×2 sub-determinants of the upper and lower row pairs.
i32 mat_inverse(float out[16], const float m[16]) {
    double a[16];
    // Working from a copy in double keeps precision in the differences of products and lets out be
    // the same array as m.
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    const double s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    const double c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    // For the diagonal 2, 2, 2, 1, s0 is 4 and c5 is 2, so the determinant is 8 and the first
    // entry of the result is 2 · 2 / 8 = 0.5.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // out is left untouched on failure; success returns 0.
    if (det == 0.0) return -1;
    const double k = 1.0 / det;
    const double r[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * k,   (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * k, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k,  (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * k,   (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * k, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k,  (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k};
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(r[i]);
    return 0;
}

// Resets the stacks and the mode in memory; the matrices already in the unit stay until the next
// load_tcl_matrices.
void matrixlib_reset_state() {
    g_stacks[0] = MatrixStack();
    g_stacks[1] = MatrixStack();
    g_mode = 0;
}
