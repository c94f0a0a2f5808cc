// The pattern generator and the text-pattern tests on the simulated board:
// the standard colours every pattern puts back or changes, the character
// block, the screen of the text test against a rendering of its texts, the
// operator's verdict keys and their push-back, and the palette at 8 bpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/fonts.h"
#include "tests/quibran/memtests_fixture.h"
#include "quibran/patterns.h"
#include "platform/platform.h"
#include "qrl/draw.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"

namespace {

// Draws test patterns and runs the operator text tests on a simulated board, then judges them by
// the pixels in video memory, the shared colour table, the palette and the keys still waiting.
// use_mode() comes first in each case: it opens the machine with a key script and writes a mode
// into both the live configuration and the test's snapshot, which the drawing code and the pixel
// helpers then rely on. The helpers read memory from offset 0, so they hold only while the surface
// starts there.
constexpr int TAB = 9, ESC = 27;

class Patterns : public QuibranTest {
  protected:
    // The standard colours are a global table that drawing a pattern rewrites, so each test saves
    // it here and TearDown() puts it back. Otherwise the result of one test would depend on which
    // ran before it.
    void SetUp() override { std::memcpy(saved_colours_, QRL_std_colors, sizeof saved_colours_); }
    void TearDown() override {
        std::memcpy(QRL_std_colors, saved_colours_, sizeof saved_colours_);
        QuibranTest::TearDown();
    }
    // The machine with its key script and a mode in the configuration record
    // and the test's snapshot, as the runner leaves them for the test.
    void use_mode(i16 xres, i16 yres, i16 depth, i16 format = 0, const std::string& keys = "") {
        // The key script is one line of the machine description, so the keys are already waiting
        // when the test under way first reads the keyboard.
        open(keys.empty() ? "" : "keys = " + keys + "\n");
        QRL_CFG* cfg = QRL_get_cfgptr(0);
        cfg->xres = xres;
        cfg->yres = yres;
        cfg->depth = depth;
        cfg->pixel_format = format;
        // The pitch is counted in pixels, not bytes; the helpers multiply it by the bytes per
        // pixel.
        cfg->pitch = xres;
        cfg->surface_height = yres;
        cfg->surface_offset = 0;
        // Has to come after the fields above. open() already took a snapshot, but of the
        // configuration before this mode was written, and the test context points at the snapshot.
        snapshot = *cfg;
        test.font = font_8x14();
        test.errid = "0TD061";
    }
    // Rounds up to whole bytes: 8, 16, 24 and 32 bits give 1, 2, 3 and 4.
    u32 bytes_per_pixel() const { return static_cast<u32>((snapshot.depth + 7) / 8); }
    std::vector<u8> frame() {
        const u8* v = board().vram();
        // Copies whole lines of the pitch, so spare pixels to the right of the visible screen are
        // part of any comparison.
        return std::vector<u8>(v, v + u32(snapshot.pitch) * u32(snapshot.yres) * bytes_per_pixel());
    }
    u32 pixel(i32 x, i32 y) {
        // Starts at 0 because fewer than four bytes may be copied over it. At 24 bpp with a pitch
        // of 192, pixel (2, 1) is the three bytes from (192 + 2) * 3 = 582, and the top byte stays
        // 0.
        u32 v = 0;
        std::memcpy(&v, board().vram() + (u32(y) * u32(snapshot.pitch) + u32(x)) * bytes_per_pixel(),
                    bytes_per_pixel());
        return v;
    }
    // The keys left in the keyboard, as a script.
    static std::string keys_left() {
        std::string out;
        // Reading takes the keys out of the keyboard, so a second call would return an empty
        // script.
        while (plat_kbhit()) {
            const int k = plat_getch();
            out += (out.empty() ? "" : " ") + (k == TAB ? std::string("TAB") : k == ESC ? "ESC" : std::string(1, char(k)));
        }
        return out;
    }

