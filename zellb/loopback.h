// The loopback tests' capture, measurement and test bodies over the three
// signal paths: the adapter's own first-generation decoder (k1), the capture
// board's (orv) and the adapter's second-generation decoder (k2).
#pragma once
#include "inc/qrl_types.h"
#include "zellb/colour_bars.h"

struct TEST;

// Results of the measurements.
constexpr i16 LOOPBACK_PASS = 0, LOOPBACK_PIXEL_FAILURES = 1, LOOPBACK_TOO_FEW = 3;
// The inputs of the first-generation decoder.
constexpr u8 LOOPBACK_COMPOSITE_K1 = 2, LOOPBACK_SVIDEO_K1 = 6;
// The overlay's surface format of the first-generation captured field.
constexpr u16 OVERLAY_FORMAT_K1 = 11;

i16 loopback_test_k1(TEST* t, u8 input);

void setup_loopback_capture(TEST* t);
void show_capture_overlay(TEST* t, i32 width, i32 height);
void hide_capture_overlay(TEST* t);
// An overlay of the captured field: a request from the defaults with the
// image, clip, zoom and the whole screen, then the keys, gamma, colour
// space and the enable.
void overlay_request(TEST* t, u16 format, i32 width, i32 height, u32 base);

// The edges of one captured line at linear address `line_at` (pairs Y0,
// Cb, Y1, Cr): edge i the first column of bar i, then the end of the last
// bar found; returns the edges written.
int scan_bar_edges(u32 line_at, i32 width, i32 edges[EDGE_COUNT]);
void find_bar_edges_k1(TEST* t, i32 width, i32 edges[EDGE_COUNT]);
i16 compare_bar_levels_k1(TEST* t, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]);
i16 measure_loopback_k1(TEST* t);

// The decoder programmed for TV standard 0 (NTSC), 1 (PAL) or 2.
void program_k1_standard(u8 standard);
// The test's TV standard: the option's, else the video BIOS's.
u8 loopback_tv_standard(TEST* t);
