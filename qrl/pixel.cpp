/*
 * Turns colours into pixel values and back for the depth and format held in QRL_cfgptr, works out
 * where a pixel lies in the frame buffer, and copies or fills bytes there. Direct formats are
 * packed from bit fields, while palette formats need a search through the palette entries. Single
 * pixels travel through QRL_cpu_to_fb and QRL_fb_to_cpu, and both fills share fill_dwords with its
 * clipping limit. QRL_put_pixel takes the depth from its cfg argument but the address from the
 * current record, so the two must agree.
 */
#include "qrl/pixel.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "qrl/debug.h"
#include "qrl/palette.h"

// Indexed by QRL_COLOR_ROW, so the rows must stay in the order of that enum. Within a row, bit 0
// of the column adds blue, bit 1 green, bit 2 red and bit 3 the bright form: column 5 at 24 bpp is
// 0x9E009E, and column 13 is 0xFF00FF.
u32 QRL_std_colors[QRL_COLOR_ROWS][16] = {
    // 8 bpp, a format other than 332
    {0x0, 0x2, 0x14, 0x16, 0xA0, 0xA2, 0xB4, 0xB6, 0x6D, 0x3, 0x1C, 0x1F, 0xE0, 0xE3, 0xFC, 0xFF},
    // 8 bpp, 332
    {0x0, 0x2, 0x14, 0x16, 0xA0, 0xA2, 0xB4, 0xB6, 0x6D, 0x3, 0x1C, 0x1F, 0xE0, 0xE3, 0xFC, 0xFF},
    // 16 bpp, 555 (white has bit 15 set)
    {0x0, 0x14, 0x280, 0x294, 0x5000, 0x5014, 0x5280, 0x5294, 0x294A, 0x1F, 0x3E0, 0x3FF, 0x7C00, 0x7C1F, 0x7FE0,
     0xFFFF},
    // 16 bpp, 565
    {0x0, 0x14, 0x4C0, 0x4D4, 0xA000, 0xA014, 0xA4C0, 0xA4D4, 0x528A, 0x1F, 0x7E0, 0x7FF, 0xF800, 0xF81F, 0xFFE0,
     0xFFFF},
    // 24 bpp
    {0x0, 0x9E, 0x9E00, 0x9E9E, 0x9E0000, 0x9E009E, 0x9E9E00, 0x9E9E9E, 0x555555, 0xFF, 0xFF00, 0xFFFF, 0xFF0000,
     0xFF00FF, 0xFFFF00, 0xFFFFFF},
    // 32 bpp, format 0
    {0x0, 0x9E, 0x9E00, 0x9E9E, 0x9E0000, 0x9E009E, 0x9E9E00, 0x9E9E9E, 0x555555, 0xFF, 0xFF00, 0xFFFF, 0xFF0000,
     0xFF00FF, 0xFFFF00, 0xFFFFFF},
    // 16 bpp, 4444
    {0x0, 0x9, 0x90, 0x99, 0x900, 0x909, 0x990, 0x999, 0x555, 0xF, 0xF0, 0xFF, 0xF00, 0xF0F, 0xFF0, 0xFFF},
    // 16 bpp, 88
    {0x0, 0x2, 0x14, 0x16, 0xA0, 0xA2, 0xB4, 0xB6, 0x6D, 0x3, 0x1C, 0x1F, 0xE0, 0xE3, 0xFC, 0xFF},
    // 32 bpp, 10
    {0x0, 0x2AA, 0xAA800, 0xAAAAA, 0x2AA00000, 0x2AA002AA, 0x2AAAA800, 0x2AAAAAAA, 0x15555555, 0x3FF, 0xFFC00,
     0xFFFFF, 0x3FF00000, 0x3FF003FF, 0x3FFFFC00, 0x3FFFFFFF},
    // 32 bpp, 11
    {0x0, 0x2AA00000, 0xAA800, 0x2AAAA800, 0x2AA, 0x2AA002AA, 0xAAAAA, 0x2AAAAAAA, 0x15555555, 0x3FF00000, 0xFFC00,
     0x3FFFFC00, 0x3FF, 0x3FF003FF, 0xFFFFF, 0x3FFFFFFF},
};

u8 QRL_line_buffer[QRL_LINE_BUFFER_BYTES];

