// Tiling on the simulated boards of both family groups: the surfaces' info
// words and granules, the save and restore of every tiling register, the 2D
// engine's tiling with the DP_CNTL shadow, the CRTCs' tiled scan-out and the
// default tiling of a mode with one and with two CRTCs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "primlib/engine2d/engine2d.h"
#include "tests/primlib/engine2d_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;
using qrl_2d::DEFAULT_PITCH_OFFSET;
using qrl_2d::DP_CNTL;
using qrl_2d::DST_TILE;
using qrl_2d::SRC_TILE;

constexpr u32 CRTC2_ON = 1u << 25;

u32 info_of(u32 n) { return SURFACE0_INFO + 16 * n; }
u32 lower_of(u32 n) { return SURFACE0_LOWER_BOUND + 16 * n; }
u32 upper_of(u32 n) { return SURFACE0_UPPER_BOUND + 16 * n; }

std::string w32(u32 offset, u32 value) {
    char t[32];
    std::snprintf(t, sizeof t, "w32 %04X=%08X", offset, value);
    return t;
}

// An assertion text as a regular expression that matches it literally.
std::string literal(const std::string& text) {
    std::string re;
    for (char ch : text) {
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) re += '\\';
        re += ch;
    }
    return re;
}

class Tiling : public Engine2d {
  protected:
    // A board of that device (PA Pardo, KA Kessik/Lum, HA Hesper, BA) in a
    // mode without a mode set; the second CRTC on or off.
    void board_in_mode(const char* device, i16 xres, i16 yres, i16 depth, i16 pitch, bool crtc2 = false) {
        open(std::string("board1.device = ") + device + "\n");
        mode(xres, yres, depth, pitch);
        qrl_cfg.pitch = pitch;
        qrl_cfg.surface_height = yres;
        set_reg(CRTC2_GEN_CNTL, crtc2 ? CRTC2_ON : 0);
        // The shadow sent whole, so that a flush sends only what changes.
        QRL_init_control_shadow();
        QRL_flush_control_shadow(1);
    }
    std::vector<u32> reads() {
        std::vector<u32> r;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && !a.write) r.push_back(a.addr % 0x10000);
        return r;
    }
};

// --- Surfaces --------------------------------------------------------------