  private:
    u32 saved_colours_[QRL_COLOR_ROWS][16];
};

TEST_F(Patterns, EveryPatternPutsColours7And9BackAndRampPatternsChangeThem) {
    // Patterns 19 and 255 draw nothing and still set colours 7 and 9. Patterns 0 and 17 change
    // both rows, while 15 and 16 change only the 8-bit row and leave the other at its standard
    // values.
    struct Case {
        u16 pattern;
        u32 row8_7, row8_9, row88_7, row88_9;
        bool draws;
    } cases[] = {
        {19, 0xB6, 0x3, 0xB6, 0x3, false},   {255, 0xB6, 0x3, 0xB6, 0x3, false},
        {9, 0xB6, 0x3, 0xB6, 0x3, true},     {0, 0xF0, 0x3F, 0xF0, 0x3F, true},
        {15, 0xC0, 0x80, 0xB6, 0x3, true},   {16, 0xC0, 0x80, 0xB6, 0x3, true},
        {17, 0xF0, 0x3F, 0xF0, 0x3F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        use_mode(160, 120, 8);
        for (QRL_COLOR_ROW row : {COLOR_ROW_8, COLOR_ROW_16_88}) {
            // 0x11 and 0x22 match none of the expected values, so a pass proves that the draw
            // wrote these entries.
            QRL_std_colors[row][7] = 0x11;
            QRL_std_colors[row][9] = 0x22;
        }
        std::memset(board().vram(), 0xEE, 160 * 120);
        const std::vector<u8> before = frame();
        draw_test_pattern(c.pattern, &test);
        EXPECT_EQ(frame() != before, c.draws);
        EXPECT_EQ(QRL_std_colors[COLOR_ROW_8][7], c.row8_7);
        EXPECT_EQ(QRL_std_colors[COLOR_ROW_8][9], c.row8_9);
        EXPECT_EQ(QRL_std_colors[COLOR_ROW_16_88][7], c.row88_7);
        EXPECT_EQ(QRL_std_colors[COLOR_ROW_16_88][9], c.row88_9);
    }
}

// Every pattern in every depth draws inside the visible screen only: below
// it nothing changes, and the pitch's spare pixels right of it are at most
// cleared (patterns 6 and 17 clear the visible surface, whole lines of the
// pitch, first).
TEST_F(Patterns, EveryPatternDrawsOnlyOnTheVisibleScreen) {
    struct Case {
        i16 depth, format;
    } cases[] = {{8, 0}, {16, 555}, {16, 565}, {16, 4444}, {16, 88}, {24, 0}, {32, 0}};
    constexpr i16 XRES = 160, YRES = 120, PITCH = 192;
    constexpr u8 SPARE = 0xEE;
    for (const Case& c : cases) {
        use_mode(XRES, YRES, c.depth, c.format);
        // use_mode() makes the pitch equal to the width. Widening it in both records leaves 32
        // spare pixels on each line in which stray drawing can be seen.
        QRL_get_cfgptr(0)->pitch = snapshot.pitch = PITCH;
        // Eight lines below the visible screen are watched as well. At 16 bpp a line is 384 bytes,
        // of which 320 are visible, and 128 lines are examined.
        const u32 bpp = bytes_per_pixel(), line = PITCH * bpp, screen = line * (YRES + 8);
        for (u16 pattern = 0; pattern < PATTERN_COUNT; ++pattern) {
            SCOPED_TRACE(std::to_string(c.depth) + "/" + std::to_string(c.format) + " pattern " + std::to_string(pattern));
            // Painted again for each pattern, so that the counts below belong to that pattern
            // alone.
            std::memset(board().vram(), SPARE, screen);
            draw_test_pattern(pattern, &test);
            const u8* v = board().vram();
            int drawn = 0, outside = 0;
            // Goes byte by byte through three zones: below the screen nothing may change, right of
            // it a byte may also be 0, and inside it changed bytes are counted. A drawn byte that
            // happens to equal the spare value is missed, which does no harm as the count only has
            // to be above zero.
            for (u32 off = 0; off < screen; ++off) {
                if (off >= line * YRES)
                    outside += v[off] != SPARE;
                else if (off % line >= XRES * bpp)
                    outside += v[off] != SPARE && v[off] != 0;
                else
                    drawn += v[off] != SPARE;
            }
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(outside, 0);
            // The exact dot check covers each depth except the 16-bit formats 4444 and 88.
            const bool dotted = c.depth != 16 || c.format == 555 || c.format == 565;
            if (pattern == 8 && dotted) {
                // One pixel of four stays white: pixel 0 on even rows, 2 on odd rows.
                const u32 white = QRL_get_color(15) & QRL_pixel_mask(&snapshot);
                int wrong = 0;
                for (i32 y = 0; y < YRES; ++y)
                    for (i32 x = 0; x < XRES; ++x) wrong += pixel(x, y) != (x % 4 == (y % 2) * 2 ? white : 0u);
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST_F(Patterns, TheCharacterBlockLeavesCode0BlankAndStartsAgainAfter255) {
    use_mode(800, 600, 8);
    draw_test_pattern(PATTERN_TEXT, &test);
    const u32 white = QRL_get_color(15), black = QRL_get_color(0);
    const FONT_DESC* f = font_12x20();
    // 54 cells a row from (80, 160): code c at cell c, and cell 256 is code 0 again.
    auto inked = [&](int cell) {
        // Cell 'A' (65) is column 11 of row 1, so it starts at (212, 180). Cell 256 is column 40
        // of row 4, at (560, 240).
        const i32 x0 = 80 + (cell % 54) * 12, y0 = 160 + (cell / 54) * 20;
        int n = 0;
        for (i32 y = y0; y < y0 + 20; ++y)
            for (i32 x = x0; x < x0 + 12; ++x) {
                const u32 p = pixel(x, y);
                EXPECT_TRUE(p == white || p == black) << x << "," << y;
                n += p == black;
            }
        return n;
    };
    int glyph_bits = 0;
    // A 12x20 glyph is 240 bits, packed into 30 bytes with no padding at the end of a row. Its lit
    // bits are the pixels drawn black, so their number must equal what inked() counts.
    for (int i = 0; i < 30; ++i)
        for (int b = 0; b < 8; ++b) glyph_bits += (f->bitmap[f->offsets[u8('A')] + i] >> b) & 1;
    EXPECT_EQ(inked(0), 0);
    EXPECT_EQ(inked('A'), glyph_bits);
    EXPECT_EQ(inked(256), 0);
    EXPECT_EQ(inked(256 + 'A'), glyph_bits);
    EXPECT_EQ(pixel(79, 165), white);  // left of the block
    EXPECT_EQ(pixel(10, 10), white);
}

TEST_F(Patterns, TheTextScreenIsThePatternWithTitleModeKeyAndCaptionLines) {
    struct Case {
        i16 xres, yres, depth;
        bool native_line;
    } cases[] = {{800, 600, 24, false}, {1400, 1050, 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xres);
        use_mode(c.xres, c.yres, c.depth, 0, "1");
        ASSERT_EQ(test_Text(&test), 1);
        // Has to be copied before the reference is drawn, because that rendering goes into the
        // same video memory.
        const std::vector<u8> shown = frame();

        // The rendering: the text pattern and the texts where the operator sees them.
        draw_test_pattern(PATTERN_TEXT, &test);
        auto text = [&](const std::string& s, i32 y, u32 colour, const FONT_DESC* f) {
            // Centres the line by its width: nine characters 8 pixels wide on an 800-pixel screen
            // start at (800 - 72) / 2 = 364.
            QRL_draw_text((c.xres - i32(s.size()) * f->width) / 2, y, colour, 0, 1, s.c_str(), f, &snapshot);
        };
        const i32 h = 14;
        text("ZEL CORPORATION", 80, QRL_get_color(9), font_12x20());
        text("Mode = " + std::to_string(c.xres) + " x " + std::to_string(c.yres) + " x " +
                 std::to_string(c.depth) + " Bpp",
             c.yres - 4 * h, QRL_get_color(0), font_8x14());
        text("Press '1' PASS , '0' for FAIL or ESC key to ABORT", c.yres - 2 * h, QRL_get_color(0), font_8x14());
        text("Text test", 2 * h, QRL_get_color(0), font_8x14());
        // Taken before the native-resolution line is added, so both possible screens are at hand
        // and the mode decides which one must match. Whole frames are compared, so an extra line
        // fails as surely as a missing one.
        const std::vector<u8> without_native = frame();
        text("This is a Text Pattern test at native resolution", c.yres - 6 * h, QRL_get_color(0), font_8x14());
        EXPECT_TRUE(shown == (c.native_line ? frame() : without_native));
    }
}

TEST_F(Patterns, TheVerdictKeyDecidesTheResultAndIsLeftForTheRunner) {
    struct Case {
        const char* name;
        const char* keys;
        i32 repeats;
        i16 status;
        const char* detail;
        // The keys expected to remain show what was consumed: ignored keys are gone, while the key
        // that ended the test is back at the front. In the last case a consumed 1 would let the
        // second repetition read the 0 and fail.
        const char* left;
    } cases[] = {
        {"pass", "1", 1, 1, "", "1"},
        {"fail", "0", 1, 2, "    Visual Test Failed", "0"},
        {"tab is no verdict", "TAB", 1, 1, "", "TAB"},
        {"esc is no verdict", "ESC", 1, 1, "", "ESC"},
        {"other keys ignored", "x SPACE F1 1", 1, 1, "", "1"},
        // The pushed-back key ends the later repetitions at once.
        {"a failure repeats", "0 1 1", 3, 2, "    Visual Test Failed", "0 1 1"},
        {"a pass repeats", "1 0", 2, 1, "", "1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_mode(640, 480, 16, 565, c.keys);
        // Must follow use_mode(), since opening the machine sets the repeat count to 1.
        shell->var.subtest_repeat = c.repeats;
        // Clears the detail text, so that a failure message from an earlier case cannot show up in
        // a passing one.
        result = MODE_RESULT{};
        EXPECT_EQ(test_Text(&test), c.status);
        EXPECT_STREQ(result.detail_line, c.detail);
        EXPECT_EQ(keys_left(), c.left);
    }
}

TEST_F(Patterns, At8BppThePaletteAfterTheTestIsTheOneBeforeIt) {
    struct Case {
        const char* name;
        i16 (*fn)(TEST*);
    } cases[] = {{"text", test_Text}, {"ripple text", test_RippleText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_mode(640, 480, 8, 0, "1");
        QRL_PALETTE_ENTRY before[QRL_PALETTE_ENTRIES], after[QRL_PALETTE_ENTRIES];
        // Gives each entry its own values, for instance {245, 10, 7} for entry 10, so that shifted
        // or exchanged entries would be noticed.
        for (int i = 0; i < QRL_PALETTE_ENTRIES; ++i) before[i] = {u8(255 - i), u8(i), u8(7)};
        QRL_load_palette(before);
        // Reads the palette back over the values just loaded, so the later comparison is between
        // two saved palettes and does not depend on loading and saving being exact inverses.
        QRL_save_palette(before);
        EXPECT_EQ(c.fn(&test), 1);
        QRL_save_palette(after);
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    }
}

}  // namespace
