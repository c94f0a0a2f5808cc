// The pattern generator of the visual tests: the standard-colour writes, the
// nineteen patterns, and the colour bands, grey ramps and converging lines.
#include "quibran/patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "primlib/engine2d/engine2d.h"
#include "shell/fonts.h"
#include "quibran/memtutil.h"
#include "platform/platform.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "shell/runner.h"

namespace {

// Standard values of the two colours the ramps change, and the values the
// ramp patterns leave in them.
constexpr u32 STD_COLOUR_7 = 0xB6, STD_COLOUR_9 = 0x3;

void set_colours_7_9(u32 colour7, u32 colour9, bool with_88_row) {
    QRL_std_colors[COLOR_ROW_8][7] = colour7;
    QRL_std_colors[COLOR_ROW_8][9] = colour9;
    if (!with_88_row) return;
    QRL_std_colors[COLOR_ROW_16_88][7] = colour7;
    QRL_std_colors[COLOR_ROW_16_88][9] = colour9;
}

u32 white() { return QRL_get_color(15); }
u32 black() { return QRL_get_color(0); }

// The pixel format of a 16-bpp mode; format 0 is 565, as for the standard colours.
i16 format16(const QRL_CFG* cfg) { return cfg->pixel_format == PIXFMT_DEFAULT ? PIXFMT_565 : cfg->pixel_format; }

bool is_8bpp_or_88(const QRL_CFG* cfg) {
    return cfg->depth == 8 || (cfg->depth == 16 && cfg->pixel_format == PIXFMT_88);
}

void fill_screen(u32 colour, const QRL_CFG* cfg) { fb_fill_rect(0, 0, cfg->xres, cfg->yres, colour, cfg); }

// A rectangle cut at the right edge of the screen.
void fill_cut(i32 x, i32 y, i32 width, i32 height, u32 colour, const QRL_CFG* cfg) {
    width = std::min<i32>(width, cfg->xres - x);
    if (width > 0 && height > 0) fb_fill_rect(x, y, width, height, colour, cfg);
}

// Columns of a ramp across the screen: column k (from 1) is `width` wide, one
// pixel wider when the count does not divide the screen and k is a multiple
// of the widening interval; each is cut at the right edge.
template <class Column>
void ramp_columns(const QRL_CFG* cfg, i32 count, Column column) {
    const i32 xres = cfg->xres;
    const i32 width = xres / count;
    const i32 rest = xres % count;
    const i32 widen = rest != 0 ? count / rest : 0;
    i32 x = 0;
    for (i32 k = 1; x < xres; ++k) {
        const i32 w = std::min(width + ((widen != 0 && k % widen == 0) ? 1 : 0), xres - x);
        if (w > 0) column(k, x, w);
        x += w;
    }
}

// The character block: codes from 0 counting up as a byte, cell after cell
// from (xs, ys) while the cell starts left of xr, rows while the next row
// ends above yb.  Code 0 is an empty text, so its cell stays blank.
void character_block(const FONT_DESC* f, i32 xs, i32 ys, i32 xr, i32 yb, const QRL_CFG* cfg) {
    u8 c = 0;
    i32 x = xs, y = ys;
    for (;;) {
        char text[4];
        std::snprintf(text, sizeof text, "%c", c);
        QRL_draw_text(x, y, black(), white(), 1, text, f, cfg);
        ++c;
        x += f->width;
        if (x < xr) continue;
        y += f->height;
        x = xs;
        if (y + f->height >= yb) return;
    }
}

void white_bars(const QRL_CFG* cfg) {
    fill_screen(black(), cfg);
    for (i32 x = 0; x < cfg->xres; x += 20) fill_cut(x, 0, 10, cfg->yres, white(), cfg);
}

void ripple_with_text(const QRL_CFG* cfg) {
    const i32 xres = cfg->xres, yres = cfg->yres;
    white_bars(cfg);
    fb_fill_rect(0, yres / 3, xres, yres / 3, white(), cfg);
    const i32 x0 = xres / 10, x1 = 9 * xres / 10, y0 = 11 * yres / 30, y1 = 19 * yres / 30;
    for (i32 x : {x0 - 5, x0 - 8, x1 + 5, x1 + 8}) QRL_draw_line_sw(x, y0, x, y1, black(), cfg);
    fb_fill_rect(x0, y0 + yres / 6, x1 - x0, 3, black(), cfg);
    fb_fill_rect(x0, y0 + yres / 6 + 20, x1 - x0, 3, black(), cfg);
    character_block(font_8x8(), x0, y0, x1, y0 + yres / 6, cfg);
}

void odd_columns(const QRL_CFG* cfg) {
    fill_screen(black(), cfg);
    for (i32 x = 1; x < cfg->xres; x += 2) QRL_draw_line_sw(x, 0, x, cfg->yres - 1, white(), cfg);
}

void odd_rows(const QRL_CFG* cfg) {
    fill_screen(black(), cfg);
    for (i32 y = 1; y < cfg->yres; y += 2) QRL_draw_line_sw(0, y, cfg->xres - 1, y, white(), cfg);
}

// Band k of four has white lines k pixels apart.
void spaced_lines(const QRL_CFG* cfg) {
    fill_screen(black(), cfg);
    const i32 band = cfg->yres / 4;
    for (i32 k = 1; k <= 4; ++k) {
        const i32 top = (k - 1) * band;
        for (i32 x = 0; x < cfg->xres; x += k) QRL_draw_line_sw(x, top, x, top + band - 1, white(), cfg);
    }
}

void grid(const QRL_CFG* cfg) {
    const i32 xres = cfg->xres, yres = cfg->yres;
    QRL_fill_visible(0);
    fill_screen(black(), cfg);
    QRL_draw_line_sw(0, yres - 1, xres - 1, yres - 1, white(), cfg);
    QRL_draw_line_sw(xres - 1, 0, xres - 1, yres - 1, white(), cfg);
    for (i32 y = 0; y < yres; y += 12) QRL_draw_line_sw(0, y, xres - 1, y, white(), cfg);
    for (i32 x = 0; x < xres; x += 16) QRL_draw_line_sw(x, 0, x, yres - 1, white(), cfg);
}

void standard_colour_bars(const QRL_CFG* cfg) {
    constexpr int UPPER[8] = {15, 9, 10, 11, 12, 13, 14, 7};
    constexpr int LOWER[8] = {0, 1, 2, 3, 4, 5, 6, 8};
    if (cfg->depth <= 8) QRL_default_palette();
    const i32 w = cfg->xres / 8, upper = cfg->yres / 2, lower = cfg->yres - upper;
    for (int i = 0; i < 8; ++i) {
        fb_fill_rect(i * w, 0, w, upper, QRL_get_color(UPPER[i]), cfg);
        fb_fill_rect(i * w, upper, w, lower, QRL_get_color(LOWER[i]), cfg);
    }
}

// Bytes of a pixel the dot pattern writes directly, 0 where it keeps the
// white screen.
u32 dot_pixel_bytes(const QRL_CFG* cfg) {
    switch (cfg->depth) {
    case 8: return 1;
    case 16: return (cfg->pixel_format == PIXFMT_555 || cfg->pixel_format == PIXFMT_565) ? 2 : 0;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// One pixel of every four stays white: pixel 0 on even rows, 2 on odd rows.
void dots(const QRL_CFG* cfg) {
    fill_screen(white(), cfg);
    const u32 bytes = dot_pixel_bytes(cfg);
    if (bytes == 0) return;
    u32 p = cfg->fb_pointer + cfg->surface_offset;
    const i32 skip = cfg->pitch != cfg->xres ? cfg->pitch - cfg->xres : 0;
    for (i32 y = 0; y < cfg->yres; ++y) {
        const i32 kept = (y % 2 == 0) ? 0 : 2;
        for (i32 x = 0; x < cfg->xres; ++x, p += bytes)
            if (x % 4 != kept)
                for (u32 b = 0; b < bytes; ++b) *plat_lin(p + b) = 0;
        p += static_cast<u32>(skip) * bytes;
    }
}

void text_pattern(const QRL_CFG* cfg) {
    const i32 xres = cfg->xres, yres = cfg->yres;
    fill_screen(white(), cfg);
    character_block(font_12x20(), xres / 10, 8 * yres / 30, 9 * xres / 10, 8 * yres / 30 + yres / 2, cfg);
}

void draw_pattern(u16 pattern, const QRL_CFG* cfg) {
    constexpr int SOLID[6] = {12, 10, 9, 15, 0, 7};  // patterns 9 to 14
    switch (pattern) {
    case 0:
        draw_colour_bands(cfg);
        set_colours_7_9(0xF0, 0x3F, true);
        return;
    case 1:
        if (cfg->depth <= 8 || cfg->pixel_format == PIXFMT_88) QRL_default_palette();
        white_bars(cfg);
        return;
    case 2: ripple_with_text(cfg); return;
    case 3: odd_columns(cfg); return;
    case 4: odd_rows(cfg); return;
    case 5: spaced_lines(cfg); return;
    case 6: grid(cfg); return;
    case 7: standard_colour_bars(cfg); return;
    case 8: dots(cfg); return;
    case 9: case 10: case 11: case 12: case 13: case 14:
        fill_screen(QRL_get_color(SOLID[pattern - 9]), cfg);
        return;
    case 15:
    case 16:
        draw_grey_ramp(cfg, pattern == 15 ? 1 : 0);
        set_colours_7_9(0xC0, 0x80, false);
        return;
    case 17:
        draw_converging_lines(cfg);
        set_colours_7_9(0xF0, 0x3F, true);
        return;
    case 18: text_pattern(cfg); return;
    default: return;
    }
}

// --- grey ramp and colour bands ------------------------------------------

// Ramp levels and the green factor of a depth and format; false where the
// ramps are not defined (4 bpp, and 16 bpp with another format).
struct RampFormat {
    i32 levels;
    u32 green;
};
bool ramp_format(const QRL_CFG* cfg, RampFormat* f) {
    f->green = cfg->depth == 16 && format16(cfg) == PIXFMT_565 ? 2 : 1;
    if (cfg->depth == 8 || cfg->depth == 24 || cfg->depth == 32) {
        f->levels = 256;
        return true;
    }
    if (cfg->depth != 16) return false;
    switch (format16(cfg)) {
    case PIXFMT_88: f->levels = 256; return true;
    case PIXFMT_4444: f->levels = 16; return true;
    case PIXFMT_555:
    case PIXFMT_565: f->levels = 32; return true;
    default: return false;
    }
}

// --- converging lines --------------------------------------------------------

struct LineColours {
    double max_r, max_g, max_b;
    int shift;  // 2 where the palette's 64-level ramps are used
};
bool line_colours(const QRL_CFG* cfg, LineColours* c) {
    c->shift = 0;
    if (cfg->depth == 8 || (cfg->depth == 16 && cfg->pixel_format == PIXFMT_88)) {
        *c = {63, 63, 63, 2};
        return true;
    }
    if (cfg->depth == 24 || cfg->depth == 32) {
        *c = {255, 255, 255, 0};
        return true;
    }
    if (cfg->depth != 16) return false;
    switch (format16(cfg)) {
    case PIXFMT_565: *c = {31, 63, 31, 0}; return true;
    case PIXFMT_555: *c = {31, 31, 31, 0}; return true;
    case PIXFMT_4444: *c = {15, 15, 15, 0}; return true;
    default: return false;
    }
}

u32 compose(const LineColours& c, double r, double g, double b) {
    auto level = [&](double v) { return static_cast<u32>(std::lround(v)) << c.shift; };
    return QRL_make_pixel(level(r), level(g), level(b));
}

struct Point {
    i32 x, y;
};

// One sweep: P steps from the centre by (dx, dy) until it passed `last`
// (reached when `passed` says so), two lines to P per step; the colour is held
// for k steps, then `fade` lowers it.
template <class Passed, class Fade>
void sweep(const QRL_CFG* cfg, Point from_a, Point from_b, i32 dx, i32 dy, i32 k, double rgb[3], Passed passed,
           Fade fade, const LineColours& c) {
    Point p{cfg->xres / 2, cfg->yres / 2};
    for (;;) {
        const u32 colour = compose(c, rgb[0], rgb[1], rgb[2]);
        for (i32 step = 0; step < k; ++step) {
            if (passed(p)) return;
            QRL_draw_line_sw(from_a.x, from_a.y, p.x, p.y, colour, cfg);
            QRL_draw_line_sw(from_b.x, from_b.y, p.x, p.y, colour, cfg);
            p.x += dx;
            p.y += dy;
        }
        fade(rgb);
    }
}

void converging_sweeps(const QRL_CFG* cfg, const LineColours& c) {
    const i32 xres = cfg->xres, yres = cfg->yres;
    const double R = c.max_r, G = c.max_g, B = c.max_b;
    const double m = std::min({R, G, B});
    auto drop = [](double& v) { v = std::max(0.0, v - 1); };
    auto hold = [](double whole, double levels) { return std::max<i32>(1, static_cast<i32>(whole / levels)); };

    double red[3] = {R, 0, 0};
    sweep(cfg, {0, 0}, {0, yres - 1}, -1, 0, hold(xres / 2, R), red, [](Point p) { return p.x < 0; },
          [&](double* v) { drop(v[0]); }, c);
    double blue[3] = {0, 0, B};
    sweep(cfg, {0, yres - 1}, {xres - 1, yres - 1}, 0, 1, hold(yres / 2, B), blue,
          [&](Point p) { return p.y > yres - 1; }, [&](double* v) { drop(v[2]); }, c);
    double green[3] = {0, G, 0};
    sweep(cfg, {xres - 1, 0}, {xres - 1, yres - 1}, 1, 0, hold(xres / 2, G), green,
          [&](Point p) { return p.x > xres - 1; }, [&](double* v) { drop(v[1]); }, c);
    // Grey fades all three components together; once one is gone all are.
    const double mi = static_cast<i32>(m) + 1;
    const double steps[3] = {std::floor((R + 1) / mi), std::floor((G + 1) / mi), std::floor((B + 1) / mi)};
    double grey[3] = {R, G, B};
    sweep(cfg, {0, 0}, {xres - 1, 0}, 0, -1, hold(yres / 2, m), grey, [](Point p) { return p.y < 1; },
          [&](double* v) {
              for (int i = 0; i < 3; ++i) v[i] = std::max(0.0, v[i] - steps[i]);
              if (v[0] == 0 || v[1] == 0 || v[2] == 0) v[0] = v[1] = v[2] = 0;
          },
          c);
}

// The strip of red, green, blue and grey ramps near the top.
void ramp_strip(const QRL_CFG* cfg, const LineColours& c) {
    const i32 xres = cfg->xres, yres = cfg->yres;
    const i32 w = 3 * xres / 4;
    if (w / 4 == 0) return;
    const double max[3] = {c.max_r, c.max_g, c.max_b};
    double step[3];
    for (int i = 0; i < 3; ++i) step[i] = (max[i] + 1) / (w / 4);
    i32 x = (xres - w) / 2;
    auto line = [&](const double v[3]) {
        QRL_draw_line_sw(x, yres / 64, x, yres / 16, compose(c, v[0], v[1], v[2]), cfg);
        ++x;
    };
    auto within = [&](const double v[3], int i) { return std::lround(v[i]) <= std::lround(max[i]); };
    for (int i = 0; i < 3; ++i) {
        double v[3] = {0, 0, 0};
        for (; within(v, i); v[i] += step[i]) line(v);
    }
    double v[3] = {0, 0, 0};
    while (within(v, 0) && within(v, 1) && within(v, 2)) {
        line(v);
        for (int i = 0; i < 3; ++i) v[i] += step[i];
    }
}

void white_frame(const QRL_CFG* cfg, const LineColours& c) {
    const i32 r = cfg->xres - 1, b = cfg->yres - 1, cx = cfg->xres / 2, cy = cfg->yres / 2;
    const u32 w = compose(c, c.max_r, c.max_g, c.max_b);
    QRL_draw_line_sw(0, 0, r, 0, w, cfg);
    QRL_draw_line_sw(r, 0, r, b, w, cfg);
    QRL_draw_line_sw(r, b, 0, b, w, cfg);
    QRL_draw_line_sw(0, b, 0, 0, w, cfg);
    for (Point corner : {Point{0, 0}, Point{r, 0}, Point{r, b}, Point{0, b}})
        QRL_draw_line_sw(corner.x, corner.y, cx, cy, w, cfg);
}

}  // namespace

void ramp_palette(QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]) {
    for (int i = 0; i < 64; ++i) {
        const u8 v = static_cast<u8>(4 * i);
        table[i] = {0, 0, v};
        table[64 + i] = {0, v, 0};
        table[128 + i] = {v, 0, 0};
        table[192 + i] = {v, v, v};
    }
}

void draw_test_pattern(u16 pattern, TEST* test) {
    set_colours_7_9(STD_COLOUR_7, STD_COLOUR_9, true);
    draw_pattern(pattern, test->cfg);
}

void draw_grey_ramp(const QRL_CFG* cfg, i16 direction) {
    RampFormat f;
    if (!ramp_format(cfg, &f)) return;
    if (is_8bpp_or_88(cfg)) {
        QRL_PALETTE_ENTRY grey[QRL_PALETTE_ENTRIES];
        for (int i = 0; i < QRL_PALETTE_ENTRIES; ++i) grey[i] = {u8(i), u8(i), u8(i)};
        QRL_load_palette(grey);
    }
    ramp_columns(cfg, f.levels, [&](i32 k, i32 x, i32 w) {
        const u32 v = direction == 0 ? u32(k - 1) : 255 - u32(k - 1);
        fb_fill_rect(x, 0, w, cfg->yres, QRL_make_pixel(v & 255, (v * f.green) & 255, v & 255), cfg);
    });
}

void draw_colour_bands(const QRL_CFG* cfg) {
    RampFormat f;
    if (!ramp_format(cfg, &f)) return;
    const bool indexed = is_8bpp_or_88(cfg);
    if (indexed) {
        QRL_PALETTE_ENTRY p[QRL_PALETTE_ENTRIES];
        ramp_palette(p);
        p[64] = {0xFF, 0xFF, 0};
        p[128] = {0xFF, 0, 0xFF};
        p[192] = {0, 0xFF, 0xFF};
        QRL_load_palette(p);
    }
    // n: the components' full level (0 where the palette ramps are used).
    const u32 n = indexed ? 0 : u32(f.levels);
    const i32 columns = indexed ? 64 : f.levels;
    const u32 step = indexed ? 4 : 1, mask = indexed ? 0xFC : 0xFF, g = f.green;
    const i32 xres = cfg->xres, yres = cfg->yres;
    const i32 b = (yres + 6) / 7;
    auto band_y = [&](int i) { return i * b; };

    ramp_columns(cfg, columns, [&](i32 k, i32 x, i32 w) {
        const u32 v = u32(k - 1) * step;
        fb_fill_rect(x, band_y(1), w, b, QRL_make_pixel(n, n * g, (255 - v) & mask), cfg);
        fb_fill_rect(x, band_y(2), w, b, QRL_make_pixel(n, (v * g) & mask, n), cfg);
        fb_fill_rect(x, band_y(4), w, b, QRL_make_pixel((255 - v) & mask, n * g, n), cfg);
        fb_fill_rect(x, band_y(5), w, b, QRL_make_pixel(v & mask, (v * g) & mask, v & mask), cfg);
    });

    const u32 dark = QRL_make_pixel(n, n * g, n), light = QRL_make_pixel(n - 1, (n - 1) * g, n - 1);
    const i32 wide = std::max(1, xres / 20), narrow = std::max(1, xres / 40);
    const i32 last_height = std::max(0, yres - 6 * b);
    for (i32 x = 0; x < xres; x += wide + narrow) {
        fill_cut(x, band_y(0), wide, b, light, cfg);
        fill_cut(x + wide, band_y(0), narrow, b, dark, cfg);
        fill_cut(x, band_y(6), wide, last_height, dark, cfg);
        fill_cut(x + wide, band_y(6), narrow, last_height, light, cfg);
    }

    const i32 t = (xres + 2) / 3;
    fill_cut(0, band_y(3), t, b, QRL_make_pixel(n, (n - 1) * g, n - 1), cfg);
    fill_cut(t, band_y(3), t, b, QRL_make_pixel(n - 1, n * g, n - 1), cfg);
    fill_cut(2 * t, band_y(3), xres - 2 * t, b, QRL_make_pixel(n - 1, (n - 1) * g, n), cfg);
}

void draw_converging_lines(const QRL_CFG* cfg) {
    LineColours c;
    if (!line_colours(cfg, &c)) return;
    if (c.shift != 0) {
        QRL_PALETTE_ENTRY p[QRL_PALETTE_ENTRIES];
        ramp_palette(p);
        QRL_load_palette(p);
    }
    QRL_fill_visible(0);
    converging_sweeps(cfg, c);
    ramp_strip(cfg, c);
    white_frame(cfg, c);
}
