// The display CRCs on the simulated boards: the DAC value's packing and the
// interlaced sum, the second DAC's routine without and with the dual-CRTC
// block, and the store routines over a small picture on CRTC1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "primlib/engine2d/engine2d.h"
#include "tests/primlib/engine2d_fixture.h"
#include "quibran/memtutil.h"
#include "qrl/cfg.h"
#include "qrl/palette.h"
#include "qrl/regmap.h"
#include "platform/platform.h"

namespace {
using namespace qrl_reg;

constexpr u32 INTERLACE = 1u << 1;
constexpr u32 CRTC2_ON = 1u << 25;
constexpr const char* FORCED_DAC1 = "fault = display_signature board1 dac1 0x02AA0155 0x003F03FF\n";
constexpr const char* FORCED_DAC2 = "fault = display_signature board1 dac2 0x02AA0155 0x003F03FF\n";
// SIG1 0x02AA0155 and SIG2 0x003F03FF: fields 0x155, 0x2AA, 0x3FF; extra 0x3F.
constexpr u32 FORCED_VALUE = 0x3FFAA955;
constexpr u32 FORCED_EXTRA = 0x3F;

// A 64 x 16 picture at 32 bpp on CRTC1 with a pitch of 128 pixels.
constexpr u32 W = 64, H = 16, PITCH = 128, START = 0x1000;

class DisplayCrc : public Engine2d {
  protected:
    void show(u32 gen_cntl_extra = 0) {
        set_reg(CRTC_H_TOTAL_DISP, (W / 8 - 1) << 16 | 0x20);
        set_reg(CRTC_V_TOTAL_DISP, (H - 1) << 16 | 0x30);
        set_reg(CRTC_PITCH, PITCH / 8);
        set_reg(CRTC_OFFSET, START);
        set_reg(CRTC_GEN_CNTL, 6u << 8 | gen_cntl_extra);
        u32* px = pixel(0, 0);
        for (u32 y = 0; y < H; ++y)
            for (u32 x = 0; x < PITCH; ++x) px[y * PITCH + x] = x < W ? (x * 7 + y * 13) * 0x010101u : 0xA5A5A5A5u;
    }
    u32* pixel(u32 x, u32 y) { return reinterpret_cast<u32*>(board().vram() + START + 4 * (y * PITCH + x)); }
};

// The DAC value: three 10-bit fields and the 6-bit extra; interlaced the
// sum of both fields with the second extra in bits 16-21; the control
// register back as it was.
TEST_F(DisplayCrc, DacValuePackingAndInterlacedSum) {
    struct Case {
        bool interlaced;
        u32 value, extra;
    } cases[] = {{false, FORCED_VALUE, FORCED_EXTRA},
                 {true, FORCED_VALUE * 2u, FORCED_EXTRA | FORCED_EXTRA << 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interlaced);
        open(FORCED_DAC1);
        show(c.interlaced ? INTERLACE : 0);
        set_reg(DAC_CNTL, 0x00000102);
        u32 extra = 0xDEAD;
        EXPECT_EQ(QRL_getcrc(&extra), c.value);
        EXPECT_EQ(extra, c.extra);
        EXPECT_EQ(reg(DAC_CNTL), 0x00000102u);
    }
}

// On a Hesper board the second DAC is read only through the dual-CRTC
// block; without it the routine gives 0 and leaves the extra value alone.
TEST_F(DisplayCrc, SecondDacNeedsTheDualCrtcBlock) {
    open(std::string("board1.device = HA\n").append(FORCED_DAC2));
    show();
    ASSERT_NE(QRL_cfgptr->dualcrtc, nullptr);
    set_reg(CRTC2_GEN_CNTL, CRTC2_ON | INTERLACE);
    u32 extra = 0x1234;
    EXPECT_EQ(QRL_getcrc2(&extra), FORCED_VALUE * 2u) << "interlace taken from CRTC2_GEN_CNTL";
    EXPECT_EQ(extra, FORCED_EXTRA | FORCED_EXTRA << 16);

    auto* kept = QRL_cfgptr->dualcrtc;
    QRL_cfgptr->dualcrtc = nullptr;
    extra = 0x1234;
    EXPECT_EQ(QRL_getcrc2(&extra), 0u);
    EXPECT_EQ(extra, 0x1234u);
    QRL_cfgptr->dualcrtc = kept;
}

// The store routine puts the picture's value into the checksum field; it
// follows the visible pixels and the tiling, not the pitch padding.
TEST_F(DisplayCrc, StoredValueFollowsTheVisiblePicture) {
    show();
    cl.var.checksums.main = 0;
    const u32 first = QRL_store_display_crc();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(cl.var.checksums.main, first);
    EXPECT_EQ(QRL_store_display_crc(), first) << "same screen, same value";

    *pixel(W + 3, 5) ^= 0xFF;
    EXPECT_EQ(QRL_store_display_crc(), first) << "padding beyond xres is not shown";

    *pixel(W - 1, H - 1) ^= 0x01;
    const u32 changed = QRL_store_display_crc();
    EXPECT_NE(changed, first) << "one visible pixel changed";
    *pixel(W - 1, H - 1) ^= 0x01;
    EXPECT_EQ(QRL_store_display_crc(), first);
}

TEST_F(DisplayCrc, StuckVramInTheVisibleAreaChangesTheValue) {
    show();
    const u32 clean = QRL_store_display_crc();
    open("fault = stuck_vram board1 0x1010 4 0x80 1\n");
    show();
    EXPECT_NE(QRL_store_display_crc(), clean);
}

// The digital outputs' sync source.
TEST_F(DisplayCrc, OutputVsyncStatusFollowsTheOutputsCrtcBits) {
    struct Case {
        const char* device;
        u32 reg, value;
        int type;
        u32 status;
    } cases[] = {
        {"KA", LVDS_PLL_CNTL, 1u << 18, 2, CRTC2_STATUS},
        {"KA", LVDS_PLL_CNTL, 1u << 18, 3, CRTC2_STATUS},
        {"HA", FP_GEN_CNTL, 1u << 13, 1, CRTC2_STATUS},
        {"HA", FP_GEN_CNTL, 0, 1, CRTC_STATUS},
        {"KA", FP2_GEN_CNTL, 3u << 10, 4, CRTC_STATUS},
        {"KA", FP_GEN_CNTL, 1u << 10, 7, CRTC_STATUS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " type " + std::to_string(c.type));
        open(std::string("board1.device = ") + c.device + "\n");
        set_reg(c.reg, c.value);
        EXPECT_EQ(QRL_output_vsync_status(c.type), c.status);
    }
    open("board1.device = KA\n");
    set_reg(FP2_GEN_CNTL, 3u << 10);
    set_reg(DISP_OUTPUT_CNTL, 1u << 12);
    EXPECT_EQ(QRL_output_vsync_status(4), CRTC2_STATUS);
}
// Tiling the CRTC's scan-out over the same memory shows another picture.
TEST_F(DisplayCrc, CrtcTilingChangesTheValue) {
    show();
    const u32 linear = QRL_store_display_crc();
    QRL_set_crtc_tiling(1);
    EXPECT_NE(QRL_store_display_crc(), linear);
}

// The memory tests' CRC pattern class over the displayed surface: a repeat
// check agrees, another pattern table and a stuck bit under the patterns
// give other values.
TEST_F(DisplayCrc, CrcPatternClassTellsPicturesApart) {
    static const u32 TABLE_A[2][4] = {{0x11111111, 0x22222222, 0x33333333, 0x44444444},
                                      {0x80808080, 0x01010101, 0xF0F0F0F0, 0x0F0F0F0F}};
    static const u32 TABLE_B[2][4] = {{0x44444444, 0x33333333, 0x22222222, 0x11111111},
                                      {0x80808080, 0x01010101, 0xF0F0F0F0, 0x0F0F0F0F}};
    auto check_of = [&](const u32 (*table)[4]) {
        show();
        MEMTEST::CCRCPatternMemTest t;
        t.mem_aperture_ptr = QRL_get_cfgptr(0)->fb_pointer;
        t.set_region(START, W * 4, H, PITCH * 4, 0);
        t.segment_size = 64;
        t.set_patterns(table, 2);
        t.fill();
        const u32 first = t.check();
        EXPECT_EQ(t.check(), first);
        return first;
    };
    const u32 a = check_of(TABLE_A);
    EXPECT_NE(a, 0u);
    EXPECT_NE(check_of(TABLE_B), a);
    open("fault = stuck_vram board1 0x1000 4 0x10000000 0\n");
    EXPECT_NE(check_of(TABLE_A), a) << "a bit pattern A sets, stuck at 0";
}

// The digital-output captures put back what they change, DAC_CNTL bit 18
// of types 2-4 aside.
TEST_F(DisplayCrc, DigitalOutputCapturesRestoreTheirRegisters) {
    const u32 regs[] = {FP_GEN_CNTL, TMDS_CNTL, FP2_GEN_CNTL, LVDS_GEN_CNTL, LVDS_PLL_CNTL, DAC_CNTL};
    for (int type = 1; type <= 4; ++type) {
        SCOPED_TRACE(type);
        open("board1.device = KA\n");
        show();
        for (u32 r : regs) set_reg(r, 0x00000201u);
        QRL_output_crc(1, type);
        for (u32 r : regs) {
            const u32 want = (type != 1 && r == DAC_CNTL) ? (0x00000201u | 1u << 18) : 0x00000201u;
            EXPECT_EQ(reg(r), want) << std::hex << r;
        }
    }
}

// A series over a still picture gives equal values and fills only n - 1
// entries when n is odd for TMDS.
TEST_F(DisplayCrc, FrameSeriesOfAStillPicture) {
    open("board1.device = KA\n");
    show();
    u32 out[5] = {0, 0, 0, 0, 0xFEEDu};
    QRL_capture_frame_crcs(5, 1, out);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(out[i], out[0]) << i;
    EXPECT_EQ(out[4], 0xFEEDu);
}

// A frozen CRTC2: the bounded waits give up and the routine returns the
// signature registers' stale value.
TEST_F(DisplayCrc, FrozenCrtcGivesAStaleValueWithoutHanging) {
    open("board1.device = HA\nfault = crtc_frozen board1 2\n");
    show();
    set_reg(CRTC2_GEN_CNTL, CRTC2_ON);
    set_reg(DAC_CRC2_SIG1, 0x02AA0155);
    set_reg(DAC_CRC2_SIG2, 0x003F03FF);
    const u32 ticks0 = plat_ticks();
    EXPECT_EQ(QRL_getcrct2(nullptr), FORCED_VALUE);
    // Two waits give up after their bound each (the rising edge, then the
    // frame) and the routine goes on.
    const u32 waited = plat_ticks() - ticks0;
    EXPECT_GE(waited, 2 * QRL_VBLANK_TIMEOUT_TICKS);
    EXPECT_LE(waited, 2 * QRL_VBLANK_TIMEOUT_TICKS + 2);
}
// Each store routine flushes the pixel cache, then reads its own DAC into
// the checksum field.
TEST_F(DisplayCrc, StoreRoutinesReadTheirOwnDac) {
    open("board1.device = KA\n"
         "fault = display_signature board1 dac1 0x00000001 0\n"
         "fault = display_signature board1 dac2 0x00000002 0\n");
    show();
    set_reg(CRTC2_GEN_CNTL, CRTC2_ON);
    struct Case {
        const char* name;
        u32 (*routine)();
        u32 value;
    } cases[] = {{"display", QRL_store_display_crc, 1},
                 {"dac", QRL_store_dac_crc, 1},
                 {"tv", QRL_store_tv_crc, 2},
                 {"tv2", QRL_store_tv2_crc, 2}};
    sim::Machine& m = sim::current();
    auto first_write = [&m](u32 offset) {
        for (size_t i = 0; i < m.access_log.size(); ++i)
            if (m.access_log[i].kind == sim::AccessRecord::Mmio && m.access_log[i].write &&
                m.access_log[i].addr == offset)
                return i;
        return m.access_log.size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl.var.checksums.main = 0;
        m.access_log.clear();
        m.log_accesses = true;
        EXPECT_EQ(c.routine(), c.value);
        m.log_accesses = false;
        EXPECT_EQ(cl.var.checksums.main, c.value);
        EXPECT_LT(first_write(RB3D_DSTCACHE_CTLSTAT), std::min(first_write(DAC_CNTL), first_write(DAC_CNTL2)))
            << "the pixel cache is flushed before the signature is armed";
    }
}

// The frames each routine waits, counted on the simulated CRTC1.
TEST_F(DisplayCrc, RoutinesTakeTheirFrames) {
    struct Case {
        const char* name;
        u32 gen_cntl;
        std::function<void()> run;
        u64 frames;
    } cases[] = {
        {"DAC", 0, [] { QRL_getcrc(nullptr); }, 2},
        {"DAC interlaced", INTERLACE, [] { QRL_getcrc(nullptr); }, 6},
        {"TMDS n=3", 0, [] { QRL_output_crc(3, 1); }, 1 + 3 + 1},
        {"LVDS n=3", 0, [] { QRL_output_crc(3, 2); }, 1 + 3 + 2},
        {"FP2 n=3", 0, [] { QRL_output_crc(3, 4); }, 1 + 3 + 2},
        {"TMDS series of 4", 0, [] { u32 o[4]; QRL_capture_frame_crcs(4, 1, o); }, 1 + 4 * 2 + 1},
        {"LVDS series of 4", 0, [] { u32 o[4]; QRL_capture_frame_crcs(4, 2, o); }, 1 + 1 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("board1.device = KA\n");
        show(c.gen_cntl);
        const sim::OutputsState& st = board().blocks().outputs;
        QRL_regr32(CRTC_STATUS);
        const u64 before = st.frames[0];
        c.run();
        QRL_regr32(CRTC_STATUS);
        EXPECT_EQ(st.frames[0] - before, c.frames);
    }
}
// The first DAC routed to CRTC2 signs CRTC2's picture from the first read
// on, not what it latched while on CRTC1.
TEST_F(DisplayCrc, DacRoutedToCrtc2SignsCrtc2sPicture) {
    open("board1.device = KA\n");
    show();
    constexpr u32 START2 = 0x20000;
    std::memset(board().vram() + START2, 0x3C, PITCH * 4 * H);
    set_reg(CRTC2_OFFSET, START2);
    set_reg(CRTC2_PITCH, PITCH / 8);
    set_reg(CRTC2_GEN_CNTL, CRTC2_ON | 6u << 8);
    const u32 crtc1 = QRL_read_dac_crc();
    set_reg(DISP_OUTPUT_CNTL, 1);
    QRL_wait_vblank2(2);
    const u32 crtc2 = QRL_read_dac_crc();
    EXPECT_NE(crtc2, crtc1);
    EXPECT_EQ(QRL_read_dac_crc(), crtc2);
    board().vram()[START2 + 8] ^= 0x40;
    EXPECT_NE(QRL_read_dac_crc(), crtc2) << "CRTC2's picture changed";
}
// One rising edge fewer than the routine waits is not a whole armed frame:
// the signature registers still hold the old picture's value.
TEST_F(DisplayCrc, OneEdgeShortGivesTheOldPicture) {
    show();
    QRL_getcrc(nullptr);
    const u32 old_sig1 = reg(DAC_CRC_SIG1), old_sig2 = reg(DAC_CRC_SIG2);
    *pixel(1, 1) ^= 0x00FF0000;
    const u32 dac = QRL_regr32(DAC_CNTL);
    QRL_regw32(DAC_CNTL, dac | 1u << 19);
    QRL_wait_vblank_end(1);
    QRL_wait_vblank(1);
    EXPECT_EQ(QRL_regr32(DAC_CRC_SIG1), old_sig1);
    EXPECT_EQ(QRL_regr32(DAC_CRC_SIG2), old_sig2);
    QRL_regw32(DAC_CNTL, dac);
    QRL_getcrc(nullptr);
    EXPECT_TRUE(reg(DAC_CRC_SIG1) != old_sig1 || reg(DAC_CRC_SIG2) != old_sig2) << "the full wait sees it";
}
}  // namespace
