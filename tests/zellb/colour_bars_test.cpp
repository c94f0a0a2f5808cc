// The loopback's level arithmetic: the eight bars' colours and levels, the
// tolerance windows with their edges, and the report's text drawing in its
// three pixel sizes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/sim_fixture.h"
#include "zellb/colour_bars.h"
#include "zellb/lb_text.h"

namespace {

// Follows one pixel through the loopback's level chain: the bar's RGB is converted to YCbCr, and
// that to luma, saturation and hue, with every stage compared to one row of expected values. The
// window and two per cent checks then run on made-up levels and counts, needing no image. The text
// test stands apart: it boots a simulated machine, draws a glyph into the transfer buffer and
// reads the bytes back.
struct BarRow {
    const char* name;
    u8 r, g, b;
    u8 y, cb, cr;
    float l, s, h;
};
// The index is the bar's place from the left, so the order of the rows is itself tested. Luma is a
// whole percentage of the range 16 to 235, rounded down: yellow's 161 gives 145 / 219 = 66.2, held
// as 66. White and black have no chroma, so their hue is the marker 999.
const BarRow BARS[BAR_COUNT] = {
    {"white", 255, 255, 255, 235, 128, 128, 100, 0, 999},
    {"yellow", 191, 191, 0, 161, 44, 142, 66, 62.16f, 166.67f},
    {"cyan", 0, 191, 191, 131, 156, 44, 52, 88.33f, 283.19f},
    {"green", 0, 191, 0, 112, 72, 58, 43, 82.23f, 240.64f},
    {"magenta", 191, 0, 191, 84, 184, 198, 31, 82.23f, 60.64f},
    {"red", 191, 0, 0, 65, 100, 212, 22, 88.33f, 103.19f},
    {"blue", 0, 0, 191, 35, 212, 114, 8, 62.16f, 346.67f},
    {"black", 0, 0, 0, 16, 128, 128, 0, 0, 999},
};

class ColourBars : public StateTest {};

TEST_F(ColourBars, EightBarsAndTheirLevels) {
    const i32 width = 640;
    for (int i = 0; i < BAR_COUNT; ++i) {
        const BarRow& row = BARS[i];
        SCOPED_TRACE(row.name);
        // No bar has a channel of 1, so a channel left unwritten cannot pass.
        u8 r = 1, g = 1, b = 1;
        // Every column of the bar, its first and last.
        for (const i32 x : {i * width / 8, i * width / 8 + width / 8 - 1}) {
            color_bar_rgb(x, 0, width, 480, &r, &g, &b, BAR_LEVEL);
            EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{row.r, row.g, row.b})) << x;
        }
        u8 y = 0, cb = 0, cr = 0;
        rgb_to_ycbcr(r, g, b, &y, &cb, &cr);
        EXPECT_EQ((std::vector<int>{y, cb, cr}), (std::vector<int>{row.y, row.cb, row.cr}));
        BarLevel level{};
        ycbcr_to_lsh({y, cb, cr}, &level);
        EXPECT_EQ(level.L, row.l);
        EXPECT_NEAR(level.S, row.s, 0.01);
        EXPECT_NEAR(level.H, row.h, 0.01);
    }
}

TEST_F(ColourBars, ToleranceWindows) {
    const BarLevel yellow{66, 62.16f, 166.67f};
    struct Case {
        const char* name;
        BarLevel measured, target;
        u8 bits;
    };
    // White's own luma window starts at 100 - 10 - 5 = 85, so 80 passes only through the grey
    // rule. A saturation of 6 ends that rule but still fits the saturation window, which leaves
    // the luma bit alone set.
    const Case cases[] = {
        {"on target", yellow, yellow, 0},
        // 66 - 6.6 - 5 = 54.4 and 66 x 1.1 + 5 = 77.6
        {"luma just inside", {54.5f, 62.16f, 166.67f}, yellow, 0},
        {"luma below", {54.3f, 62.16f, 166.67f}, yellow, LUMA_FAIL},
        {"luma above", {77.7f, 62.16f, 166.67f}, yellow, LUMA_FAIL},
        {"saturation halved", {66, 31.08f, 166.67f}, yellow, SATURATION_FAIL},
        {"hue 10 off", {66, 62.16f, 176.67f}, yellow, 0},
        {"hue 12 off", {66, 62.16f, 178.67f}, yellow, HUE_FAIL},
        // The window is not circular: 5 degrees is far from 355.
        {"hue wrap", {66, 62.16f, 5}, {66, 62.16f, 355}, HUE_FAIL},
        // A grey sample passes as 75 % white.
        {"grey as white", {80, 2, 999}, {100, 0, 999}, 0},
        {"grey too dark for white", {60, 2, 999}, {100, 0, 999}, LUMA_FAIL},
        {"coloured sample not grey", {80, 6, 999}, {100, 0, 999}, LUMA_FAIL},
    };
    for (const Case& c : cases) EXPECT_EQ(pixel_level_check(c.measured, c.target), c.bits) << c.name;
}

TEST_F(ColourBars, BarFailsPastTwoPerCent) {
    for (const u32 count : {100u, 3200u, 2800u, 37u}) {
        // The product is truncated: 37 x 0.98 = 36.26 becomes 36, so one bad pixel is allowed and
        // two fail the bar.
        const u32 allowed = count - static_cast<u32>(count * 0.98);
        EXPECT_FALSE(bar_fails(allowed, count)) << count;
        EXPECT_TRUE(bar_fails(allowed + 1, count)) << count;
    }
}

class LbText : public SimTest {};

TEST_F(LbText, PixelSizesAndRowSteps) {
    boot();
    const u32 base = plat_transfer_buffer();
    const i32 pitch = 40;
    // No byte of the background is zero, so a drawn background byte can be told from the cleared
    // buffer.
    const u32 colour = 0x12345678, background = 0x9ABCDEF0;
    struct Case {
        int format;
        int bytes;
        std::vector<u8> pixel;  // a set bit's bytes in address order
    };
    const Case cases[] = {
        {4, 2, {0x78, 0x56}},
        {6, 4, {0x34, 0x12, 0x78, 0x56}},
        {5, 3, {0x34, 0x56, 0x78}},
        {24, 3, {0x34, 0x56, 0x78}},
    };
    // '|' is the column at bit 4 (0x10) in rows 0 to 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::memset(plat_lin(base), 0, 4 * 40 * 10);
        lb_draw_text(base, c.format, "|", 1, 1, pitch, lb_font_8x8(), colour, background);
        for (int row = 0; row < 8; ++row) {
            const u32 row_at = base + static_cast<u32>(((1 + row) * pitch + 1) * c.bytes);
            // Bit 7 is the leftmost pixel, so bit 4 lands three pixels to the right.
            const u32 set_at = row_at + static_cast<u32>(3 * c.bytes);
            const bool set = row < 7;
            for (int k = 0; k < c.bytes; ++k) {
                // Row 7 has no set bit, so its pixel must equal the background at the row's start.
                const u8 want = set ? c.pixel[static_cast<size_t>(k)] : plat_peek8(row_at + static_cast<u32>(k));
                EXPECT_EQ(plat_peek8(set_at + static_cast<u32>(k)), want) << "row " << row << " byte " << k;
            }
            // The background before the set bit, and nothing left of the glyph.
            EXPECT_NE(plat_peek8(row_at), 0) << row;
            EXPECT_EQ(plat_peek8(row_at - 1), 0) << row;
        }
    }
}

}  // namespace
