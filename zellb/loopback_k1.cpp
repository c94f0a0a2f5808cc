// The first-generation paths: the capture set-up, the overlay that shows
// the captured field, the bar-edge search, the level comparison with its
// report, the measurement driver, the per-standard decoder programming and
// the body of the tests over the adapter's own decoder.
#include "zellb/loopback.h"

#include <cstdio>
#include <cstring>

#include "display/overlay.h"
#include "platform/platform.h"
#include "qrl/draw.h"
#include "qrl/fifo.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "videoin/capture_port.h"
#include "videoin/k1.h"
#include "videoin/k1_standards.h"
#include "videoin/vip.h"
#include "zellb/colour_bars.h"
#include "zellb/zellb.h"

using namespace qrl_reg;
using namespace qrl_k1;
using namespace qrl_field;

namespace {
// One field of 720 x 240 at 2 bytes a pixel is 345600 bytes; CAPTURE_PITCH is one such line, 720 x
// 2.
constexpr u32 FIELD_BYTES = 720 * 240 * 2;
constexpr u32 CAPTURE_PITCH = 1440;
// The first-generation decoder's capture format.
constexpr u32 CONFIG_K1_FORMAT =
    CAP0_CONFIG_BIT_0.mask() | CAP0_CONFIG_BITS_4_5.place(1) | CAP0_CONFIG_BITS_7_8.place(1);
constexpr u16 FIRST_LINE_K1 = 22;
constexpr i32 EDGE_LINE = 120, FIRST_COMPARE_LINE = 121, COMPARE_LINES = 100;
constexpr int EDGE_TRIES = 10, COMPARE_TRIES = 10, COMPARE_RUNS = 3, BODY_TRIES = 3;
constexpr u32 MIN_SAMPLES = 5;
constexpr u8 FAIL_MARK = 0x7E;


u32 frame_bytes(const QRL_CFG* cfg) { return loopback_field_offset(cfg); }

// The luma comes from the pair's second pixel (byte 2); byte 0, the first pixel's luma, is not
// used.
YCbCr k1_sample(u32 pair_at) { return {plat_peek8(pair_at + 2), plat_peek8(pair_at + 1), plat_peek8(pair_at + 3)}; }

// The colours of the report texts in the test's mode.
void report_text(TEST* t, i32 x, i32 y, const char* text) {
    const u32 black = QRL_get_color(0);
    // The box is cleared first, 8 pixels a character, so that a new figure does not mix with the
    // one drawn there on an earlier try.
    fb_fill_rect(x, y, 8 * static_cast<i32>(std::strlen(text)), 12, black, t->cfg);
    QRL_draw_text(x, y, QRL_get_color(15), black, 0, text, t->font, t->cfg);
}

}  // namespace

u8 tally_sample(BarCount& b, const BarLevel& v, const BarLevel& expected, u8 judged) {
    // The sums are whole numbers, so a fraction is dropped at each addition.
    b.sum_l = static_cast<u32>(b.sum_l + v.L);
    b.sum_s = static_cast<u32>(b.sum_s + v.S);
    b.sum_h = static_cast<u32>(b.sum_h + v.H);
    // Failures outside `judged` are neither counted nor returned. A sample that fails in both luma
    // and hue raises fail_l and fail_h, but `failing` only once.
    const u8 bits = pixel_level_check(v, expected) & judged;
    if (bits & LUMA_FAIL) ++b.fail_l;
    if (bits & SATURATION_FAIL) ++b.fail_s;
    if (bits & HUE_FAIL) ++b.fail_h;
    ++b.count;
    if (bits != 0) ++b.failing;
    return bits;
}

// An empty bar has the mean 0, which avoids a division by zero.
u32 bar_mean(u32 sum, u32 count) { return count == 0 ? 0 : static_cast<u16>(sum / count); }

u32 luma_mean(const BarCount& b) {
    const u32 mean = bar_mean(b.sum_l, b.count);
    return mean > 1000 ? 0 : mean;  // a sum that went below zero
}

u32 loopback_field_offset(const QRL_CFG* cfg) {
    // For 800 x 600 at 16 bits: 7680000 / 8 = 960000 bytes. The division comes last so that depths
    // below 8 bits are not rounded away.
    return static_cast<u32>(cfg->xres) * static_cast<u32>(cfg->yres) * static_cast<u32>(cfg->depth) / 8;
}

