// The graphics screen of the platform: the video BIOS's VESA mode set as the
// board then shows it, the fault that takes the mode away, and drawing that
// stays inside the 640 x 480 screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sim/pc/monitor.h"
#include "platform/plat_canvas.h"
#include "platform/platform.h"
#include "tests/qrl/qrl_fixture.h"

namespace {

class Canvas : public QrlTest {
  protected:
    // A failed ASSERT_EQ returns from this helper only: the test is marked failed, but its body
    // goes on after the call.
    void open(const std::string& machine = "") { ASSERT_EQ(detect_and_open(machine), 1); }
    // Returns AX as the BIOS leaves it. AL = 4Fh says the VESA function is supported and AH holds
    // the status, so 0x004F is success and 0x014F a refused mode.
    static u16 vesa_set_mode(u16 bx) {
        REGS r{};
        r.w.ax = 0x4F02;
        r.w.bx = bx;
        int386(0x10, &r, &r);
        return r.w.ax;
    }
};

TEST_F(Canvas, VesaMode101IsThe640x480ScreenWithTheStandardPalette) {
    open();
    sim::Adapter& b = board();
    // One byte more than the 307200 of the screen is filled, so offset 307200 shows whether the
    // clearing runs too far.
    std::memset(b.vram(), 0x77, 640 * 480 + 1);
    ASSERT_EQ(vesa_set_mode(0x101), 0x004F);
    EXPECT_EQ(b.vram()[640 * 480 - 1], 0) << "the screen is cleared";
    EXPECT_EQ(b.vram()[640 * 480], 0x77) << "and nothing behind it";

    // One pixel of each colour along the top line, as the monitor shows it.
    struct Colour {
        u8 index;
        unsigned rgb;
    } colours[] = {{0, 0x000000},  {1, 0x0000AA},  {2, 0x00AA00},  {3, 0x00AAAA},  {4, 0xAA0000},
                   {6, 0xAA5500},  {7, 0xAAAAAA},  {9, 0x5555FF},  {15, 0xFFFFFF}, {16, 0x000000},
                   {31, 0xFFFFFF}, {32, 0x0000FF}, {40, 0xFF0000}, {48, 0x00FF00}, {104, 0x000071},
                   {247, 0x2C3041}, {248, 0x000000}};
    // At 8 bits a pixel, byte i of video memory is pixel i of the top line.
    for (size_t i = 0; i < std::size(colours); ++i) b.vram()[i] = colours[i].index;
    sim::MonitorPicture p;
    ASSERT_TRUE(sim::monitor_picture(b, &p));
    ASSERT_EQ(p.width, 640u);
    ASSERT_EQ(p.height, 480u);
    for (size_t i = 0; i < std::size(colours); ++i) {
        const u8* rgb = &p.rgb[i * 3];
        // The picture holds red, green and blue bytes in that order: AA, 55, 00 become 0xAA5500
        // for index 6.
        EXPECT_EQ(unsigned(rgb[0]) << 16 | unsigned(rgb[1]) << 8 | rgb[2], colours[i].rgb) << int(colours[i].index);
    }

    // Bit 15 keeps the memory.
    b.vram()[5] = 0x33;
    ASSERT_EQ(vesa_set_mode(0x8101), 0x004F);
    EXPECT_EQ(b.vram()[5], 0x33);
}

TEST_F(Canvas, AModeTheBiosLacksIsRefused) {
    struct Case {
        const char* machine;
        u16 mode;
    } cases[] = {
        {"fault = bios_mode_missing board1 0x101\n", 0x101},
        {"", 0x103},
    };
    for (const Case& c : cases) {
        open(c.machine);
        EXPECT_EQ(vesa_set_mode(c.mode), 0x014F) << c.machine << c.mode;
    }
    open("fault = bios_mode_missing board1 0x101\n");
    // The fields start nonzero, so a frame of 0 after the refused open must come from the open
    // itself.
    PlatCanvas canvas{1, 2, 3, 4};
    EXPECT_FALSE(plat_canvas_open(qrl_cfg.fb_pointer, &canvas));
    EXPECT_EQ(canvas.frame, 0u);
    open();
    EXPECT_TRUE(plat_canvas_open(qrl_cfg.fb_pointer, &canvas));
    EXPECT_EQ(canvas.frame, qrl_cfg.fb_pointer);
}

// The screen placed 128 KB into video memory, so that a pixel drawn off any
// of its edges would land in memory the test can see.
TEST_F(Canvas, DrawingIsCutAtTheScreensEdges) {
    open();
    sim::Adapter& b = board();
    constexpr u32 AT = 0x20000, SCREEN = 640 * 480;
    // The pitch equals the width, so a pixel drawn at x = 640 would land at the start of the next
    // row, and one at x = -1 at the end of the row before.
    const PlatCanvas screen{qrl_cfg.fb_pointer + AT, 640, 480, 640};
    // Every bit of both glyph rows is set, so only the cutting decides which pixels appear.
    const u8 all_set[2] = {0xFF, 0xFF};
    struct Pixel {
        int x, y;
    };
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the glyph's bits are
        // passed as an argument.
        void (*draw)(const PlatCanvas&, const u8*);
        std::vector<Pixel> pixels;  // every pixel drawn
    } cases[] = {
        {"across the top", [](const PlatCanvas& c, const u8*) { plat_canvas_line(c, 5, -10, 5, 2, 9); },
         {{5, 0}, {5, 1}, {5, 2}}},
        {"through the corner", [](const PlatCanvas& c, const u8*) { plat_canvas_line(c, -3, -3, 1, 1, 9); },
         {{0, 0}, {1, 1}}},
        {"across the right", [](const PlatCanvas& c, const u8*) { plat_canvas_line(c, 637, 479, 700, 479, 9); },
         {{637, 479}, {638, 479}, {639, 479}}},
        {"across the bottom", [](const PlatCanvas& c, const u8*) { plat_canvas_line(c, 0, 478, 0, 900, 9); },
         {{0, 478}, {0, 479}}},
        {"left of the screen", [](const PlatCanvas& c, const u8*) { plat_canvas_line(c, -1, -40, -1, 900, 9); }, {}},
        {"a glyph on the corner", [](const PlatCanvas& c, const u8* g) { plat_canvas_glyph(c, 638, 479, g, 8, 2, 9); },
         {{638, 479}, {639, 479}}},
        {"a box over the left edge", [](const PlatCanvas& c, const u8*) { plat_canvas_fill(c, -2, 10, 4, 2, 9); },
         {{0, 10}, {1, 10}, {0, 11}, {1, 11}}},
        {"a pixel below", [](const PlatCanvas& c, const u8*) { plat_canvas_pixel(c, 3, 480, 9); }, {}},
    };
    for (const Case& k : cases) {
        // The whole memory is marked first and the screen cleared after it; the reverse order
        // would wipe out the cleared screen.
        std::memset(b.vram(), 0xA5, b.vram_size());
        std::memset(b.vram() + AT, 0, SCREEN);
        k.draw(screen, all_set);
        // The entire screen is compared, because a pixel that wraps into a neighbouring row stays
        // inside it and the count below would miss it. Pixel (639, 479) is byte 479 * 640 + 639 =
        // 307199, the last one.
        std::vector<u8> want(SCREEN, 0);
        for (const Pixel& p : k.pixels) want[p.y * 640 + p.x] = 9;
        EXPECT_EQ(std::memcmp(b.vram() + AT, want.data(), SCREEN), 0) << k.name;
        // Stray bytes are counted, so a bad case gives one failure and not one for each byte.
        u32 outside = 0;
        for (u32 i = 0; i < b.vram_size(); ++i)
            if ((i < AT || i >= AT + SCREEN) && b.vram()[i] != 0xA5) ++outside;
        EXPECT_EQ(outside, 0u) << k.name;
    }
}

}  // namespace
