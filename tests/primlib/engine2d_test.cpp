// The 2D library on a simulated board: the control shadow and its flushes,
// the screen-blit set-up and the engine's copy in every overlap direction,
// the software line, mono expansion, the aux scissors, the forced CRTC
// values and the screen checksum with its mask.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "primlib/engine2d/engine2d.h"
#include "tests/primlib/engine2d_fixture.h"
#include "qrl/regmap.h"
#include "shell/shell.h"

namespace {
using namespace qrl_2d;

TEST_F(Engine2d, ShadowDefaultsAt8Bpp) {
    mode(640, 480, 8);
    QRL_init_control_shadow();
    EXPECT_EQ(QRL_get_shadow_register(DP_GUI_MASTER_CNTL), 0x52F032DFu);
    EXPECT_EQ(QRL_get_shadow_register(DP_DATATYPE), 0x00030D02u);
}

// The full flush reserves eight entries first and writes the whole state,
// without the aux scissor control on boards that have none, and never the
// direction alias.
TEST_F(Engine2d, FullFlushWritesTheWholeStateAfterReservingEight) {
    struct Case {
        int cap;
        size_t written;
    };
    for (const Case& c : {Case{0, 8}, Case{is_pardo, 7}, Case{is_kessik_lum, 7}}) {
        SCOPED_TRACE(c.cap);
        mode(640, 480, 8);
        ScopedOverride<u16> cap(qrl_cfg.caps[c.cap == 0 ? is_pardo : c.cap], c.cap == 0 ? 0 : 1);
        QRL_init_control_shadow();
        QRL_set_directions(0, 0);
        record();
        QRL_flush_control_shadow(1);
        ASSERT_EQ(reservations().size(), 1u);
        EXPECT_EQ(reservations()[0].entries, 8u);
        EXPECT_EQ(reservations()[0].log_at, 0u);
        const std::vector<Write> w = writes();
        EXPECT_EQ(w.size(), c.written);
        for (const Write& x : w) EXPECT_NE(x.offset, DP_CNTL_XDIR_YDIR_YMAJOR);
        EXPECT_EQ(w.front(), (Write{DP_GUI_MASTER_CNTL, 0x52F032DFu}));
        waits_.reset();
    }
}

// A dirty flush reserves one entry per dirty flag, the aux scissor control
// counted even where it is not written; clean, it reserves 0 and writes
// nothing; one setter flushes only its register.
TEST_F(Engine2d, DirtyFlushReservesOnePerDirtyFlag) {
    mode(640, 480, 8);
    ScopedOverride<u16> pardo(qrl_cfg.caps[is_pardo], 1);
    QRL_init_control_shadow();
    record();
    QRL_flush_control_shadow(0);
    ASSERT_EQ(reservations().size(), 1u);
    EXPECT_EQ(reservations()[0].entries, 8u);
    EXPECT_EQ(writes().size(), 7u);

    record();
    QRL_flush_control_shadow(0);
    ASSERT_EQ(reservations().size(), 1u);
    EXPECT_EQ(reservations()[0].entries, 0u);
    EXPECT_TRUE(writes().empty());

    QRL_set_rop3(0xCC);
    record();
    QRL_flush_control_shadow(0);
    EXPECT_EQ(reservations()[0].entries, 1u);
    EXPECT_EQ(writes(), (std::vector<Write>{{DP_MIX, 0x00CC0200u}}));

    // The direction alias is flushed by a dirty flush alone.
    QRL_set_directions(1, 0);
    record();
    QRL_flush_control_shadow(0);
    EXPECT_EQ(writes(), (std::vector<Write>{{DP_CNTL_XDIR_YDIR_YMAJOR, 0x80000000u}}));
}

// Each field setter writes its fields, the alias fields of the other
// register, and marks one register dirty: the next dirty flush writes that
// one alone.  Every field is set to a value that differs from the default in
// each of its bits' places that the default leaves unset or set.
TEST_F(Engine2d, EachFieldSetterWritesItsFieldsAndMarksOneRegister) {
    struct Reg {
        u32 offset, value;
    };
    struct Case {
        const char* name;
        void (*call)();
        std::vector<Reg> changed;  // the registers that differ from the defaults
        std::vector<u32> dirty;    // what the dirty flush writes, in order
    };
    // The defaults at 8 bpp.
    const Reg defaults[] = {{DP_GUI_MASTER_CNTL, 0x52F032DFu}, {RE_AUX_SCISSOR_CNTL, 0}, {DP_CNTL, 3},
                            {DP_CNTL_XDIR_YDIR_YMAJOR, 0x80008000u}, {DP_DATATYPE, 0x00030D02u},
                            {DP_MIX, 0x00F00200u}, {CLR_CMP_CNTL, 0}};
    const Case cases[] = {
        {"gmc_controls", [] { const GMC_CONTROLS c{0, 0, 0, 0, 0, 0}; QRL_set_gmc_controls(&c); },
         {{DP_GUI_MASTER_CNTL, 0x02F032D0u}}, {DP_GUI_MASTER_CNTL}},
        {"gmc_brush_type", [] { QRL_set_gmc_brush_type(6); },
         {{DP_GUI_MASTER_CNTL, 0x52F0326Fu}, {DP_DATATYPE, 0x00030602u}}, {DP_GUI_MASTER_CNTL}},
        {"gmc_dst_datatype", [] { QRL_set_gmc_dst_datatype(9); },
         {{DP_GUI_MASTER_CNTL, 0x52F039DFu}, {DP_DATATYPE, 0x00030D09u}}, {DP_GUI_MASTER_CNTL}},
        {"gmc_src_datatype", [] { QRL_set_gmc_src_datatype(6); },
         {{DP_GUI_MASTER_CNTL, 0x5AF022DFu}, {DP_DATATYPE, 0x00060D02u}}, {DP_GUI_MASTER_CNTL}},
        {"gmc_bit14", [] { QRL_set_gmc_bit14(1); },
         {{DP_GUI_MASTER_CNTL, 0x52F072DFu}, {DP_DATATYPE, 0x40030D02u}}, {DP_GUI_MASTER_CNTL}},
        {"gmc_rop3", [] { QRL_set_gmc_rop3(0x5A); },
         {{DP_GUI_MASTER_CNTL, 0x525A32DFu}, {DP_MIX, 0x005A0200u}}, {DP_GUI_MASTER_CNTL}},
        {"gmc_src_source", [] { QRL_set_gmc_src_source(5); },
         {{DP_GUI_MASTER_CNTL, 0x55F032DFu}, {DP_MIX, 0x00F00500u}}, {DP_GUI_MASTER_CNTL}},
        {"aux_scissor_cntl", [] { const AUX_SCISSOR_FLAGS f{{1, 0, 0, 1, 1, 1}}; QRL_set_aux_scissor_cntl(&f); },
         {{RE_AUX_SCISSOR_CNTL, 0x56000000u}}, {RE_AUX_SCISSOR_CNTL}},
        {"dp_cntl", [] { const DP_CNTL_FIELDS f{0, 1, 3}; QRL_set_dp_cntl(&f); },
         {{DP_CNTL, 0x1Au}, {DP_CNTL_XDIR_YDIR_YMAJOR, 0x00008000u}}, {DP_CNTL}},
        {"directions", [] { QRL_set_directions(0, 1); },
         {{DP_CNTL, 0x2u}, {DP_CNTL_XDIR_YDIR_YMAJOR, 0x00008000u}}, {DP_CNTL_XDIR_YDIR_YMAJOR}},
        {"dst_datatype", [] { QRL_set_dst_datatype(9); },
         {{DP_GUI_MASTER_CNTL, 0x52F039DFu}, {DP_DATATYPE, 0x00030D09u}}, {DP_DATATYPE}},
        {"brush_type", [] { QRL_set_brush_type(6); },
         {{DP_GUI_MASTER_CNTL, 0x52F0326Fu}, {DP_DATATYPE, 0x00030602u}}, {DP_DATATYPE}},
        {"src_datatype", [] { QRL_set_src_datatype(6); },
         {{DP_GUI_MASTER_CNTL, 0x5AF022DFu}, {DP_DATATYPE, 0x00060D02u}}, {DP_DATATYPE}},
        {"datatype_bit30", [] { QRL_set_datatype_bit30(1); },
         {{DP_GUI_MASTER_CNTL, 0x52F072DFu}, {DP_DATATYPE, 0x40030D02u}}, {DP_DATATYPE}},
        {"src_source", [] { QRL_set_src_source(5); },
         {{DP_GUI_MASTER_CNTL, 0x55F032DFu}, {DP_MIX, 0x00F00500u}}, {DP_MIX}},
        {"rop3", [] { QRL_set_rop3(0x5A); },
         {{DP_GUI_MASTER_CNTL, 0x525A32DFu}, {DP_MIX, 0x005A0200u}}, {DP_MIX}},
        {"clr_cmp_cntl", [] { const CLR_CMP_FIELDS f{3, 7, 5}; QRL_set_clr_cmp_cntl(&f); },
         {{CLR_CMP_CNTL, 0x03000507u}}, {CLR_CMP_CNTL}},
        // A whole master control spreads its fields into the datatype and mix.
        {"shadow_register GMC", [] { QRL_set_shadow_register(DP_GUI_MASTER_CNTL, 0); },
         {{DP_GUI_MASTER_CNTL, 0}, {DP_DATATYPE, 0}, {DP_MIX, 0}}, {DP_GUI_MASTER_CNTL, DP_DATATYPE, DP_MIX}},
        {"shadow_register DATATYPE", [] { QRL_set_shadow_register(DP_DATATYPE, 0x40060609u); },
         {{DP_GUI_MASTER_CNTL, 0x5AF0696Fu}, {DP_DATATYPE, 0x40060609u}}, {DP_DATATYPE}},
        {"shadow_register MIX unchanged", [] { QRL_set_shadow_register(DP_MIX, 0x00F00200u); }, {}, {}},
    };
    mode(640, 480, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRL_init_control_shadow();
        QRL_flush_control_shadow(0);
        c.call();
        for (const Reg& d : defaults) {
            u32 want = d.value;
            for (const Reg& ch : c.changed)
                if (ch.offset == d.offset) want = ch.value;
            EXPECT_EQ(QRL_get_shadow_register(static_cast<u16>(d.offset)), want) << std::hex << d.offset;
        }
        record();
        QRL_flush_control_shadow(0);
        std::vector<Write> want;
        for (u32 offset : c.dirty) want.push_back({offset, QRL_get_shadow_register(static_cast<u16>(offset))});
        EXPECT_EQ(writes(), want);
        waits_.reset();
    }
}

// A field value wider than its field ends the program with the width check
// that names the width.
TEST_F(Engine2d, AFieldValueWiderThanItsFieldFailsTheWidthCheck) {
    struct Case {
        void (*call)();
        const char* check;
    } cases[] = {
        {[] { const GMC_CONTROLS c{0, 0, 2, 0, 0, 0}; QRL_set_gmc_controls(&c); }, "\\(0x01\\)\\) == 0, file setcntl"},
        {[] { const DP_CNTL_FIELDS f{0, 0, 4}; QRL_set_dp_cntl(&f); }, "\\(0x02\\)\\) == 0, file setcntl"},
        {[] { QRL_set_src_datatype(8); }, "\\(0x03\\)\\) == 0, file setcntl"},
        {[] { QRL_set_gmc_brush_type(0x10); }, "\\(0x04\\)\\) == 0, file setcntl"},
        {[] { QRL_set_rop3(0x100); }, "\\(0x08\\)\\) == 0, file setcntl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        RESTART_FIXTURE();
        mode(640, 480, 8);
        QRL_init_control_shadow();
        EXPECT_ASSERTION(c.call(), c.check);
    }
}

TEST_F(Engine2d, ScreenBlitOverlappingAboveLeftWalksFromTheBottomRight) {
    mode(640, 480, 32);
    QRL_initengine();
    QRL_set_src_datatype(0);  // so that the blit's datatype differs
    QRL_flush_control_shadow(0);
    const u32 cntl = QRL_get_shadow_register(DP_CNTL), mix = QRL_get_shadow_register(DP_MIX);
    const u32 datatype = QRL_get_shadow_register(DP_DATATYPE);
    record();
    QRL_screen_blit(10, 10, 0, 0, 20, 20);
    std::vector<Write> w = writes();
    bool cntl_seen = false;
    for (const Write& x : w)
        if (x.offset == DP_CNTL) {
            cntl_seen = true;
            EXPECT_EQ(x.value & 3, 0u);
        }
    EXPECT_TRUE(cntl_seen);
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(std::vector<Write>(w.end() - 3, w.end()),
              (std::vector<Write>{
                  {SRC_Y_X, 19u << 16 | 19}, {DST_Y_X, 29u << 16 | 29}, {DST_HEIGHT_WIDTH, 20u << 16 | 20}}));
    EXPECT_EQ(QRL_get_shadow_register(DP_CNTL), cntl);
    EXPECT_EQ(QRL_get_shadow_register(DP_MIX), mix);
    EXPECT_EQ(QRL_get_shadow_register(DP_DATATYPE), datatype);
    // Restored but not flushed: the next dirty flush sends all three.
    record();
    QRL_flush_control_shadow(0);
    EXPECT_EQ(reservations()[0].entries, 3u);
    w = writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], (Write{DP_CNTL, cntl}));
    EXPECT_EQ(w[1].offset, DP_DATATYPE);
    EXPECT_EQ(w[2], (Write{DP_MIX, mix}));
}

