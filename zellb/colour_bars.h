// The colour bars of the loopback tests and the arithmetic that judges a
// captured sample: the bars' colours, the studio-range conversion to Y, Cb,
// Cr and from there to luma, saturation and hue, and the tolerance windows.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

// The measurement's settings, program-lifetime.
struct LoopbackParams {
    i32 capture_width;
    i32 capture_height;
    float luma_tolerance;        // per cent of the target luma (plus 5)
    float saturation_tolerance;  // per cent of the target saturation (plus 10)
    float hue_tolerance;         // degrees
    u16 edge_margin;           // pixels left out at each side of a bar
    float pass_ratio;            // share of a bar's samples that must pass
    u16 k2_line_count;         // twice the lines the second-generation path reads
    u16 k2_first_line;         // twice its first line
};
extern LoopbackParams loopback_params;
void loopback_params_reset_state();

// Luma in IRE, saturation, hue in degrees (NO_HUE: none).
struct BarLevel {
    float L, S, H;
};
constexpr float NO_HUE = 999.0f;

struct YCbCr {
    u8 Y, Cb, Cr;
};

constexpr int BAR_COUNT = 8;
constexpr int EDGE_COUNT = 10;
constexpr float BAR_LEVEL = 0.75f;

// The failure bits of pixel_level_check.
constexpr u8 LUMA_FAIL = 1, SATURATION_FAIL = 2, HUE_FAIL = 4;

// The colour of the bar at column x of a picture `width` wide.
u8 color_bar_rgb(i32 x, i32 y, i32 width, i32 height, u8* r, u8* g, u8* b, float level);
void rgb_to_ycbcr(u8 r, u8 g, u8 b, u8* y, u8* cb, u8* cr);
void ycbcr_to_lsh(YCbCr sample, BarLevel* out);
void level_window(const BarLevel& target, float* lmin, float* lmax, float* smin, float* smax);
u8 pixel_level_check(const BarLevel& measured, const BarLevel& target);
// True when a bar of `count` samples fails with `failures` of them failing.
bool bar_fails(u32 failures, u32 count);

// Eight bars over the rectangle, in the frame buffer of the test's snapshot
// (draw_color_bars) or of the current adapter (draw_color_bars_orv).
void draw_color_bars(TEST* t, i32 x0, i32 y0, i32 width, i32 height);
void draw_color_bars_orv(TEST* t, i32 x0, i32 y0, i32 width, i32 height);

// The levels the bars drawn on the test's 24-bit screen should measure: the
// pixel at column 10 + i x xres / 8 of line 3, read back.
void expected_bar_levels(TEST* t, YCbCr yuv[BAR_COUNT], BarLevel levels[BAR_COUNT]);
