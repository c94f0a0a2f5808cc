// The graphics screen: the VESA mode set through the video BIOS and the
// drawing into the linear frame buffer, clipped to the screen.
#include "platform/plat_canvas.h"

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"

namespace {
constexpr u16 VESA_SET_MODE = 0x4F02;
constexpr u16 VESA_DONE = 0x004F;  // AL = 4Fh: function known; AH = 0: done

bool inside(const PlatCanvas& c, i64 x, i64 y) { return x >= 0 && y >= 0 && x < c.width && y < c.height; }

void put(const PlatCanvas& c, i64 x, i64 y, u8 colour) {
    if (c.frame == 0 || !inside(c, x, y)) return;
    *plat_lin(c.frame + static_cast<u32>(y * c.pitch + x)) = colour;
}

// A line whose two ends lie beyond the same edge has no pixel on the screen.
bool wholly_outside(const PlatCanvas& c, i32 x0, i32 y0, i32 x1, i32 y1) {
    return (x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= c.width && x1 >= c.width) ||
           (y0 >= c.height && y1 >= c.height);
}
}  // namespace

bool plat_canvas_open(u32 frame_linear, PlatCanvas* out) {
    *out = PlatCanvas{};
    REGS r{};
    r.w.ax = VESA_SET_MODE;
    r.w.bx = PLAT_CANVAS_VESA_MODE;
    int386(0x10, &r, &r);
    if (r.w.ax != VESA_DONE) return false;
    out->frame = frame_linear;
    out->width = PLAT_CANVAS_WIDTH;
    out->height = PLAT_CANVAS_HEIGHT;
    out->pitch = PLAT_CANVAS_WIDTH;
    return true;
}

void plat_canvas_pixel(const PlatCanvas& c, i32 x, i32 y, u8 colour) { put(c, x, y, colour); }

// Bresenham's line: one pixel per step along the longer axis.
void plat_canvas_line(const PlatCanvas& c, i32 x0, i32 y0, i32 x1, i32 y1, u8 colour) {
    if (wholly_outside(c, x0, y0, x1, y1)) return;
    i64 x = x0, y = y0;
    const i64 dx = std::llabs(i64(x1) - x0), dy = -std::llabs(i64(y1) - y0);
    const i64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    i64 error = dx + dy;
    for (;;) {
        put(c, x, y, colour);
        if (x == x1 && y == y1) return;
        const i64 twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void plat_canvas_fill(const PlatCanvas& c, i32 x, i32 y, i32 width, i32 height, u8 colour) {
    const i64 top = std::max<i64>(y, 0), bottom = std::min<i64>(i64(y) + height, c.height);
    const i64 left = std::max<i64>(x, 0), right = std::min<i64>(i64(x) + width, c.width);
    for (i64 row = top; row < bottom; ++row)
        for (i64 col = left; col < right; ++col) put(c, col, row, colour);
}

void plat_canvas_glyph(const PlatCanvas& c, i32 x, i32 y, const u8* bits, i32 width, i32 height, u8 colour) {
    if (bits == nullptr || width <= 0 || height <= 0) return;
    i64 n = 0;
    for (i32 row = 0; row < height; ++row)
        for (i32 col = 0; col < width; ++col, ++n)
            if ((bits[n / 8] >> (7 - n % 8)) & 1) put(c, i64(x) + col, i64(y) + row, colour);
}