// The engine's copy matches a software copy for the source on each side of
// an overlapping destination, and for disjoint rectangles, at 8, 16 and 32
// bits per pixel.
class Engine2dBlit : public Engine2d {
  protected:
    static constexpr i32 W = 64, H = 48;
    static constexpr i16 DEPTHS[] = {8, 16, 32};
    u32 bytes() const { return u32(qrl_cfg.depth / 8); }
    u32 mask() const { return bytes() == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes())) - 1; }
    // A value for every place that differs from its neighbours' at any depth.
    u32 pattern(i32 x, i32 y) const { return (0xA5000000u ^ u32(y) * 0x00310031u ^ u32(x) * 7u) & mask(); }
    u32 pixel(u32 offset, u32 pitch, i32 x, i32 y) {
        u32 v = 0;
        std::memcpy(&v, board().vram() + offset + u32(y) * pitch + u32(x) * bytes(), bytes());
        return v;
    }
    void set_pixel(u32 offset, u32 pitch, i32 x, i32 y, u32 v) {
        std::memcpy(board().vram() + offset + u32(y) * pitch + u32(x) * bytes(), &v, bytes());
    }
    // Fills the frame with a pattern, blits, and compares with a copy made
    // from a snapshot of the frame.
    // Returns the number of pixels that differ.
    int blit_and_compare(i16 dx, i16 dy, i16 sx, i16 sy, u16 w, u16 h) {
        const u32 pitch = W * bytes();
        for (i32 y = 0; y < H; ++y)
            for (i32 x = 0; x < W; ++x) set_pixel(0, pitch, x, y, pattern(x, y));
        std::vector<u32> expected(W * H);
        for (i32 y = 0; y < H; ++y)
            for (i32 x = 0; x < W; ++x) expected[y * W + x] = pixel(0, pitch, x, y);
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) expected[(dy + y) * W + dx + x] = pixel(0, pitch, sx + x, sy + y);
        QRL_screen_blit(dx, dy, sx, sy, w, h);
        int wrong = 0;
        for (i32 y = 0; y < H; ++y)
            for (i32 x = 0; x < W; ++x) wrong += pixel(0, pitch, x, y) != expected[y * W + x];
        return wrong;
    }
    void run_all() {
        for (i16 depth : DEPTHS) {
            SCOPED_TRACE(testing::Message() << depth << " bpp");
            mode(W, H, depth);
            QRL_initengine();
            for (i16 ox : {-5, 0, 5})
                for (i16 oy : {-4, 0, 4})
                    EXPECT_EQ(blit_and_compare(static_cast<i16>(20 + ox), static_cast<i16>(20 + oy), 20, 20, 16, 12), 0)
                        << "offset " << ox << "," << oy;
            EXPECT_EQ(blit_and_compare(0, 0, 30, 30, 16, 12), 0);
            EXPECT_EQ(blit_and_compare(40, 30, 0, 0, 16, 12), 0);
        }
    }
};

