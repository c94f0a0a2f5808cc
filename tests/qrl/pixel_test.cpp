// Pixel formats and colours, frame-buffer copies and fills, single pixels,
// text with bitmap fonts, the window scroll and the rectangle fill.
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/qrl/display_fixture.h"
#include "tests/scoped_override.h"

// Sets a mode with mode(), which fills in the depth, format, pitch and surface offset the drawing
// calls work from, then draws and compares video memory byte by byte. Most tests first fill memory
// with a filler value, so that a write outside the intended range shows as clearly as a missing
// one. The expected offsets come from the pitch, not the visible width. Some calls take the
// configuration as an argument and others use the shared qrl_cfg, which is why tests change its
// fields directly.
class PixelTest : public DisplayTest {
  protected:
    void SetUp() override { open("board1.memory = 8M\n"); }
    u8 vbyte(u32 off) { return vram()[off]; }
    u16 vram16(u32 off) {
        u16 v;
        // Copying the bytes allows a 16-bit read at an odd offset.
        std::memcpy(&v, vram() + off, 2);
        return v;
    }
};

// --- colours and pixel values -------------------------------------------------

TEST_F(PixelTest, StandardColoursByDepthAndFormat) {
    // The low four bits of the number pick the colour, so 31 gives the same 0xFFFF as 15. At 32
    // bpp, formats 10 and 11 swap red and blue: red 0x2AA sits at bit 20 in the first and at bit 0
    // in the second.
    struct Case {
        i16 depth, format;
        int colour;
        u32 value;
    } cases[] = {
        {4, 0, 13, 13},          {8, 0, 9, 0x3},           {8, 332, 8, 0x6D},       {16, 555, 15, 0xFFFF},
        {16, 555, 8, 0x294A},    {16, 565, 8, 0x528A},     {16, 0, 4, 0xA000},      {16, 4444, 14, 0xFF0},
        {16, 88, 12, 0xE0},      {24, 10, 1, 0x9E},        {32, 0, 7, 0x9E9E9E},    {32, 10, 4, 0x2AA00000},
        {32, 11, 4, 0x2AA},      {32, 11, 9, 0x3FF00000},  {8, 0, 16 + 10, 0x1C},   {16, 555, 31, 0xFFFF},
    };
    for (const Case& c : cases) {
        mode(64, 64, c.depth, c.format);
        EXPECT_EQ(QRL_get_color(c.colour), c.value) << c.depth << "/" << c.format << " colour " << c.colour;
    }
}

TEST_F(PixelTest, ColourTableIsWritable) {
    mode(64, 64, 8, 0);
    // The table is shared by all tests, so the change is scoped and undone when the test ends.
    ScopedOverride colour(QRL_std_colors[COLOR_ROW_8][9], 0x42u);
    EXPECT_EQ(QRL_get_color(9), 0x42u);
    // The row is chosen at each call from the current format, so changing the field is enough and
    // no new mode is needed.
    qrl_cfg.pixel_format = 332;
    EXPECT_EQ(QRL_get_color(9), 0x3u);  // the 332 row is its own
}

