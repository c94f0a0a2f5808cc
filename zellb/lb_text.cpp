// The second-generation report's text (lb_text.h).
#include "zellb/lb_text.h"

#include <array>

#include "platform/platform.h"
#include "shell/fonts.h"

namespace {
constexpr int GLYPH_BYTES = 8;

// desc.glyphs points into this object's own array, so a copy would still refer to the original's
// glyphs.
struct Font {
    std::array<u8, 256 * GLYPH_BYTES> glyphs{};
    LbFont desc{};
    Font() {
        // The shell's 8 x 8 glyphs; its blank codes stay blank.
        const FONT_DESC* shell = font_8x8();
        desc.width = desc.height = 8;
        for (u32 code = 0; code < 256; ++code) {
            desc.offsets[code] = GLYPH_BYTES * code;
            for (int row = 0; row < GLYPH_BYTES; ++row)
                glyphs[GLYPH_BYTES * code + row] = shell->bitmap[shell->offsets[code] + row];
        }
        desc.glyphs = glyphs.data();
    }
};

int pixel_bytes(int format) { return format == 4 ? 2 : format == 6 ? 4 : 3; }

// Puts one pixel at `at`, returns the address after it.
u32 put(u32 at, int bytes, u32 colour) {
    // The high part of the colour goes to the lower address: with 4 bytes 0x11223344 is stored as
    // the words 0x1122, 0x3344; with 3 bytes 0x112233 as 11, 22, 33.
    switch (bytes) {
        case 2: plat_poke16(at, static_cast<u16>(colour)); return at + 2;
        case 4:
            plat_poke16(at, static_cast<u16>(colour >> 16));
            plat_poke16(at + 2, static_cast<u16>(colour));
            return at + 4;
        default:
            plat_poke8(at, static_cast<u8>(colour >> 16));
            plat_poke8(at + 1, static_cast<u8>(colour >> 8));
            plat_poke8(at + 2, static_cast<u8>(colour));
            return at + 3;
    }
}
}  // namespace

const LbFont& lb_font_8x8() {
    // Built on the first call and kept to the end of the program, so the returned reference stays
    // valid.
    static const Font font;
    return font.desc;
}

void lb_draw_glyph(u32 base, int format, u8 character, i32 x, i32 y, i32 pitch, const LbFont& font,
                   u32 foreground, u32 background) {
    const int bytes = pixel_bytes(format);
    u32 at = base + static_cast<u32>((y * pitch + x) * bytes);
    // Eight pixels are already behind `at` when a row ends. At pitch 800 and 2 bytes a pixel, 16 +
    // 1584 = 1600 bytes, one screen line.
    const u32 row_step = static_cast<u32>(bytes * (pitch - 8));
    const u8* glyph = font.glyphs + font.offsets[character];
    for (u32 row = 0; row < font.height; ++row, at += row_step)
        for (int bit = 7; bit >= 0; --bit) at = put(at, bytes, (glyph[row] >> bit) & 1 ? foreground : background);
}

void lb_draw_text(u32 base, int format, const char* text, i32 x, i32 y, i32 pitch, const LbFont& font,
                  u32 foreground, u32 background) {
    // The cast keeps codes from 128 up from turning into negative indexes.
    for (i32 i = 0; text[i] != '\0'; ++i)
        lb_draw_glyph(base, format, static_cast<u8>(text[i]), x + 8 * i, y, pitch, font, foreground, background);
}
