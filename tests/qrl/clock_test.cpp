// Crystal, PLL read-back and search, CRTC timing programming, pitch,
// refresh and the DOS-clock delay.
#include <cmath>
#include <string>
#include <vector>

#include "inc/crtc_timing.h"
#include "tests/qrl/display_fixture.h"

namespace {
using namespace qrl_reg;

// The text collects at file scope because the hook is a plain function without a context argument.
// It outlives a single test, so a user must clear it first.
std::vector<std::string> logged;
void log_hook(const char* text) { logged.emplace_back(text); }

}  // namespace

class ClockTest : public DisplayTest {
  protected:
    // These two reach the simulated PLL registers directly, so a test can set up or check a value
    // without relying on the library's own PLL access.
    u32 pll(u32 index) { return display().pll[index]; }
    void set_pll(u32 index, u32 v) { display().pll[index] = v; }
};

// --- bus type ------------------------------------------------------------------

// The board's capability list starts with power management; a row makes it
// start with AGP (or spoils that), and the ROM at rom_seg names the function
// that is asked.
TEST_F(ClockTest, AgpCardWhenTheCapabilityListOfTheRomsFunctionStartsWithAgp) {
    // Three facts must agree for an AGP answer: status bit 0x10 says that a capability list
    // exists, the byte at 0x34 points to its first entry, and that entry's id is 2. Here the list
    // starts at 0x50. Spoiling any one of them, or asking about the other board's ROM, must give
    // 0.
    struct Case {
        const char* what;
        const char* machine;
        int board;                              // whose ROM rom_seg points at
        void (*config)(sim::PciFunction& agp);  // applied to board 2 with two boards, else board 1
        int agp;
    } cases[] = {
        {"power management first", "", 0, [](sim::PciFunction&) {}, 0},
        {"AGP first", "", 0, [](sim::PciFunction& f) { f.set8(0x50, 0x02); }, 1},
        {"AGP first, no capability list in the status",
         "", 0,
         [](sim::PciFunction& f) {
             f.set8(0x50, 0x02);
             f.set16(0x06, f.read16(0x06) & ~0x10);
         },
         0},
        {"an AGP id at 0x50 outside the list, which starts at 0x58",
         "", 0,
         [](sim::PciFunction& f) {
             f.set8(0x50, 0x02);
             f.set8(0x34, 0x58);
         },
         0},
        {"AGP first, board behind a bridge on bus 1", "board1.bus = 1\n", 0,
         [](sim::PciFunction& f) { f.set8(0x50, 0x02); }, 1},
        {"the second board's ROM, AGP first there", "boards = 2\n", 1,
         [](sim::PciFunction& f) { f.set8(0x50, 0x02); }, 1},
        {"the first board's ROM, AGP first on the second", "boards = 2\n", 0,
         [](sim::PciFunction& f) { f.set8(0x50, 0x02); }, 0},
    };
    for (const Case& c : cases) {
        sim::Machine& m = open(c.machine);
        // With two boards the change goes to the last one, while rom_seg may point to the first.
        // That tells whether the function is looked up by its ROM or just taken as the first AGP
        // card found.
        c.config(m.boards().back()->function(0));
        qrl_cfg.rom_seg = m.boards()[static_cast<size_t>(c.board)]->desc().rom_addr;
        EXPECT_EQ(QRL_is_agp_card(), c.agp) << c.what;
        // The bus clock follows the same decision: 66 MHz for an AGP card, 33 MHz otherwise.
        EXPECT_EQ(QRL_bus_clock(), c.agp ? 66666666.6666 : 33333333.3333) << c.what;
    }
}

// --- crystal -----------------------------------------------------------------

TEST_F(ClockTest, CrystalFromTheRomPllBlockWithTheExactReplacements) {
    // The ROM stores the crystal in 10 kHz units, so 2000 simply becomes 20 MHz. The rounded
    // values 2863, 1432 and 2900 are replaced by the exact frequencies; multiplied out, 2863 would
    // be 28.63 MHz instead of 28.63636 MHz.
    struct Case {
        int rom;
        double hz;
    } cases[] = {{2863, 28636360.0}, {2700, 27000000.0}, {1432, 14318180.0}, {2900, 29498928.17}, {2000, 20000000.0}};
    for (const Case& c : cases) {
        open("board1.crystal = " + std::to_string(c.rom) + "\n");
        EXPECT_NEAR(QRL_xtal_freq(), c.hz, 0.01) << "ROM value " << c.rom;
    }
}

