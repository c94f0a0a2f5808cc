// Palette entries and whole palettes of both CRTCs, DAC width, vertical
// blank, display start and the rectangle save, move and zoom.
#include "tests/qrl/display_fixture.h"

namespace {
using namespace qrl_reg;
}

// Most tests call the driver and then compare what it left in the simulator: raw palette words,
// registers, video memory or the clock. hw() reads a palette word directly, while QRL_get_palette
// comes back through the driver, so packing and unpacking are checked apart. dac() changes bit 8
// of DAC_CNTL and leaves qrl_cfg.dac8 alone, so the default-palette tests set both. RectTest adds
// a patterned surface on top of this fixture.
class PaletteTest : public DisplayTest {
  protected:
    void SetUp() override { open(); }
    u32 hw(int crtc, int index) { return display().palette[crtc][index]; }
    void dac(bool eight) { set_reg(DAC_CNTL, (reg(DAC_CNTL) & ~0x100u) | (eight ? 0x100u : 0)); }
};

// --- entries ----------------------------------------------------------------

TEST_F(PaletteTest, EntriesInThe30BitFormatForBothDacWidths) {
    dac(true);
    QRL_set_palette(7, {0xFF, 0x80, 0x00}, 1);
    // An 8-bit component fills ten bits by repeating its top two bits below it: 0x80 gives 0x200 |
    // 2 = 0x202, which at bit 10 is 0x80800.
    EXPECT_EQ(hw(0, 7), 0x3FF80800u);
    QRL_PALETTE_ENTRY e = QRL_get_palette(7, 1);
    EXPECT_EQ(e.red, 0xFF);
    EXPECT_EQ(e.green, 0x80);
    EXPECT_EQ(e.blue, 0x00);

    dac(false);
    QRL_set_palette(8, {0x3F, 0x20, 0x00}, 1);
    // With six bits the top four are repeated: 0x20 gives 0x200 | 8 = 0x208, and 0x3F still
    // reaches the full 0x3FF.
    EXPECT_EQ(hw(0, 8), 0x3FF82000u);
    e = QRL_get_palette(8, 1);
    EXPECT_EQ(e.red, 0x3F);
    EXPECT_EQ(e.green, 0x20);
    EXPECT_EQ(e.blue, 0x00);
}

TEST_F(PaletteTest, WithoutSetIndexTheHardwareIndexAdvances) {
    dac(true);
    QRL_set_palette(10, {1, 2, 3}, 1);
    QRL_set_palette(99, {4, 5, 6}, 0);  // goes to 11, not 99
    // Components below 64 have zero top bits, so nothing is repeated into the low two bits and a
    // plain shift is the whole value.
    EXPECT_EQ(hw(0, 11), 4u << 22 | 5u << 12 | 6u << 2);
    EXPECT_EQ(hw(0, 99), 0u);
    QRL_get_palette(10, 1);
    // The read at 10 moved the index on to 11, so this call ignores its 0 and returns the {4, 5,
    // 6} entry.
    EXPECT_EQ(QRL_get_palette(0, 0).blue, 6);
}

// --- whole palettes ----------------------------------------------------------

TEST_F(PaletteTest, DefaultPaletteAt8BppShowsEach332Colour) {
    mode(64, 64, 8);
    qrl_cfg.dac8 = 1;
    dac(true);
    set_reg(DAC_CNTL, reg(DAC_CNTL) & 0x00FFFFFFu);  // mask 0
    QRL_default_palette();
    EXPECT_EQ(reg(DAC_CNTL) >> 24, 0xFFu);  // the DAC mask is opened first
    // The index splits 3-3-2: 0x6D is 011 011 01, so red and green are level 3 (0x6D) and blue is
    // level 1 (0x55). Level 1 of red or green is 0x25, not the 0x24 that repeating its bits would
    // give.
    struct Case {
        int index;
        u8 r, g, b;
    } cases[] = {{0xE3, 0xFF, 0x00, 0xFF}, {0x6D, 0x6D, 0x6D, 0x55}, {0x00, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF},
                 {0x25, 0x25, 0x25, 0x55}};
    for (const Case& c : cases) {
        QRL_PALETTE_ENTRY e = QRL_get_palette(static_cast<u16>(c.index), 1);
        EXPECT_EQ(e.red, c.r) << c.index;
        EXPECT_EQ(e.green, c.g) << c.index;
        EXPECT_EQ(e.blue, c.b) << c.index;
    }
}

