#include "qrl/draw.h"

#include <cstring>

#include "qrl/pixel.h"

DBW_STATE dbw_state = {};

void draw_reset_state() { dbw_state = DBW_STATE{}; }

namespace {
// Bit n of a glyph (byte stream, most significant bit first).  Only the
// glyph's own bytes are read.
int glyph_bit(const u8* glyph, u32 n) { return (glyph[n / 8] >> (7 - n % 8)) & 1; }

void write_pixel(u32 offset, u32 value, u32 bytes) {
    u8 b[4];
    std::memcpy(b, &value, 4);
    QRL_cpu_to_fb(b, offset, bytes);
}
}  // namespace

void QRL_draw_text(i32 x, i32 y, u32 foreground, u32 background, int transparent, const char* text,
                   const FONT_DESC* font, const QRL_CFG* cfg) {
    if (!font || !font->bitmap || font->width < 1 || font->height < 1 || !text) return;
    const bool nibbles = cfg->depth == 4;
    const u32 b = nibbles ? 1 : static_cast<u32>((cfg->depth + 7) / 8);
    u32 start = QRL_pixel_address(x, y);
    const i32 line_bytes = QRL_bytes_per_line(QRL_cfgptr->pitch);
    const i32 advance = QRL_bytes_per_line(font->width);
    const u32 mask = QRL_pixel_mask(cfg);
    const u32 fg = foreground & mask, bg = background & mask;
    const u32 bits = static_cast<u16>(font->width * font->height);
    for (const u8* c = reinterpret_cast<const u8*>(text); *c; ++c) {
        const u8* glyph = font->bitmap + font->offsets[*c];
        u32 row_start = start, pos = start;
        u32 col = 0;
        u32 n = 0;
        while (n < bits) {
            if (nibbles) {
                const int b1 = glyph_bit(glyph, n);
                const int b2 = n + 1 < bits ? glyph_bit(glyph, n + 1) : 0;
                if (b1 || !transparent) {
                    const u8 v = static_cast<u8>(((b1 ? fg : bg) & 0xF) << 4 | ((b2 ? fg : bg) & 0xF));
                    QRL_cpu_to_fb(&v, pos, 1);
                }
                pos += 1;
                col += 2;
                n += 2;
            } else {
                const int bit = glyph_bit(glyph, n);
                if (bit || !transparent) write_pixel(pos, bit ? fg : bg, b);
                pos += b;
                col += 1;
                n += 1;
            }
            if (col >= font->width) {
                col = 0;
                row_start += static_cast<u32>(line_bytes);
                pos = row_start;
            }
        }
        start += static_cast<u32>(advance);
    }
}

void QRL_scroll_window(i32 x, i32 y, i32 width, i32 height, u32 colour, const FONT_DESC* font,
                       const QRL_CFG* cfg) {
    const i32 vx = dbw_state.view_x + x, vy = dbw_state.view_y + y;
    u32 dst = QRL_pixel_address(vx, vy);
    u32 src = QRL_pixel_address(vx, vy + font->height);
    const u32 step = QRL_pixel_address(0, 1) - QRL_pixel_address(0, 0);
    const u32 len = QRL_fill_line_buffer(0, static_cast<u32>(width), cfg);
    for (i32 line = 0; line < height - font->height; ++line) {
        QRL_fb_to_cpu(QRL_line_buffer, src, len);
        QRL_cpu_to_fb(QRL_line_buffer, dst, len);
        src += step;
        dst += step;
    }
    QRL_fill_line_buffer(colour & QRL_pixel_mask(cfg), static_cast<u32>(width), cfg);
    for (i32 line = 0; line < font->height; ++line) {
        QRL_cpu_to_fb(QRL_line_buffer, dst, len);
        dst += step;
    }
}

// An empty rectangle (a width or height of 0 or less) draws nothing.
void fb_fill_rect(i32 x, i32 y, i32 width, i32 height, u32 colour, const QRL_CFG* cfg) {
    if (width <= 0 || height <= 0) return;
    colour &= QRL_pixel_mask(cfg);
    if (cfg->depth == 4 && ((x & 1) || (width & 1))) {
        for (i32 row = 0; row < height; ++row)
            for (i32 col = 0; col < width; ++col) QRL_put_pixel(x + col, y + row, colour, cfg);
        return;
    }
    const u32 len = QRL_fill_line_buffer(colour, static_cast<u32>(width), cfg);
    u32 offset = QRL_pixel_address(x, y);
    const u32 step = static_cast<u32>(static_cast<i32>(QRL_bytes_per_line(QRL_cfgptr->pitch)));
    for (i32 row = 0; row < height; ++row, offset += step) QRL_cpu_to_fb(QRL_line_buffer, offset, len);
}

namespace {
// One fill of the panel: each of x, y, width and height is a number plus,
// where its flag is 1, the panel's width (for x and width) or height (for y
// and height); the colour is a standard colour, or BODY.
struct PanelFill {
    i32 x, x_w, y, y_h, width, width_w, height, height_h;
    int colour;
};
constexpr int BLACK = 0, LIGHT_GREY = 7, DARK_GREY = 8, WHITE = 15, BODY = -1;

// The fills in order: face, light outer bevel, dark outer edge and shadow,
// the inner frame (dark top and left, black inside them, white bottom and
// right), then the body.
constexpr PanelFill PANEL_FILLS[] = {
    {0, 0, 0, 0, 0, 1, 0, 1, LIGHT_GREY},
    {1, 0, 1, 0, -1, 1, 1, 0, WHITE},
    {1, 0, 1, 0, 1, 0, -2, 1, WHITE},
    {0, 0, -1, 1, 0, 1, 1, 0, BLACK},
    {-1, 1, 0, 0, 1, 0, 0, 1, BLACK},
    {1, 0, -2, 1, -2, 1, 1, 0, DARK_GREY},
    {-2, 1, 1, 0, 1, 0, -2, 1, DARK_GREY},
    {6, 0, 6, 0, -12, 1, 1, 0, DARK_GREY},
    {6, 0, 6, 0, 1, 0, -12, 1, DARK_GREY},
    {7, 0, 7, 0, -15, 1, 1, 0, BLACK},
    {7, 0, 7, 0, 1, 0, -14, 1, BLACK},
    {7, 0, -7, 1, -14, 1, 1, 0, WHITE},
    {-7, 1, 6, 0, 1, 0, -12, 1, WHITE},
    {8, 0, 8, 0, -16, 1, -16, 1, BODY},
};
}  // namespace

void fb_draw_panel(i32 x, i32 y, i32 width, i32 height, u32 body_colour, const QRL_CFG* cfg) {
    const i32 px = x + dbw_state.view_x, py = y + dbw_state.view_y;
    for (const PanelFill& f : PANEL_FILLS)
        fb_fill_rect(px + f.x + f.x_w * width, py + f.y + f.y_h * height, f.width + f.width_w * width,
                     f.height + f.height_h * height, f.colour == BODY ? body_colour : QRL_get_color(f.colour), cfg);
}
