// The 3D tests' scenes: a ring of points, the line axes, the z-bias ring, the
// colourful sphere, the basic-primitives scene and the line grid, all sent
// through the immediate-mode layer as vertex data in the command stream and
// placed by the matrix stacks.
#include <bit>
#include <cmath>

#include "inc/primlib_3d.h"
#include "primlib/pm4/korva4lib.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/tests3d/immediate.h"
#include "quibran/tests3d/matrixlib.h"
#include "quibran/tests3d/setups3d.h"
#include "quibran/tests3d/utils.h"

using namespace qrl_3d;

namespace {

// Draws each shape as immediate-mode batches: the vertex capacity is set, imm_begin opens a
// primitive, colours and vertices follow in local coordinates, and imm_end closes it. Shapes are
// placed by changing the current matrix stack before they are drawn, so the result depends on what
// the caller left there. Colours come from cycle_color with a running index, which makes the
// drawing order part of the picture. Batches that go out together stand between hold_packets and
// release_packets, which must be paired.
constexpr const char* SCENES_FILE_NAME = "utils";
// Primitive types.
constexpr u8 POINTS = 1, LINES = 2, LINE_STRIP = 3, TRIANGLES = 4, TRIANGLE_FAN = 5, TRIANGLE_STRIP = 6;
// These go to imm_begin as bare numbers; draw_zbias_ring gives type 8 three vertices and types 9
// and 10 nine.
constexpr u8 TYPE_8 = 8, TYPE_9 = 9, TYPE_10 = 10;
constexpr float SPHERE_PI = 3.1415926f;
// The z-bias ring's factor (0.0957) and constant (0.09334).
constexpr u32 ZBIAS_RING_FACTOR = 0x3DC3FE5D, ZBIAS_RING_CONSTANT = 0x3DBF290B;


void color(const Rgb& c, float scale = 1.0f) { imm_color(0, c.r * scale, c.g * scale, c.b * scale, 1); }
void white() { imm_color(0, 1, 1, 1, 1); }

struct Point3 {
    float x, y, z;
};
void vertex(const Point3& p) { imm_vertex(p.x, p.y, p.z, 1); }

// Packets wait in the ring until submitted while auto-commit is off; the
// register path has nothing to hold back.
void hold_packets() {
    // release_packets asks for the path again, so the path must not change between the two calls,
    // or auto-commit would stay off.
    if (imm_get_emit_path() == IMM_EMIT_PACKETS) Korva4Lib::instance()->set_auto_commit(false);
}
void release_packets() {
    if (imm_get_emit_path() != IMM_EMIT_PACKETS) return;
    Korva4Lib::instance()->submit();
    Korva4Lib::instance()->set_auto_commit(true);
}

// The sphere's point at polar angle theta and azimuth phi, on the unit sphere.
Point3 sphere_point(float theta, float phi) {
    // The length is 1 whatever the angles, so the result serves as the normal and, times the
    // radius, as the position. Theta 0 gives (0, 0, 1), the north pole.
    return {-std::sin(phi) * std::sin(theta), std::cos(phi) * std::sin(theta), std::cos(theta)};
}

// One object draws one whole sphere, so that color_index runs on from the north cap through the
// bands to the south cap. d_theta must be π / stacks and d_phi 2π / slices, or the parts would not
// meet.
struct Sphere {
    float radius, d_theta, d_phi;
    i32 slices, stacks;
    i32 color_index = 0;