// ---------------------------------------------------------------------------
void setup_loopback_capture(TEST* t) {
    // Four fields lie behind the displayed frame: buffer 0 at b, its even field at b + 345600,
    // buffer 1 at b + 691200 and its even field at b + 1036800. Video memory must have 1382400
    // bytes free after the frame.
    const u32 b = frame_bytes(t->cfg);
    cap0_reset();
    cap0_set_cfg29(CAP0_CONFIG_BIT_29.mask());
    QRL_regw32(CAP0_CONFIG, QRL_regr32(CAP0_CONFIG) & ~CAP0_CONFIG_BITS_8_15);
    QRL_regw32(CAP0_CONFIG, (QRL_regr32(CAP0_CONFIG) & ~CAP0_CONFIG_LOW) | CONFIG_K1_FORMAT);
    cap0_trigger(1);
    cap0_set_cfg23_24(CAP0_CONFIG_BITS_23_24.place(1));
    cap0_set_cfg19_20(0);
    cap0_set_cfg21_22(0);
    cap0_set_window(0, FIRST_LINE_K1, 720, 240);
    cap0_set_buf0(b, CAPTURE_PITCH);
    cap0_set_buf1(b + 2 * FIELD_BYTES, CAPTURE_PITCH);
    cap0_set_buf0_even(b + FIELD_BYTES);
    cap0_set_buf1_even(b + 3 * FIELD_BYTES);
    videomux_set_bits(1);
    cap0_clock_on();
    QRL_regw32(OV0_AUTO_FLIP_CNTRL, QRL_regr32(OV0_AUTO_FLIP_CNTRL) & ~OV0_AUTO_FLIP_CNTRL_SOURCE.mask());
    QRL_regw32(OV0_TEST, QRL_regr32(OV0_TEST) | OV0_TEST_BIT_4.mask());
    // Enabled last, when the window and all four buffer addresses are set, so that no field lands
    // at an old address.
    cap0_enable();
}

void overlay_request(TEST* t, u16 format, i32 width, i32 height, u32 base) {
    OVERLAY_REQUEST r{};
    // The defaults come first because the assignments below override part of them.
    ovl_set_defaults(&r);
    r.Format = format;
    r.ImageWidth = static_cast<u16>(width);
    r.ImageHeight = static_cast<u16>(height);
    // Clip and destination limits are the last column and line themselves, hence the - 1; the zoom
    // limits are the full width and height.
    r.ClipLeft = 0, r.ClipRight = static_cast<u16>(width - 1);
    r.ClipTop = 0, r.ClipBottom = static_cast<u16>(height - 1);
    r.ZoomLeft = 0.0, r.ZoomRight = width, r.ZoomTop = 0.0, r.ZoomBottom = height;
    r.DstLeft = 0, r.DstRight = static_cast<u16>(t->cfg->xres - 1);
    r.DstTop = 0, r.DstBottom = static_cast<u16>(t->cfg->yres - 1);
    r.BaseAddress = base;
    ovl_configure(&r);
    ovl_key_default();
    ovl_set_gamma(0);
    ovl_set_color_space(1, format);
    ovl_enable();
}

void show_capture_overlay(TEST* t, i32 width, i32 height) {
    overlay_request(t, OVERLAY_FORMAT_K1, width, height, frame_bytes(t->cfg));
}

void hide_capture_overlay(TEST*) {
    QRL_regw32(OV0_SCALE_CNTL, QRL_regr32(OV0_SCALE_CNTL) & ~OV0_SCALE_CNTL_ON.mask());
    // The wait is made only with the CRTC enabled, since without it there may be no vertical blank
    // to wait for.
    if (QRL_regr32(CRTC_GEN_CNTL) & CRTC_GEN_CNTL_ENABLE.mask()) QRL_wait_vblank(1);
}

// ---------------------------------------------------------------------------
namespace {
struct BarRule {
    float h_low, h_high;  // hue window (exclusive); h_low < 0: the white or black rule
    i32 distance;         // more than this from the previous edge
};
// One rule a bar, in order from left to right. The first and last want a hue value above 800,
// beyond the windows of the coloured bars, and are told apart by luma: above 65 or below 25.
constexpr BarRule BAR_RULES[BAR_COUNT] = {
    {-1, 0, 0},      {150, 180, 15}, {268, 298, 40}, {225, 255, 40},
    {45, 75, 40},    {88, 118, 40},  {330, 360, 40}, {-1, 0, 40},
};

bool matches(int n, const BarLevel& v, i32 column, i32 previous) {
    const BarRule& rule = BAR_RULES[n];
    // The distance keeps a stray match near the last edge from counting as the next bar: with bar
    // 1 at column 100, bar 2 can start at 142 at the earliest.
    if (n > 0 && column - previous <= rule.distance) return false;
    if (n == 0) return v.L > 65 && v.H > 800;
    if (n == BAR_COUNT - 1) return v.H > 800 && v.L < 25;
    return v.H > rule.h_low && v.H < rule.h_high;
}
}  // namespace

