// The colour bars and the level arithmetic (colour_bars.h).
#include "zellb/colour_bars.h"

#include <cmath>

#include "platform/platform.h"
#include "qrl/draw.h"
#include "qrl/openapp.h"
#include "qrl/pixel.h"
#include "shell/runner.h"

namespace {
// Draws eight colour bars and judges how well captured samples match them. A sample goes from RGB
// or YCbCr to luma, saturation and hue, pixel_level_check compares it with a target and returns
// failure bits, and bar_fails decides from the number of failing samples. expected_bar_levels
// takes the targets from the screen, so the bars must be drawn before it is called. The tolerances
// come from loopback_params at each call, so a change there takes effect at once.
constexpr LoopbackParams INITIAL_PARAMS{720, 240, 10.0f, 10.0f, 10.0f, 8, 0.98f, 120, 280};
// The factor that turns the arc tangent into degrees, as the measurement
// has always used it.
constexpr double DEGREES = 57.29579143;
constexpr float LUMA_MARGIN = 5.0f, SATURATION_MARGIN = 10.0f;
constexpr double SATURATION_GAIN = 1.26;
// With |u| at or below this no hue is computed, which also keeps the division by u away from 0. A
// Cb 8 away from 128 gives 4.57 and no hue; 9 away gives 5.14 and a hue.
constexpr double MIN_HUE_U = 5.0;
// A bright grey sample is taken as 75 % white.
constexpr BarLevel GREY_WHITE{74.0f, 0.0f, NO_HUE};
constexpr float GREY_MIN_L = 20.0f, GREY_MAX_S = 5.0f, GREY_MIN_H = 990.0f;
constexpr i32 EXPECTED_LINE = 3, EXPECTED_COLUMN = 10;

// Truncates and wraps rather than clamps. The conversion below stays within 16 to 240 for byte
// inputs, so nothing wraps there.
u8 low_byte(double v) { return static_cast<u8>(static_cast<i32>(v) & 0xFF); }
}  // namespace

LoopbackParams loopback_params = INITIAL_PARAMS;
void loopback_params_reset_state() { loopback_params = INITIAL_PARAMS; }

u8 color_bar_rgb(i32 x, i32, i32 width, i32, u8* r, u8* g, u8* b, float level) {
    // Green changes every half of the width, red every quarter and blue every eighth, giving
    // white, yellow, cyan, green, magenta, red, blue, black. At width 640, column 80 gives f =
    // 0.125: green and red on, blue off. The width must not be 0.
    float f = static_cast<float>(x) / static_cast<float>(width);
    // Columns past the width repeat the pattern.
    f -= std::trunc(f);
    float gv = static_cast<i32>(2 * f) % 2 == 0 ? level : 0.0f;
    float rv = static_cast<i32>(4 * f) % 2 == 0 ? level : 0.0f;
    float bv = static_cast<i32>(8 * f) % 2 == 0 ? level : 0.0f;
    // At the 75 % level white alone is raised to 255, while a lit component of another bar is 191.
    // The exact comparison works because the values are copies of the level, not results of
    // arithmetic.
    if (rv == BAR_LEVEL && gv == BAR_LEVEL && bv == BAR_LEVEL) rv = gv = bv = 1.0f;
    *r = static_cast<u8>(static_cast<i32>(rv * 255));
    *g = static_cast<u8>(static_cast<i32>(gv * 255));
    *b = static_cast<u8>(static_cast<i32>(bv * 255));
    return *b;
}

void rgb_to_ycbcr(u8 r, u8 g, u8 b, u8* y, u8* cb, u8* cr) {
    *y = low_byte(0.257 * r + 0.504 * g + 0.098 * b + 16 + 0.5);
    *cb = low_byte(-0.148 * r - 0.291 * g + 0.439 * b + 128 + 0.5);
    *cr = low_byte(0.439 * r - 0.368 * g - 0.071 * b + 128 + 0.5);
}

void ycbcr_to_lsh(YCbCr s, BarLevel* out) {
    // Integer division, so L is a whole number: Y 161 gives 14500 / 219 = 66.
    out->L = static_cast<float>((static_cast<i32>(s.Y) - 16) * 100 / 219);
    const double u = (static_cast<i32>(s.Cb) - 128) * (128.0 / 224.0);
    const double v = (static_cast<i32>(s.Cr) - 128) * (182.0 / 224.0);
    out->S = static_cast<float>(SATURATION_GAIN * std::sqrt(u * u + v * v));
    if (std::fabs(u) > MIN_HUE_U) {
        double h = std::atan(v / u) * DEGREES;
        // The arc tangent covers only -90 to 90 degrees, so the signs choose the quadrant. Yellow
        // at 191, 191, 0 has Cb 44 and Cr 142, hence u = -48 and v = 11.4; the arc tangent of
        // -13.3 becomes a hue of 166.7.
        if (u < 0)
            h += 180;
        else if (v < 0)
            h += 360;
        out->H = static_cast<float>(h);
    } else {
        out->H = NO_HUE;
    }
}