// Clears the scratch line alone; changes made to QRL_std_colors stay.
void pixel_reset_state() { std::memset(QRL_line_buffer, 0, sizeof QRL_line_buffer); }

namespace {
const QRL_CFG& cur() { return *QRL_cfgptr; }

// The palette index whose entry holds the colour, 0xFFFF when none does.
u32 palette_match(u32 red, u32 green, u32 blue) {
    // At 4 bpp a pixel can name only the first 16 entries, so a match further up would be of no
    // use.
    const int entries = cur().depth == 4 ? 16 : 256;
    for (int i = 0; i < entries; ++i) {
        QRL_PALETTE_ENTRY e = QRL_get_palette(static_cast<u16>(i), 1);
        // The first match wins, so of duplicate entries the lowest index is returned. Only the low
        // 8 bits of each component take part.
        if (e.red == (red & 0xFF) && e.green == (green & 0xFF) && e.blue == (blue & 0xFF)) return static_cast<u32>(i);
    }
    return 0xFFFF;
}

u8* fb(u32 offset) { return plat_lin(QRL_cfgptr->fb_pointer + offset); }
}  // namespace

void QRL_set_pixel_format(i16 code) { QRL_cfgptr->pixel_format = code; }

// Just the low four bits of the colour count, so 17 gives the same as 1. At 4 bpp the number is
// itself the pixel value; an unlisted depth gives 0.
u32 QRL_get_color(int colour) {
    const int c = colour & 15;
    const i16 fmt = cur().pixel_format;
    switch (cur().depth) {
        case 4: return static_cast<u32>(c);
        case 8: return QRL_std_colors[fmt == PIXFMT_332 ? COLOR_ROW_8_332 : COLOR_ROW_8][c];
        case 16:
            switch (fmt) {
                case PIXFMT_88: return QRL_std_colors[COLOR_ROW_16_88][c];
                case PIXFMT_555: return QRL_std_colors[COLOR_ROW_16_555][c];
                case PIXFMT_4444: return QRL_std_colors[COLOR_ROW_16_4444][c];
                // Format 0 shares the 565 row with 565 itself and any other code not named above.
                default: return QRL_std_colors[COLOR_ROW_16_565][c];
            }
        case 24: return QRL_std_colors[COLOR_ROW_24][c];
        case 32:
            if (fmt == PIXFMT_10) return QRL_std_colors[COLOR_ROW_32_10][c];
            if (fmt == PIXFMT_11) return QRL_std_colors[COLOR_ROW_32_11][c];
            return QRL_std_colors[COLOR_ROW_32][c];
        default: return 0;
    }
}

// Components come back at the width they have in the pixel, not scaled to 8 bits. In 565, pixel
// 0xA4D4 gives blue 20, green 38 and red 20, and QRL_make_pixel packs those numbers into 0xA4D4
// again.
u32 QRL_get_component(int component, u32 pixel) {
    const i16 fmt = cur().pixel_format;
    const i16 depth = cur().depth;
    u32 b = 0, g = 0, r = 0;
    if (depth == 4 || depth == 8) {
        if (fmt == PIXFMT_332) {
            b = pixel & 3, g = (pixel >> 2) & 7, r = (pixel >> 5) & 7;
        } else {
            // A palette pixel is only an index, so its components are those of the entry it
            // selects.
            QRL_PALETTE_ENTRY e = QRL_get_palette(static_cast<u16>(pixel & 0xFF), 1);
            b = e.blue, g = e.green, r = e.red;
        }
    } else if (depth == 16) {
        switch (fmt) {
            case PIXFMT_555: b = pixel & 31, g = (pixel >> 5) & 31, r = (pixel >> 10) & 31; break;
            case PIXFMT_4444: b = pixel & 15, g = (pixel >> 4) & 15, r = (pixel >> 8) & 15; break;
            case PIXFMT_88: b = pixel & 3, g = (pixel >> 2) & 7, r = (pixel >> 5) & 7; break;
            default: b = pixel & 31, g = (pixel >> 5) & 63, r = (pixel >> 11) & 31; break;
        }
    } else if (depth == 24 || depth == 32) {
        if (fmt == PIXFMT_10) {
            b = pixel & 0x3FF, g = (pixel >> 10) & 0x3FF, r = (pixel >> 20) & 0x3FF;
        } else if (fmt == PIXFMT_11) {
            // Format 11 has red in the low ten bits and blue in the high ones, the reverse of
            // format 10.
            r = pixel & 0x3FF, g = (pixel >> 10) & 0x3FF, b = (pixel >> 20) & 0x3FF;
        } else {
            b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF;
        }
    }
    switch (component) {
        case 0: return b;
        case 1: return g;
        case 2: return r;
        default: return 0;
    }
}