TEST_F(PaletteTest, DefaultPaletteAt4BppWithThe6BitDac) {
    mode(64, 64, 4);
    qrl_cfg.dac8 = 0;
    dac(false);
    QRL_default_palette();
    QRL_PALETTE_ENTRY e = QRL_get_palette(4, 1);
    // Components are on the 6-bit scale here: 0x2A is 42, two thirds of the full 63.
    EXPECT_EQ(e.red, 0x2A);
    EXPECT_EQ(e.green, 0);
    EXPECT_EQ(e.blue, 0);
    e = QRL_get_palette(15, 1);
    EXPECT_EQ(e.red, 0x3F);
    for (int i = 16; i < 256; ++i) ASSERT_EQ(hw(0, i), 0u) << i;  // black
}

TEST_F(PaletteTest, SaveLoadAndGreyRamp) {
    dac(true);
    QRL_grey_palette();
    // The ramp holds i in entry i, which needs the 8-bit DAC set above for values past 63 to read
    // back whole.
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(QRL_get_palette(static_cast<u16>(i), 1).green, i);
    QRL_PALETTE_ENTRY saved[256];
    QRL_save_palette(saved);
    EXPECT_EQ(saved[200].red, 200);
    QRL_PALETTE_ENTRY table[256];
    // Red runs downwards, so entry 3 holds 252 after this table is loaded and 3 again once the
    // saved ramp is back.
    for (int i = 0; i < 256; ++i) table[i] = {static_cast<u8>(255 - i), 0, static_cast<u8>(i)};
    QRL_load_palette(table);
    EXPECT_EQ(QRL_get_palette(3, 1).red, 252);
    QRL_load_palette(saved);
    EXPECT_EQ(QRL_get_palette(3, 1).red, 3);
}

TEST_F(PaletteTest, Crtc2VariantsReachTheSecondPaletteAndKeepDacCntl2) {
    mode(64, 64, 8);
    qrl_cfg.dac8 = 1;
    dac(true);
    // Two starting values catch both kinds of leftover: a bit left set shows where the first has a
    // 0, a bit left cleared shows in the second.
    for (u32 before : {0x12345601u, 0xFFFFFFFFu}) {
        // Clearing the display state stops the second pass from succeeding on palette entries the
        // first one wrote.
        display() = sim::DisplayState{};
        set_reg(DAC_CNTL2, before);
        QRL_default_palette2();
        EXPECT_EQ(reg(DAC_CNTL2), before);
        QRL_grey_palette2();
        EXPECT_EQ(reg(DAC_CNTL2), before);
        QRL_PALETTE_ENTRY t[256];
        QRL_save_palette2(t);
        EXPECT_EQ(reg(DAC_CNTL2), before);
        EXPECT_EQ(t[77].red, 77);
        QRL_load_palette2(t);
        EXPECT_EQ(reg(DAC_CNTL2), before);
        // 77 is 0x4D with top two bits 01, so each component is 77 << 2 | 1 = 309 in its ten bits.
        EXPECT_EQ(hw(1, 77), 77u << 22 | 1u << 20 | 77u << 12 | 1u << 10 | 77u << 2 | 1u);
        EXPECT_EQ(hw(0, 77), 0u);  // the CRTC1 palette is not reached
    }
}

