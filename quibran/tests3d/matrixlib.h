// The 3D tests' matrix library: an OpenGL-like pair of matrix stacks
// (model-view and projection) with the usual transforms, the algebra they
// need, user clip planes, the load of the current matrices into the
// transform-and-lighting unit, and free functions on caller-owned matrices.
//
// A matrix is 16 floats, row-major (element (r, c) at index 4r + c); a point
// transforms as v' = M·v, so translation lives in column 3.  C := C × M is
// post-multiplication.  Everything is in single precision except
// mat_inverse.
#pragma once
#include "inc/qrl_types.h"

class MatrixStack {
  public:
    static constexpr i32 STACK_SIZE = 32;

    MatrixStack();
    virtual ~MatrixStack() = default;

    void push();
    void pop();
    i32 depth() const { return _currMtxIndex; }

    float* top() { return stack_[_currMtxIndex]; }
    const float* top() const { return stack_[_currMtxIndex]; }
    void copy_top(float out[16]) const;
    void load_identity();
    void multiply(const float m[16]);

    // Angles in degrees.
    void rotate_x(float degrees);
    void rotate_y(float degrees);
    void rotate_z(float degrees);
    void rotate(float degrees, float x, float y, float z);
    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    // The third argument is the top edge, the fourth the bottom edge;
    // ortho 0 is a perspective frustum.
    void frustum(float left, float right, float top, float bottom, float near_clip, float far_clip, u8 ortho);
    void perspective(float fovy, float aspect, float nearClip, float farClip);

    // Algebra.  Square matrices of a dimension up to 4 are kept in 4×4
    // arrays with row stride 4.
    static void minor(i32 i, i32 j, i32 dimension, const float* source, float* out);
    static float determinant(i32 dimension, const float* matrix);
    static void transpose(const float in[16], float out[16]);
    static float cofactor(i32 row, i32 col, const float* matrix);
    void cofactor_matrix(float out[16]) const;
    // The inverse of C, or C itself when C is singular.
    void inverse(float out[16]) const;
    void inverse_transpose(float out[16]) const;
    // 1 / |row 2 of the inverse of C| over its first three elements.
    float eye_w_scale() const;

  private:
    i32 _currMtxIndex = 0;
    float stack_[STACK_SIZE][16];
};

constexpr u8 MAX_TCL_USER_CLIP_PLANES = 6;

// The two program-lifetime stacks: 0 model-view, 1 projection.
MatrixStack& matrix_stack(u8 which);
// Mode 0 addresses the model-view stack, any other value the projection stack.
void matrix_mode(u8 mode);
u8 get_matrix_mode();

// The operations on the stack of the current matrix mode.
void push_matrix();
void pop_matrix();
void load_identity();
void rotate_x(float degrees);
void rotate_y(float degrees);
void rotate_z(float degrees);
void rotate(float degrees, float x, float y, float z);
void translate(float x, float y, float z);
void scale(float x, float y, float z);
void frustum(float left, float right, float top, float bottom, float near_clip, float far_clip, u8 ortho);
void perspective(float fovy, float aspect, float nearClip, float farClip);

// out := projection C × model-view C.
void get_mvp_matrix(float out[16]);
// The plane (a, b, c, d) times the inverse of the model-view C, into the
// transform-and-lighting unit's user clip plane.
void set_user_clip_plane(u8 plane_num, float a, float b, float c, float d);
// Model-view C, its inverse transpose and projection × model-view into TCL
// matrices base, base + 4 and base + 8 (base = model-view depth mod 4), the
// projection into octwords 184-187, the three selected, and the eye
// vector's w.
void load_tcl_matrices();
// Divides by the length; a zero length counts as 1.
void normalize_vector(float& x, float& y, float& z);

// Free functions on caller-owned matrices; an operand may be the output.
void mat_multiply(const float a[16], const float b[16], float out[16]);
void mat_transform(const float m[16], const float v[4], float out[4]);
void mat_identity(float m[16]);
void mat_translate(float m[16], float x, float y, float z);
void mat_scale(float m[16], float x, float y, float z);
void mat_rotate_x(float m[16], float degrees);
void mat_rotate_y(float m[16], float degrees);
void mat_rotate_z(float m[16], float degrees);
// m := the identity, then the frustum matrix (not multiplied).
void mat_frustum(float m[16], float left, float right, float top, float bottom, float near_clip, float far_clip,
                 u8 ortho);
// (n, −n·p1) with n = (p2 − p1) × (p3 − p1).
void plane_from_points(const float p1[3], const float p2[3], const float p3[3], float out[4]);
// Closed-form inverse in double precision: 0, or −1 with out untouched
// when the determinant is exactly zero.
i32 mat_inverse(float out[16], const float m[16]);

// Both stacks at depth 0 holding the identity, and matrix mode 0.
void matrixlib_reset_state();