TEST_F(ClockTest, ForcedCrystalIsReturnedUnchangedAndZeroGoesBackToTheRom) {
    open("board1.crystal = 1432\n");
    QRL_set_xtal(33333333.25);
    // The comparison is exact because a forced value must skip both the ROM and the replacements.
    EXPECT_EQ(QRL_xtal_freq(), 33333333.25);
    QRL_set_xtal(0);
    EXPECT_NEAR(QRL_xtal_freq(), 14318180.0, 0.01);
}

TEST_F(ClockTest, NoCrystalInTheRomFallsBackToTheDefaultAndSaysSo) {
    for (const char* desc : {"board1.crystal = 0\n", "board1.rom = none\n"}) {
        open(desc);
        // Clearing after open(), on each pass, makes the single message counted below the one from
        // QRL_xtal_freq().
        logged.clear();
        qrl_hooks.log_print = log_hook;
        EXPECT_EQ(QRL_xtal_freq(), QRL_DEFAULT_XTAL) << desc;
        ASSERT_EQ(logged.size(), 1u) << desc;
        EXPECT_NE(logged[0].find("27.000 MHz"), std::string::npos) << logged[0];
        // The PLL search and read-back never divide by a zero crystal.
        EXPECT_NEAR(QRL_ppll_search(65000000.0), 65000000.0, 65000000.0 * 0.005) << desc;
        EXPECT_TRUE(std::isfinite(QRL_mclk()));
    }
}

// --- PLL read-back ----------------------------------------------------------

TEST_F(ClockTest, PostDividerCodesDecodeForBothPixelPlls) {
    open();
    // The index is the three-bit code from the divider register. The codes do not rise with the
    // divider: code 4 is 3 and code 5 is 16.
    const int divider[8] = {1, 2, 4, 8, 3, 16, 6, 12};
    set_pll(qrl_pll::PPLL_REF_DIV, 27);   // 1 MHz reference from 27 MHz
    set_pll(qrl_pll::P2PLL_REF_DIV, 27);
    for (u32 code = 0; code < 8; ++code) {
        // The code sits at bit 16 and the feedback divider in the low bits. With a 1 MHz
        // reference, feedback 240 gives a 240 MHz VCO, and code 5 then gives 240 / 16 = 15 MHz.
        set_pll(qrl_pll::PPLL_DIV_0, code << 16 | 240);
        set_pll(qrl_pll::P2PLL_DIV_0, code << 16 | 192);
        EXPECT_NEAR(QRL_ppll_vco(), 240e6, 1);
        EXPECT_NEAR(QRL_ppll_clock(), 240e6 / divider[code], 1) << "code " << code;
        EXPECT_NEAR(QRL_p2pll_clock(), 192e6 / divider[code], 1) << "code " << code;
    }
}

TEST_F(ClockTest, PixelPllReadsTheActiveDividerAndItsReferenceSource) {
    open();
    // The reference divider 27 turns 27 MHz into 1 MHz, and the feedback counts double: 1 x 100 x
    // 2 = 200 MHz for the SPLL and 1 x 50 x 2 = 100 MHz for the MPLL.
    set_pll(qrl_pll::M_SPLL_REF_FB_DIV, 100u << 16 | 50u << 8 | 27);  // spll 200 MHz, mpll 100 MHz
    // Source 1 replaces the crystal by half the SPLL, 100 MHz. Divided by 10 and multiplied by the
    // 30 in divider register 2, that makes a 300 MHz VCO.
    set_pll(qrl_pll::PPLL_REF_DIV, 1u << 16 | 10);                     // source: spll / 2
    set_pll(qrl_pll::PPLL_DIV_0 + 2, 30);
    set_reg(0x08, 2u << 8);  // divider register 2 active
    EXPECT_NEAR(QRL_spll_vco(), 200e6, 1);
    EXPECT_NEAR(QRL_mpll_vco(), 100e6, 1);
    EXPECT_NEAR(QRL_ppll_vco(), 100e6 / 10 * 30, 1);
    struct Case {
        // Code 0 bypasses the PLL and gives the 33 MHz bus clock. Codes 1 to 4 divide the PLL's
        // VCO by 1, 2, 4 and 8. The 0xF8 written along with the code shows that the upper bits are
        // ignored.
        u32 code;
        double sclk, mclk;
    } cases[] = {{0, 33333333.3333, 33333333.3333}, {1, 200e6, 100e6}, {2, 100e6, 50e6}, {3, 50e6, 25e6}, {4, 25e6, 12.5e6}};
    for (const Case& c : cases) {
        set_pll(qrl_pll::SCLK_CNTL, 0xF8 | c.code);
        set_pll(qrl_pll::MCLK_CNTL, 0xF8 | c.code);
        EXPECT_NEAR(QRL_sclk(), c.sclk, 1) << c.code;
        EXPECT_NEAR(QRL_mclk(), c.mclk, 1) << c.code;
    }
    set_pll(qrl_pll::PPLL_REF_DIV, 0);  // no reference divider: 0, not a division by zero
    EXPECT_EQ(QRL_ppll_vco(), 0.0);
}

