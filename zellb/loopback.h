// The loopback tests' capture, measurement and test bodies over the three
// signal paths: the adapter's own first-generation decoder (k1), the capture
// board's (orv) and the adapter's second-generation decoder (k2).
#pragma once
#include "inc/qrl_types.h"
#include "zellb/colour_bars.h"

struct QRL_CFG;

struct TEST;

// Results of the measurements.
constexpr i16 LOOPBACK_PASS = 0, LOOPBACK_PIXEL_FAILURES = 1, LOOPBACK_TOO_FEW = 3;
// The inputs of the first-generation decoder.
constexpr u8 LOOPBACK_COMPOSITE_K1 = 2, LOOPBACK_SVIDEO_K1 = 6;
// The inputs of the second-generation path (0: composite, else S-video).
constexpr u8 LOOPBACK_EITHER_K2 = 0, LOOPBACK_COMPOSITE_K2 = 1, LOOPBACK_SVIDEO_K2 = 2;
// The overlay's surface formats of the captured fields.
constexpr u16 OVERLAY_FORMAT_K1 = 11, OVERLAY_FORMAT_K2 = 12;

i16 loopback_test_k1(TEST* t, u8 input);
i16 loopback_test_orv(TEST* t, u8 input);
i16 loopback_test_k2(TEST* t, u8 input);

void setup_loopback_capture(TEST* t);
void show_capture_overlay(TEST* t, i32 width, i32 height);
void hide_capture_overlay(TEST* t);
// An overlay of the captured field: a request from the defaults with the
// image, clip, zoom and the whole screen, then the keys, gamma, colour
// space and the enable.
void overlay_request(TEST* t, u16 format, i32 width, i32 height, u32 base);

// The byte offset of the first-generation paths' capture buffer 0 in video
// memory: the end of the test's displayed frame.
u32 loopback_field_offset(const QRL_CFG* cfg);

// The edges of one captured line at linear address `line_at` (pairs Y0,
// Cb, Y1, Cr): edge i the first column of bar i, then the end of the last
// bar found; returns the edges written.
int scan_bar_edges(u32 line_at, i32 width, i32 edges[EDGE_COUNT]);
// The search on line 120 of the field at linear address `field_at`, up to
// ten tries until bar 7 is found.
void find_bar_edges_at(u32 field_at, i32 width, i32 edges[EDGE_COUNT]);
void find_bar_edges_k1(TEST* t, i32 width, i32 edges[EDGE_COUNT]);

// One bar's counters of a comparison.
struct BarCount {
    u32 sum_l, sum_s, sum_h;
    u32 fail_l, fail_s, fail_h;
    u32 count, failing;
};
// One try's comparison of lines 121 to 220 of the field at `field_at`,
// overwriting what it read (a failing sample's Cr 0x7E, a passing pair 0).
void compare_field(u32 field_at, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT],
                   BarCount bars[BAR_COUNT]);
// One sample into its bar's sums and counts, judged on the failure bits
// given; returns its judged failure bits.
constexpr u8 ALL_FAILURES = LUMA_FAIL | SATURATION_FAIL | HUE_FAIL;
u8 tally_sample(BarCount& b, const BarLevel& v, const BarLevel& expected, u8 judged);
bool too_few_samples(const BarCount bars[BAR_COUNT]);
// A bar's mean (to 16 bits), and its luma mean shown as 0 above 1000.
u32 bar_mean(u32 sum, u32 count);
u32 luma_mean(const BarCount& b);
bool any_bar_fails(const BarCount bars[BAR_COUNT]);
// The report in the test's frame buffer under the first heading given.
void draw_level_report(TEST* t, const char* heading, const BarLevel expected[BAR_COUNT],
                       const BarCount bars[BAR_COUNT]);
i16 compare_bar_levels_k1(TEST* t, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]);
i16 measure_loopback_k1(TEST* t);

// The decoder programmed for TV standard 0 (NTSC), 1 (PAL) or 2.
void program_k1_standard(u8 standard);
// The test's TV standard: the option's, else the video BIOS's.
u8 loopback_tv_standard(TEST* t);
// The current adapter's first-generation decoder found and started with
// its 27 MHz crystal.
void start_k1_decoder();
// One try's set-up on the current adapter: the standard, the capture
// engine, the input and the decoder's two loopback registers.
void prepare_k1_capture(TEST* t, u8 standard, u8 input);
// A failing result's message for the input.
const char* loopback_message(u8 input, i16 result);

// The capture-board path: the board's decoder and capture engine take the
// adapter under test's TV output; every access to the board lies between
// select_capture_adapter and select_test_adapter.
void find_bar_edges_orv(TEST* t, i32 width, i32 edges[EDGE_COUNT]);
i16 compare_bar_levels_orv(TEST* t, u8 input, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]);
i16 measure_loopback_orv(TEST* t, u8 input);

// The second-generation path.
i16 wait_decoder_lock();
void setup_capture_engine();
// The base of the capture buffers behind the mode's allocated lines.
u32 k2_capture_base();
void setup_k2_capture(TEST* t, const QRL_CFG* cfg);
// One captured line at `line_at` (pairs Cb, Y0, Cr, Y1), `xres` columns:
// each settled transition moves its edge right to where it ends; returns
// the transitions taken (at most ten).
int scan_transitions_k2(u32 line_at, i32 xres, i32 edges[EDGE_COUNT]);
void find_bar_edges_k2(TEST* t, i32 width, i32 edges[EDGE_COUNT]);
i16 compare_bar_levels_k2(TEST* t, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]);
i16 run_k2_loopback(TEST* t, u8 input);