    // The last column returns exactly to 0 rather than to a rounded 2π, so its vertices coincide
    // with column 0 and the seam has no crack.
    float phi(i32 j) const { return j == slices ? 0.0f : static_cast<float>(j) * d_phi; }
    // A vertex on the sphere with its normal and the next colour.
    void vertex_at(float theta, i32 j) {
        const Point3 n = sphere_point(theta, phi(j));
        imm_normal(n.x, n.y, n.z);
        color(cycle_color(color_index++));
        imm_vertex(n.x * radius, n.y * radius, n.z * radius, 1);
    }
    void pole(float z_sign) {
        imm_normal(0, 0, z_sign);
        color(cycle_color(color_index++));
        imm_vertex(0, 0, z_sign * radius, 1);
    }
    void north_cap() {
        const i32 half = slices / 2;
        imm_begin(TRIANGLE_FAN, IMM_WALK_DATA);
        imm_normal(0, 0, 1);
        imm_tex_coord(0, 0.5f, 1, 1, 0);
        pole(1);
        for (i32 j = 0; static_cast<float>(j) <= static_cast<float>(slices) * 0.5f; ++j) vertex_at(d_theta, j);
        imm_end();
        imm_begin(TRIANGLE_FAN, IMM_WALK_DATA);
        for (i32 j = half; j <= slices; ++j) vertex_at(d_theta, j);
        imm_end();
    }
    void band(i32 i, float t) {
        const float theta = static_cast<float>(i) * d_theta;
        // The lower edge's t - dt is the next band's t. With 20 stacks the last band, i = 18, runs
        // from about 0.1 to 0.05, the dt that the south cap gives its rim.
        const float dt = 1.0f / static_cast<float>(stacks), ds = 1.0f / static_cast<float>(slices);
        float s = 0;
        const auto strip = [&](i32 from, auto more) {
            imm_begin(TRIANGLE_STRIP, IMM_WALK_DATA);
            for (i32 j = from; more(j); ++j) {
                imm_tex_coord(0, s, t, 1, 0);
                vertex_at(theta, j);
                imm_tex_coord(0, s, t - dt, 1, 0);
                vertex_at(theta + d_theta, j);
                s += ds;
            }
            imm_end();
        };
        // The two halves share the middle column: 20 slices give 0 to 10 and 10 to 20, and 21
        // slices give 0 to 10 (10 <= 10.5) and 10 to 21, since slices / 2 rounds down.
        strip(0, [&](i32 j) { return static_cast<float>(j) <= static_cast<float>(slices) * 0.5f; });
        strip(slices / 2, [&](i32 j) { return j <= slices; });
    }
    void south_cap() {
        const float theta = SPHERE_PI - d_theta;
        const float dt = 1.0f / static_cast<float>(stacks), ds = 1.0f / static_cast<float>(slices);
        imm_begin(TRIANGLE_FAN, IMM_WALK_DATA);
        imm_normal(0, 0, -1);
        imm_tex_coord(0, 0.5f, 0, 1, 0);
        pole(-1);
        float s = 1;
        // The columns run backwards because this cap is seen from below: that gives it the same
        // winding from outside as the rising columns of the north cap.
        for (i32 j = slices; j >= 0; --j) {
            imm_tex_coord(0, s, dt, 1, 0);
            vertex_at(theta, j);
            s -= ds;
        }
        imm_end();
    }
};

}  // namespace

void draw_point_ring(float x, float y, float radius, i32 count) {
    QRL_assert(count > 0, "count > 0", SCENES_FILE_NAME, __LINE__);
    imm_set_vertex_capacity(1);
    white();
    imm_begin(POINTS, IMM_WALK_DATA);
    imm_vertex(x, y, 0, 1);
    imm_end();
    // The turns pile up on the pushed copy, so the pop gives the caller its matrix back.
    push_matrix();
    const float step = 360.0f / static_cast<float>(count);
    i32 k = 0;
    for (float angle = 0; angle < 360.0f; angle += step) {
        rotate(step, 0, 0, 1);
        color(cycle_color(k++));
        imm_begin(POINTS, IMM_WALK_DATA);
        imm_vertex(x, y + radius, 0, 1);
        imm_end();
    }
    pop_matrix();
}

void draw_line_axes() {
    imm_set_vertex_capacity(128);
    hold_packets();
    i32 k = 0;
    // The end is left out: from -40 to 0 gives eight vertices, at -40 to -5. Both strips share k,
    // so the colours run on.
    const auto strip = [&](float from, float to) {
        imm_begin(LINE_STRIP, IMM_WALK_DATA);
        for (float x = from; x < to; x += 5) {
            color(cycle_color(k++));
            vertex({x, 0, 0});
        }
        imm_end();
    };
    strip(-40, 0);
    strip(0, 40);
    release_packets();
    k = 0;
    imm_begin(LINES, IMM_WALK_DATA);
    for (float y = -40; y < 40; y += 5) {
        color(cycle_color(k++));
        vertex({0, y, 0});
        color(cycle_color(k++));
        vertex({0, y + 5, 0});
    }
    imm_end();
}

void draw_zbias_ring(i32 count, float distance, float size) {
    QRL_assert(count > 0, "count > 0", SCENES_FILE_NAME, __LINE__);
    const float b = distance, c = size;
    const float step = 360.0f / static_cast<float>(count);
    imm_set_vertex_capacity(45);
    enable_zbias(1);
    enable_zbias(0);
    set_zbias(std::bit_cast<float>(ZBIAS_RING_FACTOR), std::bit_cast<float>(ZBIAS_RING_CONSTANT));
    // With distance 21 and size 5 this is (-5, 21, -2), (5, 21, -2) and (0, 26, -4): the tip
    // points outwards from the ring's centre.
    const Point3 p{-c, b, -2}, q{c, b, -2}, t{0, b + c, -4};
    const Point3 nine[] = {p, q, t, q, t, p, t, p, q};
    i32 k = 0;
    for (float angle = 0; angle < 360.0f; angle += step) {
        const Rgb rgb = cycle_color(k++);
        color(rgb, 0.5f);
        imm_begin(TRIANGLES, IMM_WALK_DATA);
        for (const Point3& v : {p, q, t}) vertex(v);
        imm_end();
        color(rgb);
        imm_begin(TYPE_8, IMM_WALK_DATA);
        for (const Point3& v : {Point3{-c, b - c, -1}, Point3{c, b - c, -1}, Point3{0, b, -1}}) vertex(v);
        imm_end();
        white();
        imm_begin(TYPE_10, IMM_WALK_DATA);
        for (const Point3& v : nine) vertex(v);
        imm_end();
        color(rgb);
        imm_begin(TYPE_9, IMM_WALK_DATA);
        for (const Point3& v : nine) vertex(v);
        imm_end();
        // The turns are not undone here, so a caller that needs its matrix again brackets the ring
        // with push and pop, as draw_basic_primitives does.
        rotate(step, 0, 0, 1);
    }
}

