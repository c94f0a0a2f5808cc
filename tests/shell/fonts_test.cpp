// The shell's three fonts: glyph layout and the runner's choice by width.
#include <gtest/gtest.h>

#include "shell/fonts.h"

namespace {

// Rows follow one another without padding, highest bit first. In the 6x6 font, x 2 of row 1 is bit
// 1 * 6 + 2 = 8, which is the top bit of byte 1.
bool pixel(const FONT_DESC* f, int code, int x, int y) {
    const u32 bit = u32(y) * f->width + u32(x);
    return (f->bitmap[f->offsets[code] + bit / 8] >> (7 - bit % 8)) & 1;
}

int lit(const FONT_DESC* f, int code) {
    int n = 0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) n += pixel(f, code, x, y);
    return n;
}

// The stride is the glyph's bits rounded up to whole bytes: 36 bits take 5 bytes, 112 take 14 and
// 240 take 30.
TEST(Fonts, GlyphsArePackedRowAfterRowOnByteBoundaries) {
    struct Case {
        const FONT_DESC* font;
        u16 width, height, stride;
    } cases[] = {{font_6x6(), 6, 6, 5}, {font_8x14(), 8, 14, 14}, {font_12x20(), 12, 20, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.font->width, c.width);
        EXPECT_EQ(c.font->height, c.height);
        for (int code = 1; code < 256; ++code) EXPECT_EQ(c.font->offsets[code] - c.font->offsets[code - 1], c.stride);
        EXPECT_EQ(lit(c.font, ' '), 0);
        // Codes 0 and 200 have no picture, yet they keep a blank glyph of full stride, so any code
        // from 0 to 255 can index the offsets.
        EXPECT_EQ(lit(c.font, 0), 0);
        EXPECT_EQ(lit(c.font, 200), 0);
        for (int code : {'A', 'g', '0', '~'}) EXPECT_GT(lit(c.font, code), 2) << char(code);
        // The right column and the bottom line stay blank between glyphs.
        for (int code = 32; code < 127; ++code) {
            for (int y = 0; y < c.height; ++y) EXPECT_FALSE(pixel(c.font, code, c.width - 1, y));
            for (int x = 0; x < c.width; ++x) EXPECT_FALSE(pixel(c.font, code, x, c.height - 1));
        }
    }
    EXPECT_NE(lit(font_8x14(), 'O'), lit(font_8x14(), 'I')) << "glyphs differ";
}

TEST(Fonts, ModesNarrowerThan400PixelsGetThe6x6Font) {
    const FONT_DESC* program = font_8x14();
    // The limit is exclusive: 399 still gets the small font, 400 keeps the program's own.
    EXPECT_EQ(shell_mode_font(320, program), font_6x6());
    EXPECT_EQ(shell_mode_font(399, program), font_6x6());
    EXPECT_EQ(shell_mode_font(400, program), program);
    EXPECT_EQ(shell_mode_font(640, program), program);
}

}  // namespace