// One line of the captured field at `line_at`: the edges found; returns how
// many.
int scan_bar_edges(u32 line_at, i32 width, i32 edges[EDGE_COUNT]) {
    int n = 0;
    // Two columns at a time, since a pair of pixels shares its Cb and Cr. Only the bar next in
    // order is looked for, so one bar not found stops the ones after it from being found.
    for (i32 c = 0; c < width && n < BAR_COUNT; c += 2) {
        BarLevel v{};
        ycbcr_to_lsh(k1_sample(line_at + 2 * static_cast<u32>(c)), &v);
        if (matches(n, v, c, n > 0 ? edges[n - 1] : 0)) edges[n++] = c;
    }
    // An odd margin would put the sample addresses in the middle of a pair. The change is made in
    // the shared loopback_params, where compare_field reads the margin later.
    loopback_params.edge_margin &= static_cast<u16>(~1u);
    if (n > 0) {
        // The end of the last bar is not measured but taken from the width of bar 0, less the
        // margin. With edges 10 and 98, a margin of 4 and the last bar at 626: 88 - 4 + 626 = 710.
        edges[n] = ((edges[1] - edges[0]) - loopback_params.edge_margin + edges[n - 1]) & ~1;
        ++n;
    }
    return n;
}

// A poor search is not reported here. Bars whose edges stay 0 get no samples in compare_field, and
// the comparison then ends with LOOPBACK_TOO_FEW.
void find_bar_edges_at(u32 field_at, i32 width, i32 edges[EDGE_COUNT]) {
    QRL_wait_ticks(10);
    // At a width of 720 the line starts 1440 x 120 = 172800 bytes into the field.
    const u32 line_at = field_at + 2 * static_cast<u32>(width) * EDGE_LINE;
    int found = 0;
    for (int tries = 0; tries < EDGE_TRIES && found <= BAR_COUNT - 1; ++tries) {
        QRL_wait_ticks(5);
        found = scan_bar_edges(line_at, width, edges);
    }
}

void find_bar_edges_k1(TEST* t, i32 width, i32 edges[EDGE_COUNT]) {
    find_bar_edges_at(t->cfg->fb_pointer + frame_bytes(t->cfg), width, edges);
}

// The comparison of one field's samples with the expected levels; the
// counters of each bar.  `mark` overwrites what was read: a failing
// sample's Cr with 0x7E, a passing pair with zeros.
void compare_field(u32 field_at, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT],
                   BarCount bars[BAR_COUNT]) {
    // Each call counts from zero, so the tries do not add up.
    std::memset(bars, 0, sizeof(BarCount) * BAR_COUNT);
    const i32 margin = loopback_params.edge_margin;
    for (i32 line = FIRST_COMPARE_LINE; line < FIRST_COMPARE_LINE + COMPARE_LINES; ++line) {
        const u32 line_at = field_at + CAPTURE_PITCH * static_cast<u32>(line);
        for (int i = 0; i < BAR_COUNT; ++i) {
            // The margin comes off both sides of the bar and each pair gives one sample: edges 10
            // and 98 with margin 4 give (88 - 8) / 2 = 40 a line, 4000 over the 100 lines. Zero or
            // a negative number leaves the bar empty.
            const i32 samples = (edges[i + 1] - edges[i] - 2 * margin) / 2;
            for (i32 k = 0; k < samples; ++k) {
                const u32 at = line_at + 2 * static_cast<u32>(edges[i] + margin + 2 * k);
                BarLevel v{};
                ycbcr_to_lsh(k1_sample(at), &v);
                const u8 bits = tally_sample(bars[i], v, expected[i], ALL_FAILURES);
                if (bits != 0) {
                    // The marks destroy the field, so a further comparison needs a newly captured
                    // one.
                    plat_poke8(at + 3, FAIL_MARK);
                } else {
                    plat_poke32(at, 0);
                }
            }
        }
    }
}

// One bar with fewer than five samples is enough to make the whole comparison void.
bool too_few_samples(const BarCount bars[BAR_COUNT]) {
    for (int i = 0; i < BAR_COUNT; ++i)
        if (bars[i].count < MIN_SAMPLES) return true;
    return false;
}

