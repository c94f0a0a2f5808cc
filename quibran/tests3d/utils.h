// What the 3D, transform-and-lighting and packet tests share: the common 3D
// library start, the IDCT test's fixed engine state, bypass and z-bias, the
// default transform-and-lighting state, the viewport, depth-range and view
// set-ups (which also set up the immediate-mode layer), the choice between
// packets and register writes, the Z buffer, the checksum-and-prompt step,
// the eight-colour rule and the test scenes.
#pragma once
#include "inc/qrl_types.h"
#include "quibran/tests3d/immediate.h"

struct TEST;

// Engine state.
// The register := 0 through the current 32-bit register write, its shadow
// word := 0, marked changed or clean.
void zero_shadowed(u32 reg, bool changed);
// The vertex-format and texture shadows cleared, Primlib_3d::init, and the
// common culling, shading, fog and blend settings.
void init_primlib_3d();
// The fixed engine state of the IDCT and motion-compensation test for a
// mode of `pitch` pixels per line; written past the shadow.
void setup_idct_3d_engine(i16 pitch);
// SE_VAP_CNTL_STATUS bit 8 (0 or 1), read first.
void set_tcl_bypass(u8 bypass);
// Kind 0, 1, 2: SE_CNTL bit 18, 17, 16; other kinds only write SE_CNTL.
void enable_zbias(u8 kind);
void set_zbias(float factor, float constant);
// The default TCL control fields in the shadow; with flush 1 the changed
// ones written (flush_tcl_state).
void tcl_default_state(u8 flush);
// Each changed TCL control register written, in order, and marked clean.
void flush_tcl_state();

// View set-ups.  y = 0 is the bottom edge of the screen.
void set_viewport(float x, float y, float w, float h);
// Near and far clamped to [0, 1].
void set_depth_range(float near_value, float far_value);
// Depth range (0, 1), the full viewport, and a 60-degree perspective on the
// projection stack, which stays the current one.
void setup_3d_projection(float width, float height);
// Depth range (0, 1) and the full viewport, the viewport transform on unless
// no_vte; returns width / height.
float setup_3d_viewport(float width, float height, u8 no_vte);
void setup_3d_view(float width, float height, const ImmFormatPair* input, const ImmFormatPair* output,
                   u8 transform_mode, u8 emit_path);
void setup_3d_view_formats(float width, float height, u32 input0, u32 input1, u8 transform_mode, u8 emit_path);
float setup_3d_tcl_view(float width, float height, const ImmFormatPair* input, u8 transform_mode, u8 emit_path,
                        u8 no_vte, const ImmFormatPair* output);

// 1 with *emit_path 1 (packets) for `pm4` and a PM4 mode value of 6 or
// more, else 1 with *emit_path 2 (register writes) for `vtxbufloc`, else 9:
// the caller skips the mode.
i16 choose_emit_path(i16 pm4, i32 pm4mode, i16 vtxbufloc, u8* emit_path);

// Z buffer.
// A Z buffer right behind a colour buffer of the same size, filled with
// 0xFFFFFFFF and enabled with the depth test "less or equal".
void setup_z_buffer(u32 width, u32 height, u32 bits_per_pixel);
void clear_z_buffer();
struct ZBufferRecord {
    u32 linear;  // 0: none set up
    u32 dwords;
};
const ZBufferRecord& z_buffer_record();

// The screen checksum against the mode's reference, a difference reported,
// the status word handed to the sub-test prompt; returns the sub-test repeat
// count when the operator pressed ESC, else 0.
i32 check_subtest_checksum(i32 subtest, i16* status, i16* result, i16* prompt, TEST* test);

// Colours.
struct Rgb {
    float r, g, b;
};
// k mod 8: grey, blue, green, cyan, red, magenta, yellow, white; a negative
// k is an assertion.
Rgb cycle_color(i32 k);
// The RB3D_CNTL colour format of a depth: 8 → 2, 15 and 16 → 5, 24 → 7,
// 32 → 8, other → 0x3D.
u8 color_format_for_bpp(u32 bits_per_pixel);

// Scenes, through the immediate-mode layer with walk 3 and the matrix stacks.
void draw_point_ring(float x, float y, float radius, i32 count);
void draw_line_axes();
void draw_zbias_ring(i32 count, float distance, float size);
void DrawColorfulSphere(float radius, i32 slices, i32 stacks);
void draw_basic_primitives();
void draw_grid(float x, float y, float width, float height, i32 num_x_squares, i32 num_y_squares);

// No Z buffer recorded.
void tests3d_utils_reset_state();