// --- PLL search ----------------------------------------------------------------

TEST_F(ClockTest, TenMegahertzCanOnlyUsePostDividerSixteen) {
    open();
    set_reg(0x08, 1u << 8);  // PPLL_DIV_1 active
    // Registers start with known bits so that both changed and kept bits show: all ones in the
    // active divider, the low two bits set in PPLL_CNTL and clear in VCLK_ECP_CNTL. The search has
    // to reverse those two pairs.
    set_pll(qrl_pll::PPLL_DIV_0 + 1, 0xFFFFFFFFu);
    set_pll(qrl_pll::PPLL_CNTL, 0xFF);
    set_pll(qrl_pll::VCLK_ECP_CNTL, 0xF0);
    // The VCO must lie between 125 and 350 MHz. 10 MHz x 12 = 120 MHz is too low, so 16, which
    // gives 160 MHz, is the one divider left.
    const double got = QRL_ppll_search(10000000.0);
    const u32 div = pll(qrl_pll::PPLL_DIV_0 + 1);
    EXPECT_EQ((div >> 16) & 7, 5u);                        // post divider 16
    // The mask leaves out the feedback field in bits 0 to 10, the post divider in bits 16 to 18,
    // and bit 15. The rest must come through a read-modify-write unchanged.
    EXPECT_EQ(div & 0xFFF87800u, 0xFFF87800u);             // other bits kept
    EXPECT_EQ(pll(qrl_pll::PPLL_DIV_0), 2u << 16 | 112);   // inactive register untouched
    EXPECT_EQ(pll(qrl_pll::PPLL_REF_DIV) & 0x8000, 0x8000u);
    EXPECT_EQ(pll(qrl_pll::PPLL_CNTL), 0xFCu);
    EXPECT_EQ(pll(qrl_pll::VCLK_ECP_CNTL), 0xF3u);
    EXPECT_NEAR(got, 10e6, 10e6 * 0.002);
    EXPECT_NEAR(QRL_ppll_clock(), got, 1);  // what was written gives the result
}

TEST_F(ClockTest, ReachableTargetIsProgrammedExactly) {
    open();
    // 27 MHz / 54 x 300 / 1 = 150 MHz exactly.
    EXPECT_EQ(QRL_ppll_search(150000000.0), 150000000.0);
    EXPECT_NEAR(QRL_ppll_clock(), 150e6, 0.01);
}

TEST_F(ClockTest, SearchTableAgainstTheDividersWritten) {
    open();
    // Several dividers may fit: 25.175 MHz works with 6, 8 and 12, at about 151, 201 and 302 MHz.
    // The checks therefore ask for accuracy, the VCO window and agreement with the read-back, not
    // for one particular choice.
    for (double target : {25175000.0, 39910000.0, 65000000.0, 110000000.0, 156000000.0, 200000000.0}) {
        const double got = QRL_ppll_search(target);
        EXPECT_NEAR(got, target, target * 0.002) << target;
        EXPECT_NEAR(QRL_ppll_clock(), got, 0.5) << target;
        const double vco = QRL_ppll_vco();
        EXPECT_TRUE(vco > 125e6 && vco < 350e6) << target;
    }
}

TEST_F(ClockTest, EmulatorKeepsThePostDividerBits) {
    open();
    qrl_cfg.ikos = 1;
    // The field starts at 7 to show that it is cleared. For the same 10 MHz target the normal path
    // would then put in code 5; with ikos set it stays 0.
    set_pll(qrl_pll::PPLL_DIV_0, 7u << 16);
    QRL_ppll_search(10000000.0);
    EXPECT_EQ((pll(qrl_pll::PPLL_DIV_0) >> 16) & 7, 0u);  // code 5 not or'ed in over the cleared field
}

