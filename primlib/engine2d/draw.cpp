// The 2D drawing primitives: fills and blits through the engine, engine
// lines and circles, a software line, and the monochrome host-data helpers.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "primlib/engine2d/engine2d.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_2d;
// Coordinates and sizes must fit in 14 bits: 16383 passes, while 16384 leaves a one after the
// shift and trips the assertion. The caller passes its own module and line so the report points
// there.
void check14(u32 v, const char* module, int line) {
    const u32 value_scratch = v;
    QRL_assert((value_scratch >> 0x0E) == 0, "((value_scratch) >> (0x0E)) == 0", module, line);
}
// Packs y above x, each cut to 14 bits. Negative values wrap instead of asserting: (-1, 2) becomes
// 0x00023FFF.
u32 line_point(i32 x, i32 y) { return (u32(y) & 0x3FFF) << 16 | (u32(x) & 0x3FFF); }
}  // namespace

void QRL_drawrect(u16 x, u16 y, u16 width, u16 height) {
    for (u16 v : {x, y, height, width}) check14(v, "drawrect", __LINE__);
    FIFO_waitforfifo(2);
    QRL_regw32(DST_Y_X, u32(y) << 16 | x);
    QRL_regw32(DST_HEIGHT_WIDTH, u32(height) << 16 | width);
}

// A solid pattern-copy fill; the saved controls go back into the shadow,
// marked dirty where they differ, for the next flush.
void QRL_fill_rect(u16 x, u16 y, u16 width, u16 height, u32 colour) {
    // Read before the setters below overwrite these entries. The brush colour is not among them,
    // so it stays changed after the fill.
    const u32 cntl = QRL_get_shadow_register(DP_CNTL), datatype = QRL_get_shadow_register(DP_DATATYPE);
    const u32 mix = QRL_get_shadow_register(DP_MIX);
    QRL_set_brush_color(colour);
    // With both direction bits set the engine walks right and down, which makes (x, y) the
    // top-left corner.
    QRL_set_shadow_register(DP_CNTL, cntl | 3);
    QRL_set_brush_type(13);
    QRL_set_rop3(0xF0);
    // The setters touch only the shadow, so the flush has to come before the rectangle is drawn.
    QRL_flush_control_shadow(0);
    QRL_drawrect(x, y, width, height);
    QRL_set_shadow_register(DP_CNTL, cntl);
    QRL_set_shadow_register(DP_DATATYPE, datatype);
    QRL_set_shadow_register(DP_MIX, mix);
}

// The points are where the engine starts walking, so they must match the direction bits already
// flushed; QRL_screen_blit passes right or bottom edges when it walks backwards.
void QRL_drawblit(u16 sx, u16 sy, u16 dx, u16 dy, u16 width, u16 height) {
    for (u16 v : {sx, sy, dx, dy, width, height}) check14(v, "drawblit", __LINE__);
    FIFO_waitforfifo(3);
    QRL_regw32(SRC_Y_X, u32(sy) << 16 | sx);
    QRL_regw32(DST_Y_X, u32(dy) << 16 | dx);
    QRL_regw32(DST_HEIGHT_WIDTH, u32(height) << 16 | width);
}