TEST_F(PaletteTest, DacWidthIsAByteReadModifyWrite) {
    // The second byte, 0xCD, already has its lowest bit set, so switching to 8 bits changes
    // nothing and switching back gives 0xCC; the other three bytes must stay as they are.
    set_reg(DAC_CNTL, 0xAB00CD00u);
    QRL_set_dac8(1);
    EXPECT_EQ(reg(DAC_CNTL), 0xAB00CD00u | 0x100);
    EXPECT_EQ(qrl_cfg.dac8, 1);
    EXPECT_EQ(QRL_get_dac8(), 1);
    QRL_set_dac8(0);
    EXPECT_EQ(reg(DAC_CNTL), 0xAB00CC00u);
    EXPECT_EQ(qrl_cfg.dac8, 0);
    EXPECT_EQ(QRL_get_dac8(), 0);
}

// --- vertical blank -----------------------------------------------------------

TEST_F(PaletteTest, VerticalBlankWaitsFollowTheFrames) {
    open("board1.device = FA\n");  // CRTC2 scans only on a chip with two CRTCs
    // Bit 25 is added to what the register holds, so that CRTC2 scans and the wait on it below
    // ends on a real frame.
    set_reg(CRTC2_GEN_CNTL, reg(CRTC2_GEN_CNTL) | 1u << 25);
    machine().log_accesses = true;
    // A wait for no frames must return without touching the hardware, which the empty access log
    // proves.
    QRL_wait_vblank(0);
    QRL_wait_vblank2_end(0);
    EXPECT_TRUE(machine().access_log.empty());
    const double frame_ms = 1000.0 / 60;
    const u64 t0 = machine().clock().now_ns();
    QRL_wait_vblank(3);
    EXPECT_EQ(reg(CRTC_STATUS) & 1, 0u);  // just after a blank
    QRL_wait_vblank_end(1);
    EXPECT_EQ(reg(CRTC_STATUS) & 1, 1u);  // just in one
    QRL_wait_vblank2(1);
    EXPECT_EQ(reg(CRTC2_STATUS) & 1, 0u);
    const double ms = (machine().clock().now_ns() - t0) / 1e6;
    // Where in a frame the first wait begins is not fixed, so the total has a range, 50 to 100 ms
    // at 60 Hz, instead of one value.
    EXPECT_GE(ms, 3 * frame_ms);
    EXPECT_LE(ms, 6 * frame_ms);
}

TEST_F(PaletteTest, ALongWaitOnAScanningCrtcWaitsForEveryFrame) {
    // 400 frames at 60 Hz: 6.67 s, about 121 BIOS ticks, well past the
    // bound a frame that never comes is given.
    const u32 t0 = plat_ticks();
    QRL_wait_vblank(400);
    const u32 waited = plat_ticks() - t0;
    // The wait is about 121.3 ticks long, so the count depends on where it falls between ticks;
    // the upper bound leaves room for that.
    EXPECT_GE(waited, 121u);
    EXPECT_LE(waited, 123u);
}

TEST_F(PaletteTest, VerticalBlankWaitOnAStoppedCrtcIsBounded) {
    set_reg(CRTC2_GEN_CNTL, 1u << 26);  // CRTC2 does not scan
    const u32 t0 = plat_ticks();
    QRL_wait_vblank2(5);
    const u32 waited = plat_ticks() - t0;
    // The timeout covers the whole call, not each of the five frames, or the wait would be up to
    // five times as long.
    EXPECT_GE(waited, QRL_VBLANK_TIMEOUT_TICKS);
    EXPECT_LE(waited, QRL_VBLANK_TIMEOUT_TICKS + 2);
    // CRTC1 still runs.
    QRL_wait_vblank(1);
    // One frame of CRTC1 is about 17 ms against a tick of 55 ms, so it fits in the two further
    // ticks allowed.
    EXPECT_LE(plat_ticks() - t0, QRL_VBLANK_TIMEOUT_TICKS + 4);
}

// --- display start -------------------------------------------------------------