TEST_F(ClockTest, NoPostDividerInTheVcoWindowWritesNothing) {
    open();
    const u32 before = pll(qrl_pll::PPLL_DIV_0);
    // Even the largest post divider leaves the VCO too low, so the search returns 0 before it
    // touches the divider, and the current mode keeps its clock.
    EXPECT_EQ(QRL_ppll_search(5000000.0), 0.0);  // 5 MHz x 16 = 80 MHz: below the window
    EXPECT_EQ(pll(qrl_pll::PPLL_DIV_0), before);
}

// --- CRTC timing ------------------------------------------------------------------

namespace {
// Builds a record with flag byte 0x81, whose bit 7 turns up in CRTC_GEN_CNTL. The empty braces
// zero the tail, so high timing bits and overscan are off unless a test fills them in.
CRTC_TIMING row(u16 kind, u8 ht, u8 hd, u8 hs, u8 hw, u16 vt, u16 vd, u16 vs, u16 vw, u16 clock) {
    return CRTC_TIMING{0x81, 128, kind, ht, hd, hs, hw, vt, vd, vs, vw, clock, {}};
}
}  // namespace

TEST_F(ClockTest, PixelClockProgramsTheTimingRegisters) {
    open();
    // All ones beforehand make cleared bits visible; CRTC_EXT_CNTL starts nearly empty instead, to
    // show bit 15 being set while bit 0 survives.
    set_reg(CRTC_GEN_CNTL, 0xFFFFFFFFu);
    set_reg(CRTC_EXT_CNTL, 0x1);
    set_reg(FP_GEN_CNTL, 0xFFFFFFFFu);
    set_reg(FP_HORZ_STRETCH, 0xFFFFFFFFu);
    set_reg(FP_VERT_STRETCH, 0xFFFFFFFFu);
    // Horizontal values count characters of 8 pixels, less one: 1024 / 8 - 1 = 127. The clock is
    // in 10 kHz units, so 6500 is 65 MHz.
    CRTC_TIMING t = row(0, 167, 127, 133, 0x08, 799, 767, 768, 0x04, 6500);  // 1024x768
    QRL_set_pixel_clock(&t, 6);
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 127u << 16 | 167);
    // The sync start goes from characters to pixels and gets an offset that depends on the width
    // code: 133 x 8 + 5 for width 6 here, but + 0x12 for width 1 in the next test.
    EXPECT_EQ(reg(CRTC_H_SYNC_STRT_WID), 0x08u << 16 | ((133u << 3) + 5));
    EXPECT_EQ(reg(CRTC_V_TOTAL_DISP), 767u << 16 | 799);
    EXPECT_EQ(reg(CRTC_V_SYNC_STRT_WID), 0x04u << 16 | 768);
    // old & 0xFCFFF800 | width << 8 | 0x2000000 | 0x1000000 (flag bit 7), bit 26 cleared
    EXPECT_EQ(reg(CRTC_GEN_CNTL), (0xFCFFF800u | 6u << 8 | 0x3000000u) & ~(1u << 26));
    EXPECT_EQ(reg(CRTC_EXT_CNTL), 0x8001u);
    // The pitch is the displayed count plus one, 127 + 1. The next test shows the same with its
    // ninth bit included: 0x120 + 1 = 0x121.
    EXPECT_EQ(reg(CRTC_PITCH), 128u);
    EXPECT_EQ(reg(GRPH_BUFFER_CNTL), 0x20007C7Cu);
    EXPECT_EQ(reg(FP_GEN_CNTL), 0xFEFFFFFFu);
    EXPECT_EQ(reg(FP_HORZ_STRETCH), 0xFDFFFFFFu);
    EXPECT_EQ(reg(FP_VERT_STRETCH), 0xFDFFFFFFu);
    EXPECT_NEAR(QRL_ppll_clock(), 65e6, 65e6 * 0.002);
}