TEST_F(PixelTest, DirectFormatsComposeAndDecompose) {
    // For 565, red 31 << 11, green 63 << 5 and blue 1 add up to 0xFFE1. Taking the pixel apart
    // must return the same three inputs.
    struct Case {
        i16 depth, format;
        u32 r, g, b, pixel;
    } cases[] = {
        {8, 332, 5, 3, 2, 5u << 5 | 3u << 2 | 2},
        {16, 555, 31, 1, 17, 0x7C31},
        {16, 565, 31, 63, 1, 0xFFE1},
        {16, 4444, 0xA, 0xB, 0xC, 0xABC},
        {24, 0, 0x12, 0x34, 0x56, 0x123456},
        {32, 0, 0x12, 0x34, 0x56, 0x123456},
        {32, 10, 0x3FF, 0x001, 0x200, 0x3FF00000 | 0x400 | 0x200},
        {32, 11, 0x3FF, 0x001, 0x200, 0x20000000 | 0x400 | 0x3FF},  // blue high, red low
    };
    for (const Case& c : cases) {
        mode(64, 64, c.depth, c.format);
        EXPECT_EQ(QRL_make_pixel(c.r, c.g, c.b), c.pixel) << c.depth << "/" << c.format;
        // Component numbers run from blue 0 through green 1 to red 2.
        EXPECT_EQ(QRL_get_component(2, c.pixel), c.r) << c.depth << "/" << c.format;
        EXPECT_EQ(QRL_get_component(1, c.pixel), c.g) << c.depth << "/" << c.format;
        EXPECT_EQ(QRL_get_component(0, c.pixel), c.b) << c.depth << "/" << c.format;
    }
    // Components are masked to their field.
    mode(64, 64, 16, 565);
    // 0x21 in five bits and 0x41 in six both leave 1, so excess bits can't spill into the
    // neighbouring field.
    EXPECT_EQ(QRL_make_pixel(0x21, 0x41, 0x21), 1u << 11 | 1u << 5 | 1);
}

TEST_F(PixelTest, PaletteFormatsMatchThroughThePalette) {
    mode(64, 64, 8, 0);
    QRL_set_dac8(1);
    // Giving every entry the same other colour makes sure that no leftover entry matches the one
    // searched for.
    for (int i = 0; i < 256; ++i) QRL_set_palette(static_cast<u16>(i), {1, 1, 1}, 1);
    // 0xFFFF is the answer for no match; it lies outside the 256 palette indices.
    EXPECT_EQ(QRL_make_pixel(0x10, 0x20, 0x30), 0xFFFFu);  // no entry holds it
    QRL_set_palette(0x90, {0x10, 0x20, 0x30}, 1);
    // Entry 0x40 is written after 0x90, yet it wins because the search goes by index and not by
    // time of writing.
    QRL_set_palette(0x40, {0x10, 0x20, 0x30}, 1);
    EXPECT_EQ(QRL_make_pixel(0x10, 0x20, 0x30), 0x40u);  // the lower of two
    EXPECT_EQ(QRL_make_pixel(0x110, 0x120, 0x130), 0x40u);  // low bytes compared
    // 0x140 & 0xFF is 0x40, so bits above the index are ignored.
    EXPECT_EQ(QRL_get_component(2, 0x140), 0x10u);         // index pixel & 0xFF
    EXPECT_EQ(QRL_get_component(0, 0x40), 0x30u);

    mode(64, 64, 16, 88);
    EXPECT_EQ(QRL_make_pixel(0x10, 0x20, 0x30), 0x40u);
    mode(64, 64, 4, 0);  // only the 16 entries of the 4-bpp palette
    // Entries 0x40 and 0x90 still hold the colour, but they lie past the 16 that count at this
    // depth.
    EXPECT_EQ(QRL_make_pixel(0x10, 0x20, 0x30), 0xFFFFu);
    QRL_set_palette(15, {0x10, 0x20, 0x30}, 1);
    EXPECT_EQ(QRL_make_pixel(0x10, 0x20, 0x30), 15u);
}

// --- addressing ---------------------------------------------------------------

TEST_F(PixelTest, PixelAddressAndLineBytes) {
    // The address is the surface offset plus (y * pitch + x) pixels in bytes: at 24 bpp (800 + 3)
    // * 3 = 2409. At 4 bpp both the address and the line length round down, so 641 pixels also
    // give 320 bytes.
    struct Case {
        i16 depth, pitch;
        u32 surface;
        i32 x, y;
        u32 offset;
        i32 pixels;
        i16 line;
    } cases[] = {
        {4, 640, 0x1000, 0, 3, 0x1000 + 960, 641, 320},
        {4, 640, 0x1000, 1, 3, 0x1000 + 960, 640, 320},  // x = 0 and 1 share a byte
        {8, 1024, 0, 5, 2, 2053, 100, 100},
        {16, 800, 8, 3, 1, 8 + 1606, 800, 1600},
        {24, 800, 0, 3, 1, 2409, 800, 2400},
        {32, 1280, 0x200000, 10, 1000, 0x200000 + 4 * 1280010, 1280, 5120},
    };
    for (const Case& c : cases) {
        mode(100, 100, c.depth, 0, c.pitch, c.surface);
        EXPECT_EQ(QRL_pixel_address(c.x, c.y), c.offset) << c.depth << " (" << c.x << "," << c.y << ")";
        EXPECT_EQ(QRL_bytes_per_line(c.pixels), c.line) << c.depth;
    }
}