TEST_F(PaletteTest, DisplayStartGoesToTheFollowedCrtc) {
    mode(640, 480, 8, 0, 640, 0x10000);
    // Recognisable values in both registers show that following no CRTC (0) writes neither.
    set_reg(CRTC_OFFSET, 0xDEAD);
    set_reg(CRTC2_OFFSET, 0xBEEF);
    dbw_state.crtc = 0;
    QRL_set_display_start();
    EXPECT_EQ(reg(CRTC_OFFSET), 0xDEADu);
    EXPECT_EQ(reg(CRTC2_OFFSET), 0xBEEFu);
    dbw_state.crtc = 1;
    QRL_set_display_start();  // view origin (0, 0): the surface offset
    EXPECT_EQ(reg(CRTC_OFFSET), 0x10000u);
    dbw_state.crtc = 2;
    dbw_state.view_x = 3;
    dbw_state.view_y = 2;
    QRL_set_display_start();
    // At 8 bpp the start is 0x10000 + 1280 + 3 = 0x10503, and bit 0 is dropped to give 0x10502.
    EXPECT_EQ(reg(CRTC2_OFFSET), (0x10000u + 2 * 640 + 3) & ~1u);
    EXPECT_EQ(reg(CRTC_OFFSET), 0x10000u);
}

// --- rectangles ---------------------------------------------------------------

class RectTest : public PaletteTest {
  protected:
    void SetUp() override {
        PaletteTest::SetUp();
        mode(64, 32, 8, 0, 64, 0);
        // The byte tells its line and its column modulo 8, so a misplaced pixel shows; the
        // largest, 31 * 8 + 7 = 255, still fits.
        for (u32 y = 0; y < 32; ++y)
            for (u32 x = 0; x < 64; ++x) vram()[y * 64 + x] = static_cast<u8>(y * 8 + x % 8);
    }
    u8 px(int x, int y) { return vram()[y * 64 + x]; }
};

TEST_F(RectTest, SaveAndPutBackARectangle) {
    dbw_state.view_x = 1;
    u32 buffer = 0, handle = 0;
    ASSERT_EQ(QRL_copy_rect(2, 3, 4, 2, 0, &buffer, &handle, &qrl_cfg), 0);
    ASSERT_NE(buffer, 0u);
    // Overwriting the surface means that the old pixels can come back only from the saved buffer.
    fb_fill_rect(0, 0, 64, 32, 0xEE, &qrl_cfg);
    EXPECT_EQ(QRL_copy_rect(2, 3, 4, 2, 1, &buffer, &handle, &qrl_cfg), 0);
    // The view origin adds 1 to x, so the rectangle covers x 3 to 6 and y 3 to 4. The first and
    // last pixels return, while the neighbours at (7, 4) and (2, 3) keep the fill.
    EXPECT_EQ(px(3, 3), 3 * 8 + 3);
    EXPECT_EQ(px(6, 4), 4 * 8 + 6);
    EXPECT_EQ(px(7, 4), 0xEE);
    EXPECT_EQ(px(2, 3), 0xEE);
    // Putting back uses the buffer up: the caller's variable is zeroed, so it can't be put back
    // twice.
    EXPECT_EQ(buffer, 0u);
}

TEST_F(RectTest, SwapMovesTheWindowAndPansOnlyWhenAsked) {
    dbw_state.crtc = 1;
    set_reg(CRTC_OFFSET, 0x1234);
    u32 a = 0, ha = 0, b = 0, hb = 0;
    // First move: nothing behind the window saved yet (B empty).
    QRL_copy_rect(0, 0, 2, 2, 0, &a, &ha, &qrl_cfg);  // the window's contents
    const u8 win = px(0, 0);
    // The -1, -1 and 0xFFFFFFFF arguments ask for no change of view or surface offset.
    QRL_swap_rects(0, 0, 10, 5, 2, 2, -1, -1, 0xFFFFFFFFu, &a, &ha, &b, &hb, &qrl_cfg);
    EXPECT_EQ(reg(CRTC_OFFSET), 0x1234u);  // no pan
    EXPECT_EQ(px(10, 5), win);             // window drawn at the new place
    EXPECT_NE(b, 0u);                      // background under it kept
    // The pan arguments are y 4, x 13 and offset 0x1007. The last two are rounded down, to 8 and
    // 0x1000, so at 64 bytes a line the register gets 0x1000 + 256 + 8 = 0x1108.
    QRL_swap_rects(10, 5, 20, 6, 2, 2, 4, 13, 0x1007, &a, &ha, &b, &hb, &qrl_cfg);
    EXPECT_EQ(px(10, 5), 5 * 8 + 2);       // background back
    EXPECT_EQ(dbw_state.view_x, 8);
    EXPECT_EQ(dbw_state.view_y, 4);
    EXPECT_EQ(qrl_cfg.surface_offset, 0x1000u);
    EXPECT_EQ(reg(CRTC_OFFSET), 0x1000u + 4 * 64 + 8);
}

