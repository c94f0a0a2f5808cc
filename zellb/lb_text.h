// The second-generation report's text: an 8 x 8 font of 256 glyphs and the
// drawing of its characters straight into video memory at a linear address,
// in one of three pixel sizes picked by a format code (4: 2 bytes, 6: 4
// bytes, any other: 3 bytes).
#pragma once
#include "inc/qrl_types.h"

struct LbFont {
    u32 width, height;
    u32 offsets[256];  // byte offset of each glyph: 8 x code
    const u8* glyphs;  // 8 bytes a glyph, top row first, MSB leftmost
    u16 end;
};
const LbFont& lb_font_8x8();

// Character i of the text at (x + 8i, y); `base` is the linear address of
// the frame buffer, `pitch` in pixels.
void lb_draw_text(u32 base, int format, const char* text, i32 x, i32 y, i32 pitch, const LbFont& font,
                  u32 foreground, u32 background);
void lb_draw_glyph(u32 base, int format, u8 character, i32 x, i32 y, i32 pitch, const LbFont& font,
                   u32 foreground, u32 background);