bool any_bar_fails(const BarCount bars[BAR_COUNT]) {
    for (int i = 0; i < BAR_COUNT; ++i)
        if (bar_fails(bars[i].failing, bars[i].count)) return true;
    return false;
}

void draw_level_report(TEST* t, const char* heading, const BarLevel expected[BAR_COUNT],
                       const BarCount bars[BAR_COUNT]) {
    report_text(t, 300, 6, heading);
    report_text(t, 300, 60, "Actual levels");
    report_text(t, 300, 116, "Pixel failures");
    char text[64];
    for (int i = 0; i < BAR_COUNT; ++i) {
        // Each bar has its own column, 100 pixels wide: bar 0 at x = 10, bar 7 at x = 710. Down
        // the column come the target levels, the measured means, the failure counts and the share
        // that passed.
        const i32 x = 10 + 100 * i;
        const BarCount& b = bars[i];
        const auto line = [&](i32 y, const char* format, double value) {
            std::snprintf(text, sizeof text, format, value);
            report_text(t, x, y, text);
        };
        const auto count = [&](i32 y, const char* format, u32 value) {
            std::snprintf(text, sizeof text, format, static_cast<int>(value));
            report_text(t, x, y, text);
        };
        line(20, "L: %4.1f ", expected[i].L);
        line(34, "S: %4.1f ", expected[i].S);
        line(48, "C: %4.1f ", expected[i].H);
        line(74, "L: %4.1f ", luma_mean(b));
        line(88, "S: %4.1f ", bar_mean(b.sum_s, b.count));
        line(102, "C: %4.1f ", bar_mean(b.sum_h, b.count));
        count(130, "L: %4d ", b.fail_l);
        count(144, "S: %4d ", b.fail_s);
        count(158, "C: %4d ", b.fail_h);
        const auto percent = [&](u32 failures) {
            // This is the share of passing samples: 10 failures in 200 give 95. An empty bar shows
            // 100 and is not divided by its count.
            return b.count == 0 ? 100.0 : 100.0 - 100.0 * failures / b.count;
        };
        line(172, "L%%: %3.2f ", percent(b.fail_l));
        line(186, "S%%: %3.2f ", percent(b.fail_s));
        line(200, "C%%: %3.2f ", percent(b.fail_h));
    }
}

i16 compare_bar_levels_k1(TEST* t, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]) {
    const u32 field_at = t->cfg->fb_pointer + frame_bytes(t->cfg);
    BarCount bars[BAR_COUNT];
    bool failed = true;
    for (int tries = 0; tries < COMPARE_TRIES && failed; ++tries) {
        // The wait grows with each try, from 2 ticks to 20 on the tenth, which gives the picture
        // more time to settle.
        QRL_wait_ticks(2 * (tries + 1));
        // Capture stops while the field is read and marked; otherwise new data could arrive in the
        // middle of the comparison.
        cap0_disable();
        compare_field(field_at, expected, edges, bars);
        if (too_few_samples(bars)) return LOOPBACK_TOO_FEW;
        draw_level_report(t, "Target levels [Input 0] [Comb 0]", expected, bars);
        failed = any_bar_fails(bars);
        // Capture runs again so that a fresh field replaces the marked one before the next try.
        cap0_enable();
    }
    return failed ? LOOPBACK_PIXEL_FAILURES : LOOPBACK_PASS;
}

i16 measure_loopback_k1(TEST* t) {
    i32 edges[EDGE_COUNT] = {};
    vip_write(get_k1_vip_device(), k1_vip_address(K1_REG_07A), 0x01000100, 4);
    // The bars must be on the screen before the edge search, which looks for them in the captured
    // picture.
    draw_color_bars(t, 0, 0, t->cfg->xres, t->cfg->yres);
    YCbCr yuv[BAR_COUNT];
    BarLevel expected[BAR_COUNT];
    expected_bar_levels(t, yuv, expected);
    find_bar_edges_k1(t, loopback_params.capture_width, edges);
    i16 result = LOOPBACK_PASS;
    // The result of the last run alone counts; the earlier ones are overwritten.
    for (int run = 0; run < COMPARE_RUNS; ++run) result = compare_bar_levels_k1(t, expected, edges);
    // The buffer now stands still, so the overlay that loopback_test_k1 may show holds the field
    // as last written.
    cap0_disable();
    return result;
}