void level_window(const BarLevel& t, float* lmin, float* lmax, float* smin, float* smax) {
    // The fixed margins keep the window open for targets near 0. With 10 % tolerance a luma of 50
    // allows 40 to 60, and a luma of 0 allows -5 to 5.
    const float lt = loopback_params.luma_tolerance, st = loopback_params.saturation_tolerance;
    *lmin = t.L - t.L * lt / 100 - LUMA_MARGIN;
    *lmax = t.L * (1 + lt / 100) + LUMA_MARGIN;
    *smin = t.S - t.S * st / 100 - SATURATION_MARGIN;
    *smax = t.S * (1 + st / 100) + SATURATION_MARGIN;
}

u8 pixel_level_check(const BarLevel& m, const BarLevel& t) {
    float lmin = 0, lmax = 0, smin = 0, smax = 0;
    level_window(t, &lmin, &lmax, &smin, &smax);
    u8 bits = 0;
    if (m.L < lmin || m.L > lmax) bits |= LUMA_FAIL;
    if (m.S < smin || m.S > smax) bits |= SATURATION_FAIL;
    const float ht = loopback_params.hue_tolerance;
    // A target without a hue is 999, so a sample without one passes and a real hue fails.
    if (t.H - ht > m.H || t.H + ht < m.H) bits |= HUE_FAIL;
    // A grey sample may also pass on luma as 75 % white, here 61.6 to 86.4 at 10 %. Only the luma
    // bit is cleared; saturation and hue failures stand.
    if (m.L > GREY_MIN_L && m.S < GREY_MAX_S && m.H > GREY_MIN_H) {
        level_window(GREY_WHITE, &lmin, &lmax, &smin, &smax);
        if (m.L >= lmin && m.L <= lmax) bits &= static_cast<u8>(~LUMA_FAIL);
    }
    return bits;
}

bool bar_fails(u32 failures, u32 count) {
    // The required passes are truncated, which rounds the allowance up: at 0.98, 100 samples allow
    // 2 failures and 10 samples allow 1.
    const u32 allowed = count - static_cast<u32>(static_cast<float>(count) * loopback_params.pass_ratio);
    return failures > allowed;
}

namespace {
void draw_bars(const QRL_CFG* cfg, i32 x0, i32 y0, i32 width, i32 height) {
    const i32 bar = width / BAR_COUNT;
    // A width below 8 gives a step of 0, with which the loop would never end.
    if (bar <= 0) return;
    for (i32 x = x0; x < x0 + width; x += bar) {
        u8 r = 0, g = 0, b = 0;
        color_bar_rgb(x, y0, width, height, &r, &g, &b, BAR_LEVEL);
        fb_fill_rect(x, y0, bar, height, u32{r} << 16 | u32{g} << 8 | b, cfg);
    }
}
}  // namespace

void draw_color_bars(TEST* t, i32 x0, i32 y0, i32 width, i32 height) { draw_bars(t->cfg, x0, y0, width, height); }

void draw_color_bars_orv(TEST*, i32 x0, i32 y0, i32 width, i32 height) {
    draw_bars(QRL_get_cfgptr(0), x0, y0, width, height);
}

void expected_bar_levels(TEST* t, YCbCr yuv[BAR_COUNT], BarLevel levels[BAR_COUNT]) {
    for (i32 i = 0; i < BAR_COUNT; ++i) {
        // Multiplied before dividing, so the columns at xres 640 are 10, 90, 170 and so on. A bar
        // must be wider than 10 pixels for its column to fall inside it.
        const u32 at = t->cfg->fb_pointer + QRL_pixel_address(EXPECTED_COLUMN + i * t->cfg->xres / BAR_COUNT,
                                                              EXPECTED_LINE);
        // The bytes of a pixel lie in memory as blue, green, red.
        const u8 b = plat_peek8(at), g = plat_peek8(at + 1), r = plat_peek8(at + 2);
        rgb_to_ycbcr(r, g, b, &yuv[i].Y, &yuv[i].Cb, &yuv[i].Cr);
        ycbcr_to_lsh(yuv[i], &levels[i]);
    }
}