// A source copy whose directions keep an overlapping source intact: when
// the source lies left of (above) the destination the engine walks from the
// right (bottom) edge.
void QRL_screen_blit(i16 dx, i16 dy, i16 sx, i16 sy, u16 width, u16 height) {
    const u32 cntl = QRL_get_shadow_register(DP_CNTL), mix = QRL_get_shadow_register(DP_MIX);
    const u32 datatype = QRL_get_shadow_register(DP_DATATYPE);
    u32 c = cntl;
    i32 x0 = sx, y0 = sy, x1 = dx, y1 = dy;
    // Strict comparisons: with width 10, a shift of 9 overlaps and a shift of 10 does not.
    const bool overlap = std::abs(dx - sx) < width && std::abs(dy - sy) < height;
    if (overlap) {
        // For sx 0, dx 4 and width 10 the walk starts at 9 and writes 13, so source pixels 4 to 9
        // are read before they are overwritten.
        if (sx < dx) c &= ~1u, x0 = sx + width - 1, x1 = dx + width - 1;
        else c |= 1;
        if (sy < dy) c &= ~2u, y0 = sy + height - 1, y1 = dy + height - 1;
        else c |= 2;
    } else {
        c |= 3;
    }
    QRL_set_shadow_register(DP_CNTL, c);
    QRL_set_rop3(0xCC);
    QRL_set_src_source(2);
    QRL_set_src_datatype(3);
    QRL_flush_control_shadow(0);
    // A negative coordinate turns into a large u16 here and fails the 14-bit check in
    // QRL_drawblit.
    QRL_drawblit(static_cast<u16>(x0), static_cast<u16>(y0), static_cast<u16>(x1), static_cast<u16>(y1), width,
                 height);
    QRL_set_shadow_register(DP_CNTL, cntl);
    QRL_set_shadow_register(DP_MIX, mix);
    QRL_set_shadow_register(DP_DATATYPE, datatype);
}

void QRL_set_line_start(i32 x, i32 y) {
    FIFO_waitforfifo(1);
    QRL_regw32(DST_LINE_START, line_point(x, y));
}
void QRL_set_line_end(i32 x, i32 y) {
    FIFO_waitforfifo(1);
    QRL_regw32(DST_LINE_END, line_point(x, y));
}
// The pattern count is written between start and end and keeps only its low five bits, so 33 acts
// as 1.
void QRL_draw_line(i32 x0, i32 y0, i32 x1, i32 y1, u32 count) {
    QRL_set_line_start(x0, y0);
    FIFO_waitforfifo(1);
    QRL_regw32(DST_LINE_PATCOUNT, count & 0x1F);
    QRL_set_line_end(x1, y1);
}

// A closed polygon of engine lines round the centre.
void QRL_draw_circle(i32 cx, i32 cy, u16 r, u32 count, u16 step) {
    count &= 0x1F;
    constexpr double TWO_PI = 6.28318530717958;
    // Bit 8 selects the meaning of the low byte: 0x108 divides the turn into 8 segments, while 5
    // advances 5/100 of a turn, or 18 degrees.
    const double delta = (step & 0x100) ? TWO_PI / (step & 0xFF) : (step & 0xFF) * TWO_PI / 100;
    QRL_set_line_start(static_cast<i16>(cx + static_cast<double>(r)), static_cast<i16>(cy + 0.0));
    FIFO_waitforfifo(1);
    QRL_regw32(DST_LINE_PATCOUNT, count);
    // Only end points are written, each segment continuing from the last. The bound reaches one
    // step beyond the full turn so that the outline gets back to its start.
    for (double a = delta; TWO_PI + delta > a; a += delta)
        QRL_set_line_end(static_cast<i16>(cx + r * std::cos(a)), static_cast<i16>(cy + r * std::sin(a)));
}

// Bresenham stepping along the longer axis, both end points included. Returns the major coordinate
// after the last one plotted.
i32 QRL_draw_line_sw(i32 x0, i32 y0, i32 x1, i32 y1, u32 colour, const QRL_CFG* cfg) {
    const i32 dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const bool y_major = dx < dy;
    // Start at the end point with the smaller major coordinate.
    i32 ma0 = y_major ? y0 : x0, mi0 = y_major ? x0 : y0, ma1 = y_major ? y1 : x1, mi1 = y_major ? x1 : y1;
    // Both pairs swap together, so the major axis always ascends and the minor direction follows
    // from s.
    if (ma1 < ma0) std::swap(ma0, ma1), std::swap(mi0, mi1);
    const i32 e = std::abs(mi1 - mi0), s = mi1 >= mi0 ? 1 : -1, d = y_major ? dy : dx;
    // From (0,0) to (4,2), e is 2, d is 4 and the error starts at 0, plotting (0,0), (1,1), (2,1),
    // (3,2), (4,2).
    i32 error = 2 * e - d, major = ma0, minor = mi0;
    // The line is cut off once the minor coordinate drops below zero; one that starts there plots
    // nothing.
    while (major <= ma1 && minor >= 0) {
        if (y_major) QRL_put_pixel(minor, major, colour, cfg);
        else QRL_put_pixel(major, minor, colour, cfg);
        i32 next = error + 2 * e;
        if (error >= 0 && e > 0) minor += s, next = error + 2 * e - 2 * d;
        ++major;
        error = next;
    }
    return major;
}