TEST_F(PixelTest, PixelMasks) {
    struct Case {
        i16 depth, format;
        u32 mask;
    } cases[] = {{4, 0, 0xF}, {8, 0, 0xFF}, {16, 555, 0x7FFF}, {16, 565, 0xFFFF}, {16, 88, 0xFFFF},
                 {24, 0, 0xFFFFFF}, {32, 10, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        // The mask must come from the configuration passed in, so a local one is used and no mode
        // is set.
        QRL_CFG cfg{};
        cfg.depth = c.depth;
        cfg.pixel_format = c.format;
        EXPECT_EQ(QRL_pixel_mask(&cfg), c.mask) << c.depth << "/" << c.format;
    }
}

// --- copies and fills ----------------------------------------------------------

TEST_F(PixelTest, CopiesMoveExactlyTheBytesAskedFor) {
    std::memset(vram(), 0xEE, 32);
    const u8 src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(QRL_cpu_to_fb(src, 4, 0), 0);
    EXPECT_EQ(vbyte(4), 0xEE);
    // Seven bytes are not a whole number of dwords, so the last three must be moved without
    // touching byte 11. The return value is 1 when something was copied and 0 for a size of zero.
    EXPECT_EQ(QRL_cpu_to_fb(src, 4, 7), 1);
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(vbyte(4 + i), src[i]);
    EXPECT_EQ(vbyte(11), 0xEE);
    u8 dst[8];
    std::memset(dst, 0x55, sizeof dst);
    EXPECT_EQ(QRL_fb_to_cpu(dst, 5, 0), 0);
    EXPECT_EQ(dst[0], 0x55);
    EXPECT_EQ(QRL_fb_to_cpu(dst, 5, 7), 1);
    // Reading from offset 5 starts at the second byte written; the seventh byte read is offset 11,
    // which still holds the filler.
    EXPECT_EQ(dst[0], 2);
    EXPECT_EQ(dst[6], 0xEE);
    EXPECT_EQ(dst[7], 0x55);
}

TEST_F(PixelTest, NullCpuPointerIsAnAssertion) {
    // The message is matched with its file and line text, so those are part of what the library
    // must keep.
    EXPECT_ASSERTION(QRL_cpu_to_fb(nullptr, 0, 4), "Assertion failed: cpuptr, file xfer, line 112");
    EXPECT_ASSERTION(QRL_fb_to_cpu(nullptr, 0, 4), "Assertion failed: cpuptr, file xfer, line 183");
}

TEST_F(PixelTest, ClearFbFillsWholeDwordsFromTheSurface) {
    mode(64, 64, 32, 0, 64, 0x100);
    std::memset(vram(), 0, 0x200);
    // The offset counts from the surface, so the two dwords land at 0x108 and 0x10C, and the ones
    // on either side stay 0.
    QRL_clear_fb(8, 6, 0xA1B2C3D4);  // 6 bytes: two dwords
    EXPECT_EQ(vram32(0x100 + 8), 0xA1B2C3D4u);
    EXPECT_EQ(vram32(0x100 + 12), 0xA1B2C3D4u);
    EXPECT_EQ(vram32(0x100 + 16), 0u);
    EXPECT_EQ(vram32(0x100 + 4), 0u);
}

TEST_F(PixelTest, ClearFbAssertsTheCallsOwnRangeAndStopsAtTheEndOfMemory) {
    const u32 mem = qrl_cfg.mem_size;
    std::memset(vram() + mem - 0x2000, 0x5A, 0x4000);  // the aperture goes on past video memory
    // The memory-fill test's clear with a surface offset: no assertion,
    // memory cleared to its end and nothing past it.
    mode(640, 480, 8, 0, 640, 0x1000);
    // The range asserted is the call's own, mem - 256, which fits. With the surface offset added
    // it would end at mem + 0xF00, so the fill itself has to be cut at the end of memory.
    QRL_clear_fb(0, mem - 256, 0);
    EXPECT_EQ(vram32(0x1000), 0u);
    EXPECT_EQ(vram32(mem - 4), 0u);
    EXPECT_EQ(vram32(mem), 0x5A5A5A5Au);
    // The dwords a count is rounded up to stop there too.
    mode(64, 64, 32, 0, 64, mem - 8);
    std::memset(vram() + mem - 8, 0x5A, 8);
    QRL_clear_fb(4, 5, 2);
    EXPECT_EQ(vram32(mem - 8), 0x5A5A5A5Au);
    EXPECT_EQ(vram32(mem - 4), 2u);
    EXPECT_EQ(vram32(mem), 0x5A5A5A5Au);
    // What the call asks for past the memory size is an assertion.
    EXPECT_ASSERTION(QRL_clear_fb(mem - 4, 5, 2),
                "Assertion failed: offset\\+size <= QRL_cfgptr->mem_size, file clrmem, line 41");
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks like a valid end; the assertion has
    // to fire all the same.
    EXPECT_ASSERTION(QRL_clear_fb(0xFFFFFFF0u, 0x20, 2), "file clrmem, line 41");
}

TEST_F(PixelTest, FillsStopAtTheEndOfTheFrameBufferMapping) {
    // A mapping of 64 KB (-fmemapsize10000) under a 640 x 480 x 8 surface.
    struct Case {
        const char* what;
        void (*fill)();
    } cases[] = {
        {"visible screen", [] { QRL_fill_visible(0); }},
        {"clear", [] { QRL_clear_fb(0, 640 * 480, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mode(640, 480, 8, 0, 640, 0);
        // The surface needs 307200 bytes but 65536 are mapped, so a fill that went by the surface
        // size would run out of the mapping.
        qrl_cfg.mem_aper_size = 0x10000;
        EXPECT_EQ(QRL_fb_mapped_bytes(), 0x10000u);
        std::memset(vram(), 0x5A, 640 * 480);
        c.fill();
        // 0xFFFC is the last dword inside the mapping and 0x10000 the first one behind it.
        EXPECT_EQ(vram32(0xFFFC), 0u);
        EXPECT_EQ(vram32(0x10000), 0x5A5A5A5Au);
    }
    // The pointer further into the mapping has that much less behind it.
    qrl_cfg.fb_pointer = qrl_cfg.mem_mapping + 0x1000;
    // 0x1000 of the 0x10000 bytes lie before the pointer, which leaves 0xF000.
    EXPECT_EQ(QRL_fb_mapped_bytes(), 0xF000u);
    // With no mapping the answer is 0, although the pointer still holds its old value.
    qrl_cfg.mem_mapping = 0;
    EXPECT_EQ(QRL_fb_mapped_bytes(), 0u);
}

TEST_F(PixelTest, FillVisibleCoversTheSurfaceAndStopsAtTheEndOfMemory) {
    mode(100, 10, 16, 565, 104, 0x1000);
    std::memset(vram(), 0, 0x2000);
    QRL_fill_visible(0x12345678);
    EXPECT_EQ(vram32(0x1000), 0x12345678u);
    // A line is 104 * 2 = 208 bytes, so ten take 2080. The last dword belongs to pixels 102 and
    // 103, past the visible 100: the padding is filled as well.
    EXPECT_EQ(vram32(0x1000 + 10 * 208 - 4), 0x12345678u);
    EXPECT_EQ(vram32(0x1000 + 10 * 208), 0u);
    EXPECT_EQ(vram32(0xFFC), 0u);

    const u32 mem = qrl_cfg.mem_size;
    // The surface starts 4096 bytes before the end of memory, room for exactly one line of 1024
    // pixels at 32 bpp.
    mode(1024, 768, 32, 0, 1024, mem - 4096);  // the surface runs past video memory
    QRL_fill_visible(0xFFFFFFFF);
    EXPECT_EQ(vram32(mem - 4), 0xFFFFFFFFu);
    EXPECT_EQ(vram32(mem), 0u);  // aperture beyond memory untouched
}

TEST_F(PixelTest, PutPixelKeepsTheOtherNibbleAt4Bpp) {
    mode(64, 8, 4, 0, 64, 0);
    std::memset(vram(), 0, 64);
    QRL_put_pixel(4, 1, 0xA, &qrl_cfg);
    QRL_put_pixel(5, 1, 0x1B, &qrl_cfg);  // masked to 0xB
    EXPECT_EQ(vbyte(32 + 2), 0xAB);
    QRL_put_pixel(4, 1, 0x3, &qrl_cfg);
    EXPECT_EQ(vbyte(32 + 2), 0x3B);

    mode(64, 8, 16, 555, 64, 0);
    QRL_put_pixel(2, 0, 0xFFFF, &qrl_cfg);  // 555 mask drops bit 15
    EXPECT_EQ(vram16(4), 0x7FFF);
    EXPECT_EQ(vram16(6), 0);
    mode(64, 8, 24, 0, 64, 0);
    std::memset(vram(), 0xEE, 16);
    QRL_put_pixel(1, 0, 0xAABBCCDD, &qrl_cfg);
    // Pixel 1 takes bytes 3 to 5, lowest byte first, so 0xAA is dropped and byte 6 keeps its
    // filler.
    EXPECT_EQ(vbyte(3), 0xDD);
    EXPECT_EQ(vbyte(5), 0xBB);
    EXPECT_EQ(vbyte(6), 0xEE);
}

TEST_F(PixelTest, LineBufferFill) {
    QRL_CFG cfg{};
    // The return value is the number of bytes prepared: five pixels at 4 bpp need three bytes,
    // with both nibbles of the last one filled. A depth the fill doesn't know gives 0, and 5000
    // pixels at 32 bpp would need 20000 bytes, so the count is cut to the buffer size.
    struct Case {
        i16 depth;
        u32 colour, pixels, bytes;
        std::vector<u8> head;
    } cases[] = {
        {4, 0x5, 5, 3, {0x55, 0x55, 0x55}},  // odd count: a whole pair more
        {8, 0x1234, 3, 3, {0x34, 0x34, 0x34}},
        {16, 0x1234, 2, 4, {0x34, 0x12, 0x34, 0x12}},
        {24, 0x563412, 2, 6, {0x12, 0x34, 0x56, 0x12, 0x34, 0x56}},
        {32, 0x78563412, 1, 4, {0x12, 0x34, 0x56, 0x78}},
        {15, 0x1, 4, 0, {}},
        {32, 0x1, 5000, QRL_LINE_BUFFER_BYTES, {0x1, 0, 0, 0}},  // never past the buffer
    };
    for (const Case& c : cases) {
        cfg.depth = c.depth;
        EXPECT_EQ(QRL_fill_line_buffer(c.colour, c.pixels, &cfg), c.bytes) << c.depth;
        for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(QRL_line_buffer[i], c.head[i]) << c.depth << " byte " << i;
    }
}

// --- text -------------------------------------------------------------------

namespace {
// A 6x6 font with 'A' and 'B'; glyphs 5 bytes apart, so a glyph's 36 bits
// span two dwords and the second gives 4 bits.
const char* const GLYPH_A[6] = {"X....X", ".X..X.", "..XX..", "..XX..", ".X..X.", "X.XX.X"};
const char* const GLYPH_B[6] = {"XXXXXX", "......", "XXXXXX", "......", "XXXXXX", "......"};

// A small font built from the pictures above. The descriptor points into this object's own vector,
// so a copy would still refer to the original's bits; tests therefore create it in place and pass
// a pointer to desc.
struct TestFont {
    std::vector<u8> bits = std::vector<u8>(16, 0);
    FONT_DESC desc{};
    TestFont() {
        put(GLYPH_A, 0);
        put(GLYPH_B, 5);
        desc.width = 6;
        desc.height = 6;
        // Offset 10 lies behind both glyphs, where the bits stay 0.
        for (u16& o : desc.offsets) o = 10;  // every other code: an empty glyph
        desc.offsets['A'] = 0;
        desc.offsets['B'] = 5;
        desc.bitmap = bits.data();
    }
    void put(const char* const rows[6], u32 at) {
        // Rows follow one another without padding, and the leftmost pixel is the highest bit. Bit
        // 7 is row 1, column 1, so it goes into byte 0 as 0x01.
        for (u32 n = 0; n < 36; ++n)
            if (rows[n / 6][n % 6] == 'X') bits[at + n / 8] |= static_cast<u8>(0x80 >> (n % 8));
    }
};
}  // namespace

TEST_F(PixelTest, TextDrawsEveryBitOfTheGlyphAcrossTwoDwords) {
    TestFont font;
    mode(32, 16, 32, 0, 32, 0);
    for (u32 i = 0; i < 32 * 16; ++i) std::memcpy(vram() + 4 * i, "\x77\x77\x77\x77", 4);
    QRL_draw_text(1, 2, 0x00FF0000, 0x000000FF, 0, "AB", &font.desc, &qrl_cfg);
    for (int ch = 0; ch < 2; ++ch) {
        const char* const* g = ch == 0 ? GLYPH_A : GLYPH_B;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                // In opaque mode clear bits are drawn too, in the background colour, so none of
                // the old 0x77 may remain inside a glyph.
                const u32 want = g[r][c] == 'X' ? 0x00FF0000u : 0x000000FFu;
                EXPECT_EQ(vram32(QRL_pixel_address(1 + 6 * ch + c, 2 + r)), want) << "char " << ch << " row " << r << " col " << c;
            }
    }
    // Two glyphs of 6 from x 1 end at x 12, and six rows from y 2 end at y 7, so these two pixels
    // are the first ones outside.
    EXPECT_EQ(vram32(QRL_pixel_address(13, 2)), 0x77777777u);
    EXPECT_EQ(vram32(QRL_pixel_address(1, 8)), 0x77777777u);
}

TEST_F(PixelTest, TransparentTextKeepsTheOldPixels) {
    TestFont font;
    mode(16, 8, 16, 565, 16, 0);
    for (u32 i = 0; i < 16 * 8; ++i) std::memcpy(vram() + 2 * i, "\x34\x12", 2);
    QRL_draw_text(0, 0, 0xFFFF, 0x0000, 1, "A", &font.desc, &qrl_cfg);
    // Set bits take the new colour and clear bits keep 0x1234; the background argument of 0 must
    // not appear.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(vram16(QRL_pixel_address(c, r)), GLYPH_A[r][c] == 'X' ? 0xFFFF : 0x1234) << r << "," << c;
}

TEST_F(PixelTest, TextAt4BppWritesPixelPairs) {
    TestFont font;
    mode(16, 8, 4, 0, 16, 0);
    std::memset(vram(), 0x77, 64);
    QRL_draw_text(0, 0, 0xA, 0x1, 0, "A", &font.desc, &qrl_cfg);
    // The left pixel of a pair is the high nibble, so foreground then background gives 0xA1. Six
    // pixels fill three bytes, and the next line starts 8 bytes on.
    EXPECT_EQ(vbyte(0), 0xA1);  // X.
    EXPECT_EQ(vbyte(1), 0x11);  // ..
    EXPECT_EQ(vbyte(2), 0x1A);  // .X
    EXPECT_EQ(vbyte(3), 0x77);
    EXPECT_EQ(vbyte(8), 0x1A);  // row 1: .X ..  X.
    // Transparent: a pair whose first pixel is background is skipped whole,
    // one whose first pixel is foreground is written whole.
    std::memset(vram(), 0x77, 64);
    QRL_draw_text(0, 0, 0xA, 0x1, 1, "A", &font.desc, &qrl_cfg);
    EXPECT_EQ(vbyte(0), 0xA1);
    EXPECT_EQ(vbyte(1), 0x77);
    // This pair is background then foreground, so its foreground pixel is not drawn either.
    EXPECT_EQ(vbyte(2), 0x77);
}

TEST_F(PixelTest, NothingIsDrawnWithoutTextOrFont) {
    TestFont font;
    mode(16, 8, 8, 0, 16, 0);
    std::memset(vram(), 0x77, 256);
    QRL_draw_text(0, 0, 1, 2, 0, "", &font.desc, &qrl_cfg);
    // The causes are tried one at a time: the width is put back before the bitmap is removed, so
    // each call has a single reason to draw nothing.
    font.desc.width = 0;
    QRL_draw_text(0, 0, 1, 2, 0, "A", &font.desc, &qrl_cfg);
    font.desc.width = 6;
    font.desc.bitmap = nullptr;
    QRL_draw_text(0, 0, 1, 2, 0, "A", &font.desc, &qrl_cfg);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(vbyte(static_cast<u32>(i)), 0x77) << i;
}

TEST_F(PixelTest, ScrollWindowMovesLinesUpAndFillsTheFreedOnes) {
    TestFont font;  // 6 lines a text line
    mode(32, 32, 8, 0, 32, 0);
    dbw_state.view_x = 2;
    dbw_state.view_y = 1;
    // Filling each line with its own number shows afterwards which line a byte came from.
    for (u32 y = 0; y < 32; ++y) std::memset(vram() + 32 * y, static_cast<int>(y), 32);
    QRL_scroll_window(1, 0, 4, 10, 0x1EE, &font.desc, &qrl_cfg);
    // Window: x 3-6, lines 1-10 of the surface.
    for (u32 y = 1; y <= 4; ++y) EXPECT_EQ(vbyte(32 * y + 3), y + 6) << y;
    for (u32 y = 5; y <= 10; ++y) EXPECT_EQ(vbyte(32 * y + 6), 0xEE) << y;
    EXPECT_EQ(vbyte(32 * 11 + 3), 11);  // below the window
    EXPECT_EQ(vbyte(32 * 2 + 7), 2);    // right of it
    EXPECT_EQ(vbyte(32 * 2 + 2), 2);    // left of it
}

// --- rectangle fill -----------------------------------------------------------

TEST_F(PixelTest, RectangleFillRowsAtThePitch) {
    // The pitch of 20 differs from the width of 16, so rows stepped by the width would land in the
    // wrong place.
    mode(16, 8, 16, 555, 20, 0);
    std::memset(vram(), 0, 400);
    fb_fill_rect(2, 1, 3, 2, 0xFFFFFFFF, &qrl_cfg);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
            // The 555 mask drops bit 15 of the fill colour, which leaves 0x7FFF.
            EXPECT_EQ(vram16(QRL_pixel_address(x, y)), in ? 0x7FFF : 0) << x << "," << y;
        }
}

TEST_F(PixelTest, RectangleFillAt4BppKeepsNeighbouringNibbles) {
    mode(16, 4, 4, 0, 16, 0);
    std::memset(vram(), 0x77, 32);
    fb_fill_rect(1, 0, 2, 1, 0x5, &qrl_cfg);  // odd x: pixel by pixel
    // Pixel 1 is the low nibble of byte 0 and pixel 2 the high nibble of byte 1, so each byte
    // keeps one 7.
    EXPECT_EQ(vbyte(0), 0x75);
    EXPECT_EQ(vbyte(1), 0x57);
    fb_fill_rect(4, 1, 4, 1, 0x3, &qrl_cfg);  // even x and width: whole bytes
    EXPECT_EQ(vbyte(8 + 2), 0x33);
    EXPECT_EQ(vbyte(8 + 3), 0x33);
    EXPECT_EQ(vbyte(8 + 4), 0x77);
}