// ---------------------------------------------------------------------------
void program_k1_standard(u8 standard) {
    switch (standard) {
        case 1:
            k1_set_standard(6);
            k1_write_reg(K1_REG_186, 0x002C009A);
            k1_write_reg(K1_REG_187, 0x00F002D0);
            k1_write_reg(K1_REG_180, 0x00012549);
            k1_write_reg(K1_REG_181, 0x0000B6B6);
            k1_write_reg(K1_REG_182, 0x00029052);
            break;
        case 2:
            k1_program_standard(8);
            k1_write_reg(K1_REG_180, 0x00010000);
            k1_write_reg(K1_REG_170, 0x0439009A);
            k1_write_reg(K1_REG_186, 0x002C00F0);
            k1_write_reg(K1_REG_187, 0x01200400);
            return;  // the capture size stays
        // Takes standard 0 and any code other than 1 and 2.
        default:
            k1_program_standard(0);
            k1_write_reg(K1_REG_180, 0x00010000);
            k1_write_reg(K1_REG_170, 0x0363006B);
            k1_write_reg(K1_REG_186, 0x0023006B);
            k1_write_reg(K1_REG_187, 0x00F002F4);
            break;
    }
    // The same size as the window set in setup_loopback_capture; the edge search uses this width
    // to find its line.
    loopback_params.capture_width = 720;
    loopback_params.capture_height = 240;
}

u8 loopback_tv_standard(TEST* t) {
    const ZellbOptions& o = *static_cast<ZellbOptions*>(t->options);
    // Only 0 and 1 are taken from the options; any other value, 2 included, leaves the choice to
    // the video BIOS.
    if (o.tv_standard == 0 || o.tv_standard == 1) return static_cast<u8>(o.tv_standard);
    return query_tv_standard_code(1);
}

// Any input but composite gets the S-video texts, and any result but pixel failures,
// LOOPBACK_TOO_FEW among them, the "Fail to capture" text.
const char* loopback_message(u8 input, i16 result) {
    if (input == LOOPBACK_COMPOSITE_K1)
        return result == LOOPBACK_PIXEL_FAILURES ? "TV Composite Capture with pixels failures."
                                                 : "Fail to capture TV Composite.";
    return result == LOOPBACK_PIXEL_FAILURES ? "TV S-Video Capture with pixels failures." : "Fail to capture S-Video.";
}

void prepare_k1_capture(TEST* t, u8 standard, u8 input) {
    program_k1_standard(standard);
    setup_loopback_capture(t);
    k1_select_input(input);
    k1_write_reg(K1_REG_122, 0x82);
    k1_write_reg(K1_REG_124, 0x10);
}

void start_k1_decoder() {
    const u8 device = vip_find_device();
    // The device number goes to two places: the k1 routines and the hooks' variable, which
    // measure_loopback_k1 reads for its own VIP write. Both must name the same device.
    k1_set_device(device);
    set_k1_vip_device(device);
    k1_start();
    k1_set_xtal27();
}

// Each repeat makes up to three tries, each with a full set-up, and stops at the first pass. Only
// the last try's result is reported, so a pass after a failed try counts as a pass.
i16 loopback_test_k1(TEST* t, u8 input) {
    start_k1_decoder();
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    const u8 standard = loopback_tv_standard(t);
    const ZellbOptions& o = *static_cast<ZellbOptions*>(t->options);
    for (i32 repeat = 0; repeat < t->var->subtest_repeat; ++repeat) {
        // Starts as a failure so that the first try is made.
        i16 result = 1;
        for (int tries = 0; tries < BODY_TRIES && result != LOOPBACK_PASS; ++tries) {
            prepare_k1_capture(t, standard, input);
            result = measure_loopback_k1(t);
        }
        if (result != LOOPBACK_PASS)
            zellb_report_error(&error_flag, &status, saved_status, t, loopback_message(input, result));
        // The captured field is shown on request, or after a failure if overlayerror is 1, and
        // stays until a key is pressed.
        if (o.overlay == 1 || (result != LOOPBACK_PASS && o.overlayerror == 1)) {
            flushpc_free();
            show_capture_overlay(t, loopback_params.capture_width, loopback_params.capture_height);
            plat_getch();
        }
        t->var->subtest_current = repeat;
        if (shell_subtest_prompt(t) == 1) break;
    }
    // Also reached when the prompt ends the repeats early, so overlay and capture are off
    // whichever way the loop ends.
    hide_capture_overlay(t);
    ovl_disable();
    cap0_disable();
    // Gets the address of status, so the value must be returned after this call, not before.
    shell_test_end(saved_status, abort_request, &status, t);
    return status;
}