TEST_F(Engine2dBlit, EveryOverlapDirectionCopiesLikeSoftware) { run_all(); }

// Each engine fault spoils an overlapping copy.
TEST_F(Engine2dBlit, EngineFaultsSpoilTheCopy) {
    for (const char* fault : {"blit_no_direction", "rop_wrong 0xCC", "engine_stuck_bit 0x1 1"}) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(detect_and_open(std::string("fault = ") + fault + "\n"), QRL_OPEN_OK);
        machine_ptr() = &sim::current();
        mode(W, H, 32);
        QRL_initengine();
        EXPECT_GT(blit_and_compare(25, 24, 20, 20, 16, 12), 0);
    }
}

// A copy from one surface to another of its own offset and pitch: the
// source is read by the source's registers, the destination written by its
// own, and nothing beside the rectangle changes.
TEST_F(Engine2dBlit, ABlitBetweenSurfacesOfDifferentPitchAndOffset) {
    constexpr u32 SRC_AT = 0x40000, DST_AT = 0x90000;
    constexpr i32 SRC_W = 96, DST_W = 160, ROWS = 24;
    constexpr i32 SX = 3, SY = 4, DX = 7, DY = 2, BW = 20, BH = 10;
    for (i16 depth : DEPTHS) {
        SCOPED_TRACE(testing::Message() << depth << " bpp");
        mode(DST_W, ROWS, depth);
        QRL_initengine();
        const u32 src_pitch = SRC_W * bytes(), dst_pitch = DST_W * bytes();
        for (i32 y = 0; y < ROWS; ++y)
            for (i32 x = 0; x < SRC_W; ++x) set_pixel(SRC_AT, src_pitch, x, y, pattern(x, y));
        std::memset(board().vram() + DST_AT, 0x5A, dst_pitch * ROWS);
        QRL_regw32(SRC_OFFSET, SRC_AT);
        QRL_regw32(SRC_PITCH, src_pitch);
        QRL_regw32(DST_OFFSET, DST_AT);
        QRL_regw32(DST_PITCH, dst_pitch);
        QRL_set_rop3(0xCC);
        QRL_set_src_source(2);
        QRL_flush_control_shadow(0);
        QRL_drawblit(SX, SY, DX, DY, BW, BH);
        int wrong = 0;
        for (i32 y = 0; y < ROWS; ++y)
            for (i32 x = 0; x < DST_W; ++x) {
                const bool inside = x >= DX && x < DX + BW && y >= DY && y < DY + BH;
                const u32 want = inside ? pattern(x - DX + SX, y - DY + SY) : 0x5A5A5A5Au & mask();
                wrong += pixel(DST_AT, dst_pitch, x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Every ROP3 code set through the library: with brush 0xF0, source 0xCC
// and destination 0xAA the result is the code itself, bit by bit.
TEST_F(Engine2dBlit, EveryRop3CodeGivesItsOwnTruthTable) {
    mode(64, 5, 8);
    QRL_initengine();
    const u32 pitch = 64;
    set_pixel(0, pitch, 0, 0, 0xCC);
    for (u32 rop = 0; rop < 256; ++rop) set_pixel(0, pitch, i32(rop % 64), i32(1 + rop / 64), 0xAA);
    QRL_set_brush_color(0xF0);
    QRL_set_src_source(2);
    for (u32 rop = 0; rop < 256; ++rop) {
        QRL_set_rop3(rop);
        QRL_flush_control_shadow(0);
        QRL_drawblit(0, 0, static_cast<u16>(rop % 64), static_cast<u16>(1 + rop / 64), 1, 1);
    }
    for (u32 rop = 0; rop < 256; ++rop)
        EXPECT_EQ(pixel(0, pitch, i32(rop % 64), i32(1 + rop / 64)), rop) << "ROP3 " << std::hex << rop;
}

TEST_F(Engine2d, SoftwareLinePlotsTheExpectedPixels) {
    mode(16, 16, 32);
    std::memset(board().vram(), 0, 16 * 16 * 4);
    QRL_draw_line_sw(0, 8, 4, 10, 0x00123456, &qrl_cfg);
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (pixel32(x, y) == 0x00123456) lit.emplace_back(x, y);
    EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{0, 8}, {1, 9}, {2, 9}, {3, 10}, {4, 10}}));
}

TEST_F(Engine2d, MonoExpansion) {
    std::vector<u32> out(64, 0xDEADBEEF);
    const u32 src[2] = {0x00000001, 0x80000000};
    mode(640, 480, 24);
    EXPECT_EQ(QRL_expand_mono(src, 2, 1, 0, &qrl_cfg, 0xFFFFFF, 0, out.data()), 48);
    EXPECT_EQ(out[48], 0xDEADBEEFu);  // 192 bytes written, no more
    mode(640, 480, 8);
    EXPECT_EQ(QRL_expand_mono(src, 1, 1, 1, &qrl_cfg, 0xAA, 0x11, out.data()), 8);
    EXPECT_EQ(out[0], 0x111111AAu);
    EXPECT_EQ(out[1], 0x11111111u);
}

TEST_F(Engine2d, AuxScissor2WritesBottomRightThenTopLeftWhereBuilt) {
    mode(640, 480, 16);
    record();
    QRL_set_aux_scissor2(0, 0, 640, 480);
    EXPECT_EQ(writes(), (std::vector<Write>{{RE_SCISSOR_BR_2, 0x01DF027Fu}, {RE_SCISSOR_TL_2, 0}}));
    for (int cap : {is_pardo, is_kessik_lum}) {
        ScopedOverride<u16> c(qrl_cfg.caps[cap], 1);
        record();
        QRL_set_aux_scissor2(0, 0, 640, 480);
        EXPECT_TRUE(writes().empty()) << cap;
    }
}

TEST_F(Engine2d, ForceCrtcAt640x480x16) {
    mode(640, 480, 16, 640);
    record();
    QRL_force_crtc(&qrl_cfg);
    using namespace qrl_reg;
    EXPECT_EQ(writes(), (std::vector<Write>{{CRTC_GEN_CNTL, 0x03000400u},
                                            {CRTC_H_SYNC_STRT_WID, 0x00010300u},
                                            {CRTC_H_TOTAL_DISP, 0x004F0070u},
                                            {CRTC_V_SYNC_STRT_WID, 0x000101F0u},
                                            {CRTC_V_TOTAL_DISP, 0x01DF0200u},
                                            {CRTC_PITCH, 80u}}));
}

// Two dwords per line, one visible: 1, 2, 3, 4.
TEST_F(Engine2d, ChecksumWorkedExample) {
    mode(1, 2, 32, 2);
    const u32 data[4] = {1, 2, 3, 4};
    std::memcpy(board().vram(), data, sizeof data);
    const CHKSUM_AREA area{2, 2, &qrl_cfg};
    EXPECT_EQ(QRL_compute_checksum(&area, 1), 0x60C660CEu);
    EXPECT_EQ(cl.var.checksums.main, 0x60C660CEu);
    EXPECT_EQ(QRL_compute_checksum(&area, 0), 0x0000000Au);
    if (qrl_cfg.dualcrtc == nullptr) {
        // Without the second CRTC kinds 2 and 3 are kinds 0 and 1.
        cl.var.checksums.main = 0;
        EXPECT_EQ(QRL_compute_checksum(&area, 3), 0x60C660CEu);
        EXPECT_EQ(cl.var.checksums.main, 0x60C660CEu);
        EXPECT_EQ(QRL_compute_checksum(&area, 2), 0x0000000Au);
    }
}

TEST_F(Engine2d, ChecksumMaskPerDepth) {
    struct Case {
        i16 depth, xres;
        u32 mask;
    };
    ScopedOverride<i16> on(cl.chksummask, 1);
    ScopedOverride<u32> mask(cl.var.chksum_mask, 0xF8);
    for (const Case& c : {Case{32, 1, 0xFFF8F8F8u}, Case{24, 4, 0xF8F8F8F8u}, Case{16, 2, 0xF8F8F8F8u},
                          Case{8, 4, 0xF8F8F8F8u}, Case{4, 8, 0xFFFFFFF8u}}) {
        SCOPED_TRACE(c.depth);
        mode(c.xres, 1, c.depth);
        std::memset(board().vram(), 0, 64);
        std::memset(board().vram(), 0xFF, 4);
        const CHKSUM_AREA area{c.xres, 1, &qrl_cfg};
        EXPECT_EQ(QRL_compute_checksum(&area, 0), c.mask);
    }
}

}  // namespace