// Each component is masked to its field, so a value too wide loses its high bits instead of
// spilling into the neighbour: red 32 in 565 becomes 0. Where the palette is searched, a colour
// without an entry gives 0xFFFF.
u32 QRL_make_pixel(u32 red, u32 green, u32 blue) {
    const i16 fmt = cur().pixel_format;
    switch (cur().depth) {
        case 4: return palette_match(red, green, blue);
        case 8:
            if (fmt == PIXFMT_332) return (red & 7) << 5 | (green & 7) << 2 | (blue & 3);
            return palette_match(red, green, blue);
        case 16:
            switch (fmt) {
                case PIXFMT_555: return (red & 31) << 10 | (green & 31) << 5 | (blue & 31);
                case PIXFMT_4444: return (red & 15) << 8 | (green & 15) << 4 | (blue & 15);
                case PIXFMT_88: return palette_match(red, green, blue);
                default: return (red & 31) << 11 | (green & 63) << 5 | (blue & 31);
            }
        case 24: return (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
        case 32:
            if (fmt == PIXFMT_10) return (red & 0x3FF) << 20 | (green & 0x3FF) << 10 | (blue & 0x3FF);
            if (fmt == PIXFMT_11) return (blue & 0x3FF) << 20 | (green & 0x3FF) << 10 | (red & 0x3FF);
            return (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
        default: return 0;
    }
}

u32 QRL_pixel_address(i32 x, i32 y) {
    // Counts in pixels first, since the pitch is a pixel count. With a pitch of 640, (5, 2) is
    // pixel 1285: byte 642 at 4 bpp, byte 2570 at 16 bpp.
    u32 n = static_cast<u32>(x) + static_cast<u32>(y) * static_cast<u32>(static_cast<i32>(cur().pitch));
    if (cur().depth == 4)
        n >>= 1;
    else
        n *= static_cast<u32>(cur().depth / 8);
    return n + cur().surface_offset;
}

i16 QRL_bytes_per_line(i32 pixels) {
    if (cur().depth == 4) return static_cast<i16>(pixels / 2);
    // The result is 16 bits wide, so it holds lines of up to 32767 bytes.
    return static_cast<i16>(pixels * (cur().depth / 8));
}

u32 QRL_pixel_mask(const QRL_CFG* cfg) {
    switch (cfg->depth) {
        case 4: return 0xF;
        case 8: return 0xFF;
        // 555 leaves bit 15 out, so the standard white 0xFFFF is stored as 0x7FFF by
        // QRL_put_pixel.
        case 16: return cfg->pixel_format == PIXFMT_555 ? 0x7FFF : 0xFFFF;
        case 24: return 0xFFFFFF;
        default: return 0xFFFFFFFF;
    }
}

// The caller keeps offset + bytes inside the mapping; clipping is done for the fills alone. Whole
// dwords go first and the remainder byte by byte, so 7 bytes are one dword and three single bytes.
int QRL_cpu_to_fb(const void* source, u32 offset, u32 bytes) {
    QRL_assert(source != nullptr, "cpuptr", "xfer", 112);
    if (bytes == 0) return 0;
    u8* dst = fb(offset);
    const u8* src = static_cast<const u8*>(source);
    u32 dwords = bytes / 4;
    std::memcpy(dst, src, dwords * 4);
    for (u32 i = dwords * 4; i < bytes; ++i) dst[i] = src[i];
    return 1;
}

int QRL_fb_to_cpu(void* destination, u32 offset, u32 bytes) {
    QRL_assert(destination != nullptr, "cpuptr", "xfer", 183);
    if (bytes == 0) return 0;
    const u8* src = fb(offset);
    u8* dst = static_cast<u8*>(destination);
    u32 dwords = bytes / 4;
    std::memcpy(dst, src, dwords * 4);
    for (u32 i = dwords * 4; i < bytes; ++i) dst[i] = src[i];
    return 1;
}

u32 QRL_fb_mapped_bytes() {
    const QRL_CFG& c = cur();
    // A frame-buffer pointer below the mapping counts as unmapped; without this test the
    // subtraction would wrap to a huge size.
    if (c.mem_mapping == 0 || c.fb_pointer < c.mem_mapping) return 0;
    const u32 into = c.fb_pointer - c.mem_mapping;
    return into < c.mem_aper_size ? c.mem_aper_size - into : 0;
}

namespace {
// End of what a clear may write, as a frame-buffer offset: video memory as
// far as the aperture mapping reaches it.
u64 fill_limit() { return std::min<u64>(cur().mem_size, QRL_fb_mapped_bytes()); }

// Writes the dword value over [start, start + bytes) rounded up to whole
// dwords, leaving out every dword that does not end below the limit.
void fill_dwords(u64 start, u64 bytes, u32 value) {
    const u64 limit = fill_limit();
    if (start >= limit) return;
    // Rounded down to whole dwords, so with 10 bytes left before the limit at most 8 are written.
    // The 64-bit sums keep start and the rounded count from wrapping.
    const u64 room = (limit - start) & ~3ull;
    const u64 span = std::min<u64>((bytes + 3) & ~3ull, room);
    u8* dst = fb(static_cast<u32>(start));
    for (u64 i = 0; i < span; i += 4) std::memcpy(dst + i, &value, 4);
}
}  // namespace

void QRL_clear_fb(u32 offset, u32 bytes, u32 value) {
    // The check measures from the start of the surface. The surface offset is added afterwards,
    // and fill_dwords then cuts off whatever passes the limit.
    QRL_assert(static_cast<u64>(offset) + bytes <= cur().mem_size, "offset+size <= QRL_cfgptr->mem_size", "clrmem",
               41);
    fill_dwords(static_cast<u64>(cur().surface_offset) + offset, bytes, value);
}

void QRL_fill_visible(u32 value) {
    const i32 line = QRL_bytes_per_line(cur().pitch);
    // A line length or height of zero or less gives zero bytes, and nothing is filled.
    const u64 bytes =
        line > 0 && cur().surface_height > 0 ? static_cast<u64>(cur().surface_height) * static_cast<u32>(line) : 0;
    fill_dwords(cur().surface_offset, bytes & ~3ull, value);
}

void QRL_put_pixel(i32 x, i32 y, u32 colour, const QRL_CFG* cfg) {
    u32 value = colour & QRL_pixel_mask(cfg);
    const u32 offset = QRL_pixel_address(x, y);
    if (cfg->depth == 4) {
        u8 old = 0;
        QRL_fb_to_cpu(&old, offset, 1);
        // Two pixels share a byte at 4 bpp, so the neighbour's half is read back and kept. Even x
        // owns the high nibble: writing 5 over 0xAB gives 0x5B for even x and 0xA5 for odd x.
        u8 b = (x & 1) ? static_cast<u8>((old & 0xF0) | value) : static_cast<u8>((old & 0x0F) | value << 4);
        QRL_cpu_to_fb(&b, offset, 1);
        return;
    }
    u8 bytes[4];
    std::memcpy(bytes, &value, 4);
    // Sends just the low bytes of the value, relying on little-endian order; at 24 bpp that is
    // three, which leaves the next pixel untouched.
    QRL_cpu_to_fb(bytes, offset, static_cast<u32>((cfg->depth + 7) / 8));
}

u32 QRL_fill_line_buffer(u32 colour, u32 pixels, const QRL_CFG* cfg) {
    u32 size;  // bytes per pixel, or 1 per pair at 4 bpp
    u32 count = pixels;
    switch (cfg->depth) {
        case 4:
            // One byte carries a pair, so colour 0xA becomes 0xAA and 5 pixels take 3 bytes.
            colour = (colour << 4 | colour) & 0xFF;
            size = 1;
            count = (pixels + 1) / 2;
            break;
        case 8: size = 1; break;
        case 16: size = 2; break;
        case 24: size = 3; break;
        case 32: size = 4; break;
        default: return 0;
    }
    // The line never runs past the buffer.
    if (count * size > QRL_LINE_BUFFER_BYTES) count = QRL_LINE_BUFFER_BYTES / size;
    u8 bytes[4];
    std::memcpy(bytes, &colour, 4);
    u8* p = QRL_line_buffer;
    for (u32 i = 0; i < count; ++i, p += size) std::memcpy(p, bytes, size);
    return count * size;
}
