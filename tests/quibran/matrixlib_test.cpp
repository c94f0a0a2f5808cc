// The matrix stacks: transforms and their order, the projection matrices,
// the stack depth, the inverse, the clip planes and the load of the current
// matrices into the transform-and-lighting unit's vector memory.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "quibran/tests3d/matrixlib.h"
#include "tests/quibran/tests3d_fixture.h"

namespace {

// Checks the matrix code at three levels: free functions on a float[16], the MatrixStack class,
// and the global calls that work on the stack chosen by matrix_mode. Matrices are stored row by
// row and multiply column vectors, so a translation sits in elements 3, 7 and 11, and the
// transform added last acts on a point first. The last tests follow the current matrices and clip
// planes into vector memory, where one row fills one octword.
class MatrixLib : public Tests3dTest {};

struct Vec4 {
    float v[4];
};

Vec4 apply(const float m[16], Vec4 in) {
    Vec4 out;
    mat_transform(m, in.v, out.v);
    return out;
}

// The tolerance is absolute, because sines and cosines of 90 degrees in float leave small residues
// where 0 is wanted.
void expect_near(const Vec4& got, const Vec4& want, float tolerance = 1e-6f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got.v[i], want.v[i], tolerance) << "component " << i;
}

TEST_F(MatrixLib, TransformsPostMultiplyAndTurnTheRightWay) {
    struct Case {
        const char* name;
        std::function<void(MatrixStack&)> op;
        Vec4 in, out;
    };
    const Case cases[] = {
        {"rotate_z 90 turns x into y", [](MatrixStack& s) { s.rotate_z(90); }, {{1, 0, 0, 1}}, {{0, 1, 0, 1}}},
        {"rotate_x 90 turns y into z", [](MatrixStack& s) { s.rotate_x(90); }, {{0, 1, 0, 1}}, {{0, 0, 1, 1}}},
        {"rotate_y 90 turns z into x", [](MatrixStack& s) { s.rotate_y(90); }, {{0, 0, 1, 1}}, {{1, 0, 0, 1}}},
        {"rotate about a long z axis", [](MatrixStack& s) { s.rotate(90, 0, 0, 5); }, {{1, 0, 0, 1}}, {{0, 1, 0, 1}}},
        {"rotate about x by the axis form", [](MatrixStack& s) { s.rotate(90, 2, 0, 0); }, {{0, 1, 0, 1}},
         {{0, 0, 1, 1}}},
        // C := C × T × S: the point is scaled first, then moved.
        {"translate then scale", [](MatrixStack& s) { s.translate(1, 2, 3), s.scale(2, 2, 2); }, {{1, 1, 1, 1}},
         {{3, 4, 5, 1}}},
        {"scale then translate", [](MatrixStack& s) { s.scale(2, 2, 2), s.translate(1, 2, 3); }, {{1, 1, 1, 1}},
         {{4, 6, 8, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixStack s;
        // The expected points rely on a new stack starting with the identity on top.
        c.op(s);
        expect_near(apply(s.top(), c.in), c.out);
    }
}

TEST_F(MatrixLib, FreeRotationsAndTranslationsMatchTheStack) {
    float m[16];
    mat_identity(m);
    mat_translate(m, 1, 2, 3);
    mat_rotate_z(m, 90);
    mat_scale(m, 2, 2, 2);
    MatrixStack s;
    s.translate(1, 2, 3);
    s.rotate_z(90);
    s.scale(2, 2, 2);
    // The free functions must compose in the same order as the stack: translation, rotation and
    // scale are each multiplied on the right.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], s.top()[i], 1e-6f) << i;
    mat_identity(m);
    mat_rotate_x(m, 90);
    mat_rotate_y(m, 90);
    expect_near(apply(m, {{0, 0, 1, 1}}), {{1, 0, 0, 1}});  // y turns z into x, then x keeps x
}

TEST_F(MatrixLib, PerspectiveAndFrustumMatrices) {
    MatrixStack s;
    s.perspective(60, 4.0f / 3.0f, 5, 1000);
    const float* p = s.top();
    EXPECT_FLOAT_EQ(p[4 * 3 + 2], -1.0f);
    EXPECT_FLOAT_EQ(p[4 * 3 + 3], 0.0f);
    // With near 5 and far 1000 the depth terms are −(far + near) / (far − near) and −2 · far ·
    // near / (far − near). The −1 in the bottom row makes w the negated eye z.
    EXPECT_FLOAT_EQ(p[4 * 2 + 2], -1005.0f / 995.0f);
    EXPECT_FLOAT_EQ(p[4 * 2 + 3], -10000.0f / 995.0f);
    EXPECT_FLOAT_EQ(p[4 * 1 + 1], 1.0f / std::tan(30.0f * 3.14159265f / 180.0f));

    // The third argument is the top edge: an off-centre window shows it.
    float f[16];
    mat_frustum(f, -1, 1, 3, -1, 2, 10, 0);
    EXPECT_FLOAT_EQ(f[4 * 1 + 1], 1.0f);  // 2·near / (top − bottom)
    EXPECT_FLOAT_EQ(f[4 * 1 + 2], 0.5f);  // (top + bottom) / (top − bottom)
    // The last argument switches to a parallel projection. The x scale is 2 / (4 − 0) = 0.5, the z
    // scale −2 / (10 − 2) = −0.25, and the bottom row ends in 1, so w no longer depends on depth.
    mat_frustum(f, 0, 4, 3, -1, 2, 10, 1);
    EXPECT_FLOAT_EQ(f[4 * 0 + 0], 0.5f);
    EXPECT_FLOAT_EQ(f[4 * 0 + 3], 1.0f);
    EXPECT_FLOAT_EQ(f[4 * 1 + 3], 0.5f);
    EXPECT_FLOAT_EQ(f[4 * 2 + 2], -0.25f);
    EXPECT_FLOAT_EQ(f[4 * 2 + 3], 1.5f);
    EXPECT_FLOAT_EQ(f[4 * 3 + 3], 1.0f);
}

TEST_F(MatrixLib, PushKeepsACopyAndPopGivesItBack) {
    MatrixStack s;
    s.translate(1, 0, 0);
    s.push();
    s.rotate_z(90);
    EXPECT_EQ(s.depth(), 1);
    s.pop();
    expect_near(apply(s.top(), {{0, 0, 0, 1}}), {{1, 0, 0, 1}});
    // Depth counts from 0, so a stack of 32 matrices takes 31 pushes and ends at depth 31, the
    // deepest level allowed.
    for (int i = 0; i < MatrixStack::STACK_SIZE - 1; ++i) s.push();
    EXPECT_EQ(s.depth(), 31);
}

TEST_F(MatrixLib, StackAndArgumentFaultsEndTheProgram) {
    struct Case {
        const char* name;
        void (*run)();
        const char* text;
    };
    const Case cases[] = {
        {"32nd push",
         [] {
             // The first 31 pushes succeed; at the 32nd the index is 31, and 31 + 1 < 32 is false.
             for (int i = 0; i < 32; ++i) push_matrix();
         },
         "(_currMtxIndex + 1) < STACK_SIZE"},
        {"pop of the last", [] { pop_matrix(); }, "_currMtxIndex > 0"},
        {"zero rotation axis", [] { rotate(10, 0, 0, 0); }, "magnitude_xyz != 0"},
        {"near 0", [] { perspective(60, 1, 0, 10); }, "nearClip > 0.0"},
        {"far 0", [] { perspective(60, 1, 1, 0); }, "farClip > 0.0"},
        {"seventh clip plane", [] { set_user_clip_plane(6, 0, 0, 1, 0); }, "plane_num < MAX_TCL_USER_CLIP_PLANES"},
        {"negative minor row",
         [] {
             float m[16] = {}, out[16];
             MatrixStack::minor(-1, 0, 4, m, out);
         },
         "i >= 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_MODULE_ASSERTION(c.run(), c.text, "matrixlib");
    }
}

TEST_F(MatrixLib, InverseOfRegularAndSingularMatrices) {
    MatrixStack s;
    s.translate(1, 2, 3);
    s.rotate(30, 1, 1, 0);
    s.scale(2, 3, 4);
    float inv[16], product[16], ident[16];
    // Two separate inverses are compared: the stack's own is proved by multiplying back to the
    // identity, then mat_inverse is held against it.
    s.inverse(inv);
    mat_multiply(s.top(), inv, product);
    mat_identity(ident);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], ident[i], 1e-5f) << i;
    float closed[16];
    ASSERT_EQ(mat_inverse(closed, s.top()), 0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(closed[i], inv[i], 1e-5f) << i;
    float it[16];
    s.inverse_transpose(it);
    EXPECT_FLOAT_EQ(it[4 * 3 + 0], inv[4 * 0 + 3]);

    // A zero y scale clears a column. The two inverses answer this differently: the stack's method
    // hands back the matrix itself, while mat_inverse returns −1 and leaves its output as it was,
    // so callers must check that result.
    s.scale(1, 0, 1);  // singular
    s.inverse(inv);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inv[i], s.top()[i]) << i;
    float untouched[16];
    for (float& x : untouched) x = 7;
    EXPECT_EQ(mat_inverse(untouched, s.top()), -1);
    for (float x : untouched) EXPECT_EQ(x, 7);
}

TEST_F(MatrixLib, MatrixModeChoosesTheStackAndMvpIsProjectionTimesModelView) {
    matrix_mode(0);
    translate(1, 0, 0);
    matrix_mode(5);  // any value but 0 is the projection stack
    scale(2, 2, 2);
    EXPECT_EQ(matrix_stack(0).top()[3], 1.0f);
    EXPECT_EQ(matrix_stack(1).top()[0], 2.0f);
    float mvp[16];
    get_mvp_matrix(mvp);
    // The origin moves to x = 1 by the model-view and is then doubled by the projection; the other
    // order would leave it at 1.
    expect_near(apply(mvp, {{0, 0, 0, 1}}), {{2, 0, 0, 1}});  // moved, then scaled

    float x = 3, y = 0, z = 4;
    normalize_vector(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.6f);
    float a = 0, b = 0, c = 0;
    // A zero vector has no direction and must stay zero rather than be divided by its length.
    normalize_vector(a, b, c);
    EXPECT_EQ(a, 0.0f);
    const float p1[3] = {0, 0, 2}, p2[3] = {1, 0, 2}, p3[3] = {0, 1, 2};
    float plane[4];
    plane_from_points(p1, p2, p3, plane);
    // The three points lie in z = 2 and run counter-clockwise seen from +z, so the normal is (0,
    // 0, 1) and the last term −2 makes the plane equation 0 there.
    expect_near({{plane[0], plane[1], plane[2], plane[3]}}, {{0, 0, 1, -2}});
}

TEST_F(MatrixLib, CurrentMatricesLoadIntoVectorMemoryByDepth) {
    matrix_mode(0);
    // The pushes deepen the model-view stack only; changing the mode later does not alter its
    // depth, which decides the matrix numbers.
    for (int i = 0; i < 5; ++i) push_matrix();
    translate(1, 2, 3);
    matrix_mode(1);
    perspective(60, 4.0f / 3.0f, 5, 1000);
    load_tcl_matrices();
    // Depth 5: matrices 1, 5 and 9 at octwords 132, 148 and 164.
    const MatrixStack& mv = matrix_stack(0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vector_memory(132 + i / 4, i % 4), mv.top()[i]) << i;
    float it[16], mvp[16];
    mv.inverse_transpose(it);
    get_mvp_matrix(mvp);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(vector_memory(148 + i / 4, i % 4), it[i]) << i;
        EXPECT_EQ(vector_memory(164 + i / 4, i % 4), mvp[i]) << i;
        EXPECT_EQ(vector_memory(184 + i / 4, i % 4), matrix_stack(1).top()[i]) << i;
    }
    // Matrix k starts at octword 128 + 4·k, so the selectors 1, 5 and 9 name the octwords 132, 148
    // and 164 checked above.
    for (u32 n = 0; n < 3; ++n) EXPECT_EQ(reg(qrl_3d::SE_TCL_MATRIX_SEL_0 + 4 * n) & 0xFF, 1 + 4 * n) << n;
    EXPECT_FLOAT_EQ(vector_memory(94, 3), mv.eye_w_scale());
    EXPECT_FLOAT_EQ(mv.eye_w_scale(), 1.0f);  // a translation keeps row 2 a unit vector
}

TEST_F(MatrixLib, ClipPlaneIsThePlaneTimesTheInverseModelView) {
    matrix_mode(0);
    translate(0, 0, -10);
    // The plane is taken as a row vector times the inverse, giving (0, 0, 1, 10), and plane n is
    // stored at octword 96 + n. The model-view must be set before this call, as it is applied at
    // that moment.
    set_user_clip_plane(2, 0, 0, 1, 0);
    // The inverse moves by +10: z = 0 in the eye's space is z = −10 before.
    const float want[4] = {0, 0, 1, 10};
    for (u32 c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(vector_memory(96 + 2, c), want[c]) << c;
}

}  // namespace