TEST_F(ClockTest, PixelClockHighBitsControlWordAndOverscan) {
    open();
    qrl_cfg.caps[is_pardo] = 1;
    CRTC_TIMING t = row(1, 0x10, 0x20, 0x30, 0x85, 524, 479, 490, 0x0282, 2518);
    // The tail is reached as raw bytes. Byte 17 extends the horizontal values: 0x10 becomes 0x110,
    // 0x20 becomes 0x120 and 0x30 becomes 0x230. Changing the layout of CRTC_TIMING would break
    // these offsets.
    u8* raw = reinterpret_cast<u8*>(&t);
    raw[17] = 0x1 | 0x1 << 4 | 0x2 << 6;  // total bit 8, displayed bit 8, sync start bit 9
    raw[20] = 3, raw[21] = 4, raw[22] = 5, raw[23] = 6;
    // Bytes 24 to 26 form the border colour, lowest byte first. Byte 27 holds the high bits of the
    // vertical overscan: its low nibble turns 5 into 0x105 and its high nibble turns 6 into 0x206.
    raw[24] = 0x11, raw[25] = 0x22, raw[26] = 0x33, raw[27] = 0x21;
    QRL_set_pixel_clock(&t, 1);
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 0x120u << 16 | 0x110);
    EXPECT_EQ(reg(CRTC_H_SYNC_STRT_WID), 0x85u << 16 | ((0x230u << 3) + 0x12));
    EXPECT_EQ(reg(CRTC_GEN_CNTL) & 0xFFF, 1u << 8 | 1);  // width 1, control word: double scan
    EXPECT_EQ(reg(CRTC_PITCH), 0x121u);
    EXPECT_EQ(reg(GRPH_BUFFER_CNTL), 0x20204C4Cu);
    EXPECT_EQ(reg(OVR_WID_LEFT_RIGHT), 4u << 16 | 3);
    EXPECT_EQ(reg(OVR_WID_TOP_BOTTOM), 0x206u << 16 | 0x105);
    EXPECT_EQ(reg(OVR_CLR), 0x332211u);

    // A displayed width beyond the total gets bit 8 as well.
    CRTC_TIMING w = row(0, 0x40, 0x50, 0x44, 1, 10, 5, 6, 1, 2518);
    // The tail of this record is zero, so bit 8 can't come from byte 17; it is added because 0x50
    // is greater than 0x40.
    QRL_set_pixel_clock(&w, 2);
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 0x150u << 16 | 0x40);
}

// A mode the TV-out programming took, or failed, is not written here; the
// result says which.
TEST_F(ClockTest, TvOutputProgramsTheWholeModeItself) {
    open();
    // The hook's lambda captures nothing, so its counter must be static, and it is reset because a
    // static keeps its value if the test is repeated.
    static int calls;
    calls = 0;
    // The width only serves to select the answer: 4 for programmed, 3 for failed, anything else
    // for no TV mode.
    qrl_hooks.tvout_pixel_clock = [](const CRTC_TIMING*, i16 width) {
        ++calls;
        return width == 4 ? QRL_TV_PROGRAMMED : width == 3 ? QRL_TV_FAILED : QRL_TV_NOT_TV_MODE;
    };
    CRTC_TIMING t = row(0, 99, 79, 82, 0x8C, 524, 479, 490, 0x82, 2518);
    EXPECT_EQ(QRL_set_pixel_clock(&t, 4), QRL_TV_PROGRAMMED);
    EXPECT_EQ(QRL_set_pixel_clock(&t, 3), QRL_TV_FAILED);
    // Still zero after two calls: neither success nor failure of the TV path may fall through to
    // the normal register writes.
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 0u);
    EXPECT_EQ(QRL_set_pixel_clock(&t, 2), QRL_TV_NOT_TV_MODE);
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 79u << 16 | 99);
    EXPECT_EQ(calls, 3);
}

// --- pitch and refresh -----------------------------------------------------------