void DrawColorfulSphere(float radius, i32 slices, i32 stacks) {
    setup_trace("Entering DrawColorfulSphere\n");
    const float fs = static_cast<float>(slices), ft = static_cast<float>(stacks);
    imm_set_vertex_capacity(static_cast<i32>((ft + ft * fs - fs) * 2));
    Sphere sphere{radius, SPHERE_PI / ft, 2 * SPHERE_PI / fs, slices, stacks};
    hold_packets();
    sphere.north_cap();
    release_packets();
    float t = 1;
    // The caps take the first and last stacks, which leaves 1 to 18 of 20 for the bands; each band
    // is submitted on its own.
    for (i32 i = 1; i < static_cast<i32>(ft - 1); ++i) {
        hold_packets();
        sphere.band(i, t);
        release_packets();
        t -= 1.0f / ft;
    }
    sphere.south_cap();
    imm_set_vertex_capacity(128);
    setup_trace("Exiting DrawColorfulSphere\n");
}

void draw_basic_primitives() {
    setup_trace("Rendering basic primitives\n");
    matrix_mode(0);
    load_identity();
    setup_trace("translating\n");
    translate(0, 0, -60);
    DrawColorfulSphere(4.5f, 20, 20);
    setup_trace("flushing\n");
    setup_trace("draw lines\n");
    draw_line_axes();
    setup_trace("push matrix\n");
    push_matrix();
    setup_trace("Rotating\n");
    rotate(45, 0, 0, 1);
    setup_trace("draw line axis\n");
    draw_line_axes();
    setup_trace("pop matrix\n");
    pop_matrix();
    draw_point_ring(0, 0, 20, 100);
    push_matrix();
    scale(0.5f, 1, 1);
    draw_point_ring(0, 0, 15, 100);
    pop_matrix();
    push_matrix();
    scale(1, 0.5f, 1);
    draw_point_ring(0, 0, 15, 100);
    pop_matrix();
    push_matrix();
    // Half of the ring's 45-degree step, so the eight figures sit evenly on either side of the
    // axes.
    rotate(22.5f, 0, 0, 1);
    draw_zbias_ring(8, 21, 5);
    pop_matrix();
    setup_trace("flushing\n");
}

void draw_grid(float x, float y, float width, float height, i32 num_x_squares, i32 num_y_squares) {
    QRL_assert(num_x_squares > 0 && num_y_squares > 0, "num_x_squares > 0 && num_y_squares > 0", SCENES_FILE_NAME,
               __LINE__);
    imm_set_vertex_capacity(static_cast<i32>(static_cast<float>(num_x_squares) * static_cast<float>(num_y_squares) * 2));
    Reg3dShadow& vte = reg3d_shadow(SE_VTE_CNTL);
    const u32 saved = vte.word;
    // The low six bits are clear only while the grid is drawn; the saved word goes back at the
    // end, in shadow and register alike, so later draws find the old state.
    vte.word &= ~0x3Fu;
    QRL_regw32(SE_VTE_CNTL, vte.word);
    FIFO_waitforidle();
    white();
    // The loop truncates each position, so the step should be whole: 640 in 10 squares steps by 64
    // and gives lines at 0 to 576. A step below 1 would truncate back to the same place.
    QRL_assert((static_cast<QRL_UDWORD>(width) % static_cast<QRL_UDWORD>(num_x_squares)) == 0,
               "((QRL_UDWORD)width % (QRL_UDWORD)num_x_squares) == 0", SCENES_FILE_NAME, __LINE__);
    imm_begin(LINES, IMM_WALK_DATA);
    for (float gx = 0; gx < width; gx = std::trunc(gx + width / static_cast<float>(num_x_squares))) {
        vertex({x + gx, y, 0});
        vertex({x + gx, y + height, 0});
    }
    imm_end();
    QRL_assert((static_cast<QRL_UDWORD>(height) % static_cast<QRL_UDWORD>(num_y_squares)) == 0,
               "((QRL_UDWORD)height % (QRL_UDWORD)num_y_squares) == 0", SCENES_FILE_NAME, __LINE__);
    imm_begin(LINES, IMM_WALK_DATA);
    for (float gy = 0; gy < height; gy = std::trunc(gy + height / static_cast<float>(num_y_squares))) {
        vertex({x, y + gy, 0});
        vertex({x + width, y + gy, 0});
    }
    imm_end();
    vte.word = saved;
    QRL_regw32(SE_VTE_CNTL, saved);
    FIFO_waitforidle();
}