// The mode tables of the two family groups, with the pitch field in 8-byte
// units on Pardo and Kessik/Lum and 16-byte units on the others: a 1024-pixel
// line at 16 bpp is 0x100 or 0x80.
TEST_F(Tiling, TheTileModeBecomesTheFamilysHardwareCode) {
    struct Case {
        const char* device;
        u32 pitch_field;
        u32 codes[4];
    } cases[] = {
        {"PA", 0x100, {1, 2, 3, 7}},
        {"KA", 0x100, {1, 2, 3, 7}},
        {"BA", 0x80, {1, 3, 4, 5}},
        {"HA", 0x80, {1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        board_in_mode(c.device, 1024, 768, 16, 1024);
        for (u32 mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << c.device << " tile mode " << mode);
            set_surface_tiling(static_cast<i32>(mode), mode, 0, 0, 0, 0, 0x0, 0x1FFFFF);
            EXPECT_EQ(reg(info_of(mode)), c.pitch_field | c.codes[mode] << 16);
        }
    }
}

// The info word goes out first, then the bounds, after one reservation;
// the swap fields and flags land in their bits.
TEST_F(Tiling, ASurfaceWritesItsInfoBeforeItsBounds) {
    board_in_mode("BA", 1024, 768, 16, 1024);
    record();
    set_surface_tiling(3, 1, 2, 1, 1, 0, 0x1000, 0x1FFFFF);
    const u32 info = 0x80 | 3u << 16 | 2u << 20 | 1u << 22 | 1u << 24;
    EXPECT_EQ(trace(), (std::vector<std::string>{"fifo 3", w32(info_of(3), info), w32(lower_of(3), 0x1000),
                                                 w32(upper_of(3), 0x1FFFFF)}));
}

// A surface without a pitch keeps no tile mode.  The families other than
// Pardo and Kessik/Lum look at nine bits only, so a pitch field of 0x200
// counts as none there.
TEST_F(Tiling, ASurfaceWithoutAPitchIsNotTiled) {
    struct Case {
        const char* device;
        i16 pitch;  // pixels at 32 bpp
        u32 info;
    } cases[] = {
        {"BA", 0, 0x0},
        {"PA", 0, 0x0},
        {"BA", 2048, 0x200},            // 8192 bytes >> 4: nine bits clear
        {"BA", 1024, 0x100 | 3u << 16},  // 4096 bytes >> 4
        {"PA", 1024, 0x200 | 2u << 16},  // 4096 bytes >> 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " pitch " << c.pitch);
        board_in_mode(c.device, 640, 480, 32, c.pitch);
        set_surface_tiling(0, 1, 0, 0, 0, 0, 0, 0x7FF);
        EXPECT_EQ(reg(info_of(0)), c.info);
    }
}

TEST_F(Tiling, SurfaceChecksEndTheProgramWithTheirText) {
    struct Case {
        const char* device;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"BA", [] { set_surface_tiling(0, 0, 0, 0, 0, 0, 0x1000, 0x1FFFFE); },
         "(end_offset & 0x000007ff) == 0x000007ff"},
        {"BA", [] { set_surface_tiling(0, 0, 0, 0, 0, 0, 0x1010, 0x1FFFFF); },
         "(start_offset & 0x000007ff) == 0x00000000"},
        {"PA", [] { set_surface_tiling(0, 0, 0, 0, 0, 0, 0x1010, 0x1FFFFF); },
         "(start_offset & 0x0000001f) == 0x00000000"},
        {"KA", [] { set_surface_tiling(0, 0, 0, 0, 0, 0, 0x1000, 0x1FFFE0); },
         "(end_offset & 0x0000001f) == 0x0000001f"},
        {"BA", [] { set_surface_tiling(8, 0, 0, 0, 0, 0, 0x1000, 0x1FFFFF); }, "(selector >= 0 && selector < 8)"},
        {"BA", [] { set_surface_region(-1, 0, 0x1000, 0x1FFFFF); }, "(selector > -1) && (selector < 8)"},
        {"BA", [] { set_surface_tiling(0, 0, 3, 0, 0, 0, 0x1000, 0x1FFFFF); }, "(ap0_swp < 3) && (ap1_swp < 3)"},
        {"BA", [] { set_surface_tiling(0, 0, 0, 0, 2, 0, 0x1000, 0x1FFFFF); },
         "((write_flag >> 1) == 0) && ((read_flag >> 1) == 0)"},
        {"BA", [] { set_surface_tiling(0, 8, 0, 0, 0, 0, 0x1000, 0x1FFFFF); }, "((value_scratch) >> (0x03)) == 0"},
        {"BA", [] { QRL_set_gui_tiling(4, 0); }, "((value_scratch) >> (0x02)) == 0"},
        {"BA", [] { QRL_set_crtc_tiling(2); }, "((value_scratch) >> (0x01)) == 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RESTART_FIXTURE();
        board_in_mode(c.device, 1024, 768, 16, 1024);
        EXPECT_ASSERTION(c.call(), "Assertion failed: " + literal(c.text));
    }
    // The granules that pass: 2 KB on the others, 32 bytes on Pardo.
    board_in_mode("BA", 1024, 768, 16, 1024);
    set_surface_tiling(0, 0, 0, 0, 0, 0, 0x1000, 0x1FFFFF);
    EXPECT_EQ(reg(upper_of(0)), 0x1FFFFFu);
    board_in_mode("PA", 1024, 768, 16, 1024);
    set_surface_tiling(0, 0, 0, 0, 0, 0, 0x1020, 0x10203F);
    EXPECT_EQ(reg(lower_of(0)), 0x1020u);
}

// --- Save and restore ------------------------------------------------------

// Every register goes back with the value read, SURFACE_CNTL before the
// surfaces; the CRTC2 pair only while the second CRTC is on; the engine's
// DP_CNTL takes DST_TILE's tiling.
TEST_F(Tiling, RestoreWritesBackExactlyWhatSaveRead) {
    for (bool crtc2 : {false, true}) {
        SCOPED_TRACE(crtc2 ? "CRTC2 on" : "CRTC2 off");
        board_in_mode("PA", 1024, 768, 16, 1024, crtc2);
        u32 value = 0x10000000;
        std::vector<u32> regs_in_order = {SURFACE_CNTL};
        for (u32 n = 0; n < 8; ++n)
            for (u32 r : {lower_of(n), upper_of(n), info_of(n)}) regs_in_order.push_back(r);
        for (u32 r : {DST_TILE, SRC_TILE, DEFAULT_PITCH_OFFSET, CRTC_OFFSET_CNTL, CRTC_PITCH, CRTC2_OFFSET_CNTL,
                      CRTC2_PITCH})
            regs_in_order.push_back(r);
        for (u32 r : regs_in_order) set_reg(r, ++value);
        set_reg(DST_TILE, 0xABCD0002);
        QRL_TILING_STATE state{};
        state.crtc.crtc2_offset_cntl = state.crtc.crtc2_pitch = 0xEEEEEEEE;
        QRL_save_tiling_state(&state);
        EXPECT_EQ(state.crtc.crtc2_pitch, crtc2 ? reg(CRTC2_PITCH) : 0xEEEEEEEEu);
        const QRL_TILING_STATE saved = state;
        for (u32 r : regs_in_order) set_reg(r, 0);

        record();
        QRL_restore_tiling_state(&state);
        std::vector<std::string> want = {"fifo 1", w32(SURFACE_CNTL, saved.surfaces.surface_cntl)};
        for (u32 n = 0; n < 8; ++n) {
            const QRL_SURFACE_TILING& s = saved.surfaces.surface[n];
            want.insert(want.end(), {"fifo 3", w32(lower_of(n), s.lower_bound), w32(upper_of(n), s.upper_bound),
                                     w32(info_of(n), s.info)});
        }
        want.insert(want.end(), {"fifo 3", w32(DST_TILE, 0xABCD0002), w32(SRC_TILE, saved.gui.src_tile),
                                 w32(DEFAULT_PITCH_OFFSET, saved.gui.default_pitch_offset), "fifo 1",
                                 w32(DP_CNTL, 0x3 | 2u << 3), "fifo 2",
                                 w32(CRTC_OFFSET_CNTL, saved.crtc.crtc_offset_cntl),
                                 w32(CRTC_PITCH, saved.crtc.crtc_pitch)});
        if (crtc2)
            want.insert(want.end(), {"fifo 2", w32(CRTC2_OFFSET_CNTL, saved.crtc.crtc2_offset_cntl),
                                     w32(CRTC2_PITCH, saved.crtc.crtc2_pitch)});
        EXPECT_EQ(trace(), want);
        EXPECT_EQ(QRL_get_shadow_register(DP_CNTL) >> 3 & 3, 2u);
    }
}

TEST_F(Tiling, SavingOneSurfaceReadsItAndSurfaceCntlOnly) {
    board_in_mode("BA", 1024, 768, 16, 1024);
    set_reg(lower_of(5), 0x5000);
    set_reg(SURFACE_CNTL, 0x100);
    QRL_SURFACES_BLOCK block{};
    block.surface[4].info = 0x44;
    record();
    save_restore_surface_tiling(5, QRL_TILING_READ, &block);
    EXPECT_EQ(reads(), (std::vector<u32>{lower_of(5), upper_of(5), info_of(5), SURFACE_CNTL}));
    EXPECT_EQ(block.surface[5].lower_bound, 0x5000u);
    EXPECT_EQ(block.surface_cntl, 0x100u);
    EXPECT_EQ(block.surface[4].info, 0x44u);
    EXPECT_TRUE(trace().empty());
}

// --- 2D engine -------------------------------------------------------------

// Over registers holding all ones, destination tiling 1 and source tiling 1
// change only their fields; the second CRTC takes one more entry and no
// write.
TEST_F(Tiling, GuiTilingChangesOnlyItsFieldsAndFlushesDpCntl) {
    for (bool crtc2 : {false, true}) {
        SCOPED_TRACE(crtc2 ? "CRTC2 on" : "CRTC2 off");
        board_in_mode("PA", 1024, 768, 16, 1024, crtc2);
        for (u32 r : {DST_TILE, SRC_TILE, DEFAULT_PITCH_OFFSET}) set_reg(r, 0xFFFFFFFF);
        record();
        QRL_set_gui_tiling(1, 1);
        std::vector<std::string> want = {"fifo 3", w32(DST_TILE, 0xFFFFFFFD), w32(SRC_TILE, 0xFFFFFFFF),
                                         w32(DEFAULT_PITCH_OFFSET, 0x7FFFFFFF)};
        if (crtc2) want.push_back("fifo 1");
        want.insert(want.end(), {"fifo 1", w32(DP_CNTL, 0x3 | 1u << 3)});
        EXPECT_EQ(trace(), want);
    }
}

// --- CRTCs -----------------------------------------------------------------

// Pardo and Kessik/Lum start byte 1 of the offset control at 2 and set bit 7
// when tiling is on; the others switch bit 15.  The second CRTC follows
// while it is on.
TEST_F(Tiling, CrtcTilingPerFamily) {
    struct Case {
        const char* device;
        bool crtc2;
        u32 on;
        u32 before;  // both offset controls and both first-pixel registers
        u32 offset_cntl, tile_x0_y0;  // after, for each CRTC that takes part
    } cases[] = {
        {"PA", false, 0, 0xFFFFFFFF, 0xFFFF02FF, 0xFFFFFF00},
        {"PA", false, 1, 0xFFFFFFFF, 0xFFFF82FF, 0xFFFFFF00},
        {"KA", true, 1, 0x00000000, 0x00008200, 0x00000000},
        {"KA", true, 0, 0xFFFFFFFF, 0xFFFF02FF, 0xFFFFFF00},
        {"BA", false, 0, 0xFFFFFFFF, 0xFFFF7FFF, 0xFFFFFFFF},
        {"BA", false, 1, 0x00000000, 0x00008000, 0x00000000},
        {"HA", true, 0, 0xFFFFFFFF, 0xFFFF7FFF, 0xFFFFFFFF},
        {"HA", true, 1, 0x00000000, 0x00008000, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << (c.crtc2 ? " with CRTC2" : "") << " on " << c.on);
        board_in_mode(c.device, 1024, 768, 16, 1024, c.crtc2);
        for (u32 r : {CRTC_OFFSET_CNTL, CRTC2_OFFSET_CNTL, CRTC_TILE_X0_Y0, CRTC2_TILE_X0_Y0}) set_reg(r, c.before);
        QRL_set_crtc_tiling(c.on);
        EXPECT_EQ(reg(CRTC_OFFSET_CNTL), c.offset_cntl);
        EXPECT_EQ(reg(CRTC_TILE_X0_Y0), c.tile_x0_y0);
        EXPECT_EQ(reg(CRTC2_OFFSET_CNTL), c.crtc2 ? c.offset_cntl : c.before);
        EXPECT_EQ(reg(CRTC2_TILE_X0_Y0), c.crtc2 ? c.tile_x0_y0 : c.before);
    }
}

// --- Default tiling --------------------------------------------------------

// One CRTC: surface 0 over the displayed surface and nothing more, tiled
// CRTC and engine, surface translation on.
TEST_F(Tiling, DefaultTilingOfOneCrtcDescribesTheDisplayedSurface) {
    board_in_mode("BA", 1024, 768, 16, 1024);
    qrl_cfg.surface_offset = 0x40000;
    for (u32 n = 1; n < 8; ++n) set_reg(info_of(n), 0x77);
    set_reg(SURFACE_CNTL, 0x00300100);
    QRL_deftile();
    EXPECT_EQ(reg(info_of(0)), 0x00010080u);
    EXPECT_EQ(reg(lower_of(0)), 0x40000u);
    EXPECT_EQ(reg(upper_of(0)), 0x40000u + 2048 * 768 - 1);
    for (u32 n = 1; n < 8; ++n) EXPECT_EQ(reg(info_of(n)), 0x77u) << n;
    EXPECT_EQ(reg(SURFACE_CNTL), 0x00300000u);
    EXPECT_EQ(reg(CRTC_OFFSET_CNTL) >> 15 & 1, 1u);
    EXPECT_EQ(reg(DST_TILE) & 3, 1u);
    EXPECT_EQ(reg(DP_CNTL) >> 3 & 3, 1u);
}

// Both CRTCs scanning different surfaces: surface 4 describes the second,
// with its own pitch and height.
TEST_F(Tiling, DefaultTilingOfTwoCrtcsAddsTheSecondDisplaysSurface) {
    board_in_mode("PA", 640, 480, 8, 640);
    ASSERT_EQ(dualcrtc_open(), 1);
    DUALCRTC_MODESET q{};
    q.crtc1 = {640, 480, 8, 0, 640, 0, 0, 0, 0x12, 0, nullptr, -1, 0};
    q.crtc2 = {1024, 768, 8, 0, 1024, 0, 0x100000, 0, 0x55, 0, nullptr, -1, 0};
    q.routing = {1, 0, 0, 2, 0, 0, {0, 0}};
    ASSERT_EQ(dualcrtc_openmode(&q), 1);
    const QRL_CFG first = *dualcrtc_snapshot(1), second = *dualcrtc_snapshot(2);
    ASSERT_NE(first.surface_offset, second.surface_offset);
    set_reg(CRTC_GEN_CNTL, reg(CRTC_GEN_CNTL) | CRTC2_ON);
    set_reg(CRTC2_GEN_CNTL, reg(CRTC2_GEN_CNTL) | CRTC2_ON);
    QRL_deftile();
    EXPECT_EQ(reg(lower_of(0)), first.surface_offset);
    EXPECT_EQ(reg(upper_of(0)), first.surface_offset + u32(first.pitch) * u32(first.surface_height) - 1);
    EXPECT_EQ(reg(lower_of(4)), second.surface_offset);
    EXPECT_EQ(reg(upper_of(4)), second.surface_offset + u32(second.pitch) * u32(second.surface_height) - 1);
    EXPECT_EQ(reg(info_of(4)) >> 16 & 7, 1u);
    EXPECT_EQ(reg(CRTC2_OFFSET_CNTL) >> 8 & 0xFF, 0x82u);

    // The second CRTC off: surface 0 only.
    set_reg(info_of(4), 0);
    set_reg(CRTC2_GEN_CNTL, reg(CRTC2_GEN_CNTL) & ~CRTC2_ON);
    QRL_deftile();
    EXPECT_EQ(reg(info_of(4)), 0u);
    dualcrtc_close();
}

}  // namespace