TEST_F(RectTest, FailedSaveSkipsThePutBack) {
    u32 a = 0, ha = 0, b = 0, hb = 0;
    const u8 before = px(1, 1);
    // A rectangle far beyond the memory DPMI can give.
    EXPECT_EQ(QRL_copy_rect(0, 0, 4000, 40000, 0, &a, &ha, &qrl_cfg), 1);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(QRL_copy_rect(0, 0, 4000, 40000, 1, &a, &ha, &qrl_cfg), 1);
    QRL_swap_rects(0, 0, 1, 1, 4000, 40000, -1, -1, 0xFFFFFFFFu, &a, &ha, &b, &hb, &qrl_cfg);
    QRL_ZOOM z{0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 30000, 30000, 0, 0};
    u32 first = 0x5A5A;
    EXPECT_EQ(QRL_zoom_rect(0, 0, &z, &first, &qrl_cfg), 1);
    // A zoom that fails leaves the caller's value alone.
    EXPECT_EQ(first, 0x5A5Au);
    EXPECT_EQ(px(1, 1), before);
}

TEST_F(RectTest, ZoomDrawsCellsOfEachSourcePixel) {
    // Two by two source pixels become cells 2 wide and 3 high, set 3 and 4 apart, which leaves a
    // gap of one pixel both ways.
    QRL_ZOOM z{1, 2, 3, 0, 0, 0, 3, 4, 2, 3, 2, 2, 30, 10};  // cells at x 34 + 3c, y 12 + 4r
    u32 first = 0;
    EXPECT_EQ(QRL_zoom_rect(4, 5, &z, &first, &qrl_cfg), 0);
    EXPECT_EQ(first, static_cast<u32>(5 * 8 + 4));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const u8 src = static_cast<u8>((5 + r) * 8 + 4 + c);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(px(34 + 3 * c + dx, 12 + 4 * r + dy), src) << r << "," << c;
        }
    // Cells cover x 34 to 35 and 37 to 38, so x 36 must still hold its pattern value, 96 + 4 =
    // 100.
    EXPECT_EQ(px(36, 12), 12 * 8 + 36 % 8);  // gap between cells untouched
    EXPECT_EQ(px(4, 5), 5 * 8 + 4);          // source put back
}

TEST_F(RectTest, ZoomAt24BppTakesThreeBytesAPixel) {
    mode(16, 8, 24, 0, 16, 0);
    for (u32 i = 0; i < 16 * 8 * 3; ++i) vram()[i] = static_cast<u8>(i);
    QRL_ZOOM z{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 1, 0, 4};
    u32 first = 0;
    QRL_zoom_rect(0, 0, &z, &first, &qrl_cfg);
    // Bytes 0, 1 and 2 form the first pixel, lowest byte first; bytes 3 to 5 form the second. The
    // 32-bit read below is masked because its top byte belongs to the next pixel.
    EXPECT_EQ(first, 0x020100u);
    EXPECT_EQ(vram32(QRL_pixel_address(1, 4)) & 0xFFFFFF, 0x050403u);
}

TEST_F(PaletteTest, ReadKeyGivesCharacterAndScanCode) {
    open("keys = a F1\n");
    u16 ascii = 0xFFFF, scan = 0xFFFF;
    QRL_read_key(&ascii, &scan);
    EXPECT_EQ(ascii, 'a');
    QRL_read_key(&ascii, &scan);
    // A function key has no character, so 0 must be written over the 'a' of the previous call.
    EXPECT_EQ(ascii, 0);
    EXPECT_EQ(scan, 0x3B);
}