namespace {
// Host data through the engine: a 16 x 16 one-bit glyph expanded at 16 bpp,
// opaque or transparent, with the bits of each byte in either order.
class Engine2dHostData : public Engine2d {
  protected:
    u16 pixel16(i32 x, i32 y) {
        u16 v;
        std::memcpy(&v, board().vram() + (u32(y) * u32(qrl_cfg.pitch) + u32(x)) * 2, 2);
        return v;
    }
};

TEST_F(Engine2dHostData, GlyphExpandsAsItsBitsSay) {
    // Rows of the glyph, the leftmost pixel in bit 15.
    constexpr u16 ROWS[16] = {0xFFE0, 0xFFF8, 0xFFFC, 0xE01C, 0xE01C, 0xE01C, 0xE01C, 0xFFFC,
                              0xFFF8, 0xFFE0, 0xE0E0, 0xE070, 0xE038, 0xE01C, 0xE00E, 0xE007};
    u8 bytes[32];
    for (int i = 0; i < 32; ++i) bytes[i] = static_cast<u8>(i % 2 == 0 ? ROWS[i / 2] >> 8 : ROWS[i / 2]);
    u8 reversed[32];
    QRL_translate_bytes(bytes, 32, reversed);
    struct Case {
        u32 type, lsb_first;
    };
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " byte order " << c.lsb_first);
        mode(64, 32, 16);
        std::memset(board().vram(), 0x5A, 64 * 32 * 2);
        QRL_initengine();
        QRL_set_src_datatype(c.type);
        QRL_set_datatype_bit30(c.lsb_first);
        QRL_set_src_source(4);
        QRL_set_rop3(0xCC);
        QRL_set_src_fg_color(0xF800);
        QRL_set_src_bg_color(0x001F);
        QRL_flush_control_shadow(0);
        QRL_regw32(DST_X_Y, 8u << 16 | 4);
        QRL_regw32(DST_HEIGHT_WIDTH, 16u << 16 | 16);
        u32 data[8];
        std::memcpy(data, c.lsb_first ? reversed : bytes, 32);
        for (int i = 0; i < 7; ++i) QRL_regw32(HOST_DATA0, data[i]);
        QRL_regw32(HOST_DATA_LAST, data[7]);
        int wrong = 0;
        for (i32 y = 0; y < 32; ++y)
            for (i32 x = 0; x < 64; ++x) {
                u16 want = 0x5A5A;
                if (x >= 8 && x < 24 && y >= 4 && y < 20) {
                    const bool set = ROWS[y - 4] >> (15 - (x - 8)) & 1;
                    if (set) want = 0xF800;
                    else if (c.type == 0) want = 0x001F;
                }
                wrong += pixel16(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Engine lines leave out their end point, so a closed polyline draws each
// vertex once; with an XOR ROP a doubled vertex would vanish.
TEST_F(Engine2d, EngineLinesLeaveOutTheEndPoint) {
    mode(32, 32, 32);
    std::memset(board().vram(), 0, 32 * 32 * 4);
    QRL_initengine();
    QRL_set_rop3(0x5A);  // brush XOR destination
    QRL_flush_control_shadow(0);
    QRL_set_brush_color(0x00FFFFFF);
    QRL_set_src_fg_color(0x00FFFFFF);
    QRL_draw_line(2, 2, 12, 2, 0);
    QRL_set_line_end(12, 9);
    QRL_set_line_end(2, 2);
    int lit = 0;
    for (i32 y = 0; y < 32; ++y)
        for (i32 x = 0; x < 32; ++x) lit += pixel32(x, y) != 0;
    for (auto [x, y] : {std::pair{2, 2}, std::pair{12, 2}, std::pair{12, 9}, std::pair{7, 2}, std::pair{12, 5}})
        EXPECT_EQ(pixel32(x, y), 0x00FFFFFFu) << x << "," << y;
    // Ten along the top, seven down the side, ten back along the diagonal.
    EXPECT_EQ(lit, 27);
}
}  // namespace