TEST_F(ClockTest, PitchTable) {
    open();
    // Alignment applies to bytes per line and is tripled for a record depth of 24. In the first
    // row 800 x 3 = 2400 bytes round up to 3072, a multiple of 256 x 3, and 3072 / 3 = 1024
    // pixels. The last row triples a forced 8 to 24: 2000 bytes become 2016, or 1008 pixels at 16
    // bpp.
    struct Case {
        i16 xres, bpp;
        u32 flags;
        i16 record_depth, forced;  // forced: -1 none
        i16 pitch, alignment;
    } cases[] = {
        {800, 24, 0x80000000u, 24, -1, 1024, 768},
        {800, 24, 0, 24, -1, 800, 48},
        {800, 24, 0x1000, 24, -1, 800, 0},
        {800, 24, 0x80000000u, 32, -1, 853, 256},  // the record's depth, not the bpp, triples
        {640, 4, 0, 4, -1, 640, 16},              // 320 bytes already aligned
        {600, 4, 0, 4, -1, 608, 16},              // 300 bytes -> 304
        {1000, 8, 0, 8, -1, 1008, 16},
        {1000, 8, 0x1000, 8, 64, 1024, 64},       // a forced alignment wins over the flags
        {1000, 8, 0x80000000u, 8, 0, 1000, 0},    // forced 0: no alignment
        {1000, 16, 0, 24, 8, 1008, 24},
    };
    for (const Case& c : cases) {
        qrl_cfg.depth = c.record_depth;
        // The switch is separate from the value, so that a forced 0, meaning no alignment, differs
        // from nothing being forced.
        qrl_cfg.force_pitch_align = c.forced >= 0;
        qrl_cfg.forced_pitch_align = c.forced;
        i16 pitch = -1, alignment = -1;
        QRL_calc_pitch(c.xres, c.bpp, c.flags, &pitch, &alignment);
        EXPECT_EQ(pitch, c.pitch) << c.xres << "x" << c.bpp << " flags " << c.flags;
        EXPECT_EQ(alignment, c.alignment) << c.xres << "x" << c.bpp << " flags " << c.flags;
    }
}

TEST_F(ClockTest, RefreshTable) {
    // Clock units of 10 kHz over 8-pixel characters give the factor 10000 / 8 = 1250, and the
    // result is cut to whole hertz: 60.67 becomes 60. A total of 14 is read as 14 + 256 = 270 only
    // if the displayed width exceeds it and there are more than 1000 displayed lines.
    struct Case {
        u16 dc, tc, dl, tl;
        u32 clock, hz;
    } cases[] = {
        {79, 99, 479, 524, 2518, 60},        // 2518 x 1250 / (99 x 524)
        {199, 14, 1200, 1250, 16200, 60},    // 8-bit total 14 stands for 270
        {199, 14, 1000, 1250, 16200, 1157},  // not above 1000 lines: 14 as it is
        {10, 14, 1200, 1250, 16200, 1157},   // displayed below total: 14 as it is
        {79, 0, 479, 524, 2518, 0},          // zero totals give 0
        {79, 99, 479, 0, 2518, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QRL_calc_refresh(c.dc, c.tc, c.dl, c.tl, c.clock), c.hz) << c.dc << "/" << c.tc;
}

// --- delay and timer -----------------------------------------------------------

TEST_F(ClockTest, DelayWaitsOnTheDosClock) {
    open();
    const u64 t0 = machine().clock().now_ns();
    QRL_delay_ms(0);
    EXPECT_EQ(machine().clock().now_ns(), t0);  // no clock read at all
    // The wait is measured on the simulated machine's clock, so the host's speed doesn't matter.
    // The limits leave room for the step size of the clock being polled.
    QRL_delay_ms(250);
    const double ms = (machine().clock().now_ns() - t0) / 1e6;
    EXPECT_GE(ms, 240.0);
    EXPECT_LE(ms, 265.0);
}

TEST_F(ClockTest, DelayOverMidnightEndsOnTime) {
    // Midnight falls one second into the wait, when the time of day drops back to zero. A plain
    // comparison with an end time would then go wrong, so the day change has to be allowed for.
    open("start_time = 23:59:59\n");
    const u64 t0 = machine().clock().now_ns();
    QRL_delay_ms(2000);
    const double ms = (machine().clock().now_ns() - t0) / 1e6;
    EXPECT_GE(ms, 1990.0);
    EXPECT_LE(ms, 2020.0);
}

TEST_F(ClockTest, PitCounterLatchesChannelZero) {
    open();
    // Logging starts after open(), so the log holds just the three accesses of this call.
    machine().log_accesses = true;
    QRL_pit_counter();
    ASSERT_EQ(machine().access_log.size(), 3u);
    EXPECT_TRUE(machine().access_log[0].write);
    EXPECT_EQ(machine().access_log[0].addr, 0x43u);
    // Control word 0 on port 0x43 latches channel 0. The two reads of port 0x40 then fetch the low
    // and the high byte of one frozen count; without the latch the counter could move between
    // them.
    EXPECT_EQ(machine().access_log[0].value, 0u);
    EXPECT_EQ(machine().access_log[1].addr, 0x40u);
    EXPECT_EQ(machine().access_log[2].addr, 0x40u);
}