// Each source dword yields 32 pixels. The result counts destination dwords, truncated to 16 bits.
u16 QRL_expand_mono(const u32* src, u16 count, u32 packing, u32 bitorder, const QRL_CFG* cfg, u32 fg, u32 bg,
                    void* dst) {
    u32 per_dword = 1, mask = 0xFFFFFFFF, width = 0;
    if (cfg->depth == 8) per_dword = 4, mask = 0xFF, width = 8;
    else if (cfg->depth == 16) per_dword = 2, mask = 0xFFFF, width = 16;
    else if (cfg->depth == 24) mask = 0xFFFFFF;
    const bool packed24 = cfg->depth == 24 && packing == 1;
    u8* bytes = static_cast<u8*>(dst);
    u32* dwords = static_cast<u32*>(dst);
    u32 stored = 0, acc = 0, n = 0;
    for (u32 i = 0; i < count; ++i)
        for (u32 b = 0; b < 4; ++b) {
            const u32 byte = src[i] >> (8 * b) & 0xFF;
            for (u32 k = 0; k < 8; ++k) {
                // Order 1 takes bit 0 of each byte first, any other value bit 7.
                const u32 bit = bitorder == 1 ? k : 7 - k;
                const u32 colour = (byte >> bit & 1) ? fg : bg;
                if (packed24) {
                    *bytes++ = static_cast<u8>(colour), *bytes++ = static_cast<u8>(colour >> 8);
                    *bytes++ = static_cast<u8>(colour >> 16);
                    continue;
                }
                // Earlier pixels shift down, so the first lands in the low bits: 8-bit pixels 1,
                // 2, 3, 4 give 0x04030201. Width 0 is handled apart because a shift by 32 is
                // undefined.
                acc = width == 0 ? colour & mask : ((colour & mask) << (32 - width)) | (acc >> width);
                // 32 pixels divide evenly by 4, 2 and 1, so no partial dword remains at the end.
                if (++n == per_dword) dwords[stored++] = acc, acc = 0, n = 0;
            }
        }
    const u16 result = static_cast<u16>(stored);
    // Packed output bypasses the stored counter; 32 pixels of 3 bytes are 96 bytes, or 24 dwords,
    // per source dword.
    if (result == 0 && packed24) return static_cast<u16>(count * 24);
    return result;
}

// Reverses the bit order within each byte, 0x16 becoming 0x68. Each byte is read before its slot
// is written, so src and dst may be the same buffer.
u16 QRL_translate_bytes(const u8* src, u16 count, u8* dst) {
    for (u16 i = 0; i < count; ++i) {
        u8 v = src[i], r = 0;
        for (int b = 0; b < 8; ++b) r = static_cast<u8>(r << 1 | (v >> b & 1));
        dst[i] = r;
    }
    return count;
}

// Only a 16-bit depth looks at the pixel format; a depth not listed, 15 included, yields 0.
u32 QRL_depth_color_mask(i16 depth, i16 pixel_format) {
    switch (depth) {
        case 8: return 0xFF;
        case 16: return pixel_format == 555 ? 0x7FFF : 0xFFFF;
        case 24: return 0xFFFFFF;
        case 32: return 0xFFFFFFFF;
        default: return 0;
    }
}
