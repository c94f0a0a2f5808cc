// The 3D tests' utilities: the common 3D start and the IDCT engine state as
// the access log shows them, the default TCL state and its flush, bypass
// and z-bias, the viewport and depth range, the emit-path choice, the Z
// buffer, the colour rules, the scenes' vertices and the scenes' argument
// checks.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "inc/primlib_3d.h"
#include "primlib/engine2d/engine2d.h"
#include "primlib/plb_3d.h"
#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/fifo.h"
#include "qrl/regmap.h"
#include "quibran/tests3d/immediate.h"
#include "quibran/tests3d/matrixlib.h"
#include "quibran/tests3d/utils.h"
#include "shell/fonts.h"
#include "shell/runner.h"
#include "shell/shell.h"
#include "tests/quibran/tests3d_fixture.h"

using namespace qrl_3d;

namespace {

// Registers hold floats as raw bits, so expected values are compared exactly in that form: 0.5f is
// 0x3F000000.
u32 bits_of(float f) { return std::bit_cast<u32>(f); }

class Utils3d : public Tests3dTest {
  protected:
    void TearDown() override {
        // Done here and not only in the tests, so that a test ended early by an ASSERT does not
        // leave tracing on for the next one.
        unsetenv("TRACE_ENABLE");
        Tests3dTest::TearDown();
    }
    // The writes to the registers of a list, in order.
    std::vector<Write> writes_to(const std::vector<u32>& regs) const {
        std::vector<Write> w;
        // The log is walked once from its start, so writes to different registers keep their order
        // relative to each other, whatever the order of `regs`.
        for (const Write& x : writes())
            if (std::find(regs.begin(), regs.end(), x.offset) != regs.end()) w.push_back(x);
        return w;
    }
    // The vertex data of the draws by register writes: (x, y) pairs.
    std::vector<std::vector<float>> drawn_primitives() const {
        std::vector<std::vector<float>> p;
        for (const Write& x : writes()) {
            // A write to SE_VF_CNTL opens a new primitive, and the port data that follow belong to
            // it. Data before the first such write are dropped. Only draws through registers show
            // up here, so tests that use this choose IMM_EMIT_REGISTERS.
            if (x.offset == SE_VF_CNTL) p.emplace_back();
            if (x.offset == SE_PORT_DATA0 && !p.empty()) p.back().push_back(std::bit_cast<float>(x.value));
        }
        return p;
    }
};

TEST_F(Utils3d, CommonStartClearsTheTextureUnitsThenSetsTheCommonState) {
    record();
    init_primlib_3d();
    const std::vector<Write> w = writes();
    const std::vector<u32> cleared = {PP_TXFILTER_0, PP_TXFILTER_1, PP_TXFILTER_2, PP_TEX_SIZE_0,
                                      PP_TEX_SIZE_1, PP_TEX_SIZE_2, PP_TXPITCH_0,  PP_TXPITCH_1,
                                      PP_TXPITCH_2,  PP_TXFORMAT_0, PP_TXFORMAT_1, PP_TXFORMAT_2};
    ASSERT_GE(w.size(), cleared.size());
    // The clears must be the very first writes, in this order and with nothing between them.
    for (size_t i = 0; i < cleared.size(); ++i) EXPECT_EQ(w[i], (Write{cleared[i], 0})) << i;
    // The eleven settings after the library's defaults.
    std::vector<Write> tail = writes_to({SE_CNTL, PP_CNTL, RB3D_CNTL});
    ASSERT_GE(tail.size(), 11u);
    // Only the last eleven writes to these three registers count, since the library's defaults
    // write them as well. The size check above keeps the iterator arithmetic in range.
    tail.erase(tail.begin(), tail.end() - 11);
    const u32 order[11] = {SE_CNTL, SE_CNTL, SE_CNTL, SE_CNTL, SE_CNTL, SE_CNTL,
                           PP_CNTL, PP_CNTL, SE_CNTL, RB3D_CNTL, SE_CNTL};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(tail[i].offset, order[i]) << i;
    // Front face 1, both face modes 3, flat vertex 0, shades 2.
    EXPECT_EQ(reg(SE_CNTL) & 0xFFDF, 0xAA1Fu);
    EXPECT_EQ(reg(PP_CNTL) & (3u << 21), 0u);
    EXPECT_EQ(reg(RB3D_CNTL) & 1, 0u);
    EXPECT_TRUE(plb.getInitialized());
}

TEST_F(Utils3d, IdctEngineStateIsWrittenInOrderPastTheShadow) {
    record();
    // The pitch of 640 reaches the colour pitch register unchanged and the three texture pitch
    // registers as 608, which is 32 less.
    setup_idct_3d_engine(640);
    const std::vector<Write> expected = {
        {SE_CNTL, 0x1E},
        {qrl_reg::RE_PERF_CNTL, 0x10},
        {RE_WIDTH_HEIGHT, 0x07FF07FF},
        {RB3D_BLENDCNTL, 0x02020000},
        {RB3D_PLANEMASK, 0xFFFFFFFF},
        {qrl_idct::RB3D_COLOROFFSET, 0},
        {qrl_idct::RB3D_COLORPITCH, 640},
        {RB3D_CNTL, 0x2001},
        {PP_CNTL, 0x80000000},
        {PP_TEX_SIZE_0, 0x07F007F0},
        {PP_TEX_SIZE_1, 0x07F007F0},
        {PP_TEX_SIZE_2, 0x07F007F0},
        {PP_TEX_SIZE_3, 0x07F007F0},
        {PP_TEX_SIZE_4, 0x07F007F0},
        {PP_TEX_SIZE_5, 0x07F007F0},
        {PP_TXFILTER_0, 3},
        {PP_TXFORMAT_0, 0x88},
        {PP_TXFORMAT_X_0, 0},
        {PP_TXPITCH_0, 608},
        {PP_TXFILTER_1, 3},
        {PP_TXFORMAT_1, 0x01000088},
        {PP_TXFORMAT_X_1, 0},
        {PP_TXPITCH_1, 608},
        {PP_TXFILTER_2, 3},
        {PP_TXFORMAT_2, 0x88},
        {PP_TXFORMAT_X_2, 0},
        {PP_TXPITCH_2, 608},
        {qrl_idct::PP_SRC_OFFSET_0, 0},
        {SE_MC_BUF_BASE, 0},
        {qrl_idct::SE_MC_SRC1_CNTL, 0x10000000},
    };
    // The idle waits between them flush the destination cache.
    std::vector<Write> w;
    for (const Write& x : writes())
        if (x.offset != qrl_reg::RB3D_DSTCACHE_CTLSTAT) w.push_back(x);
    ASSERT_GE(w.size(), expected.size());
    // Only the end of the log is compared, so writes ahead of this sequence are allowed but none
    // may follow it.
    EXPECT_EQ(std::vector<Write>(w.end() - static_cast<long>(expected.size()), w.end()), expected);
    // The shadow words differ from what the registers were just given. Code that later builds a
    // value from the shadow therefore does not see the IDCT settings.
    EXPECT_NE(reg3d_shadow(SE_CNTL).word, 0x1Eu);
    EXPECT_NE(reg3d_shadow(PP_TXPITCH_0).word, 608u);
    EXPECT_NE(reg3d_shadow(RB3D_CNTL).word, 0x2001u);
}

TEST_F(Utils3d, DefaultTclStateIsShadowedAndFlushedOnce) {
    record();
    // With 0 the defaults go to the shadow only and are marked as changed; a later flush has to
    // carry them to the board.
    tcl_default_state(0);
    EXPECT_TRUE(writes().empty()) << "without flush nothing is written";
    // Each byte selects one matrix, lowest byte first: 4, 5, 6, 7.
    EXPECT_EQ(reg3d_shadow(SE_TCL_MATRIX_SEL_1).word, 0x07060504u);
    EXPECT_EQ(reg3d_shadow(SE_VAP_CNTL).changed, 1);
    tcl_default_state(1);
    const std::vector<Write> w = writes();
    const u32 order[] = {SE_TCL_OUTPUT_VTX_COMP_SEL, SE_TCL_MATRIX_SEL_0,       SE_TCL_MATRIX_SEL_1,
                         SE_TCL_MATRIX_SEL_2,        SE_TCL_MATRIX_SEL_3,       SE_TCL_MATRIX_SEL_4,
                         SE_TCL_UCP_VTX_BLEND_CNTL,  SE_TCL_TEX_PROC_CNTL_0,    SE_TCL_TEX_PROC_CNTL_1,
                         SE_TCL_LIGHT_MODEL_CNTL_0,  SE_TCL_LIGHT_MODEL_CNTL_1, SE_TCL_PER_LIGHT_CNTL_0,
                         SE_TCL_PER_LIGHT_CNTL_1,    SE_TCL_PER_LIGHT_CNTL_2,   SE_TCL_PER_LIGHT_CNTL_3};
    // The size must match exactly, which also rules out a register written twice.
    ASSERT_EQ(w.size(), std::size(order));
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].offset, order[i]) << i;
    EXPECT_EQ(reg(SE_TCL_MATRIX_SEL_0), 0x03020100u);
    // The byte count started in SEL_0 runs on: four registers of four bytes take 0 to 15, so the
    // low half here holds 16 and 17 (0x10 and 0x11).
    EXPECT_EQ(reg(SE_TCL_MATRIX_SEL_4) & 0xFFFF, 0x1110u);
    EXPECT_EQ(reg(SE_TCL_UCP_VTX_BLEND_CNTL) & 0x7FFFFFFF, 1u << 28);
    // The flush clears the mark, and that is what makes the second flush below write nothing.
    EXPECT_EQ(reg3d_shadow(SE_TCL_MATRIX_SEL_0).changed, 0);
    // Starts the log afresh, so the writes of the first flush do not count.
    record();
    flush_tcl_state();
    EXPECT_TRUE(writes().empty()) << "what is clean is not written again";
}

TEST_F(Utils3d, BypassAndZBiasKeepTheOtherBits) {
    // Bits 0 and 2 are set beforehand to show that they survive. Bypass is bit 8, so 0x5 becomes
    // 0x105 in both the register and the shadow.
    set_reg(SE_VAP_CNTL_STATUS, 0x00000005);
    set_tcl_bypass(1);
    EXPECT_EQ(reg(SE_VAP_CNTL_STATUS), 0x00000105u);
    EXPECT_EQ(reg3d_shadow(SE_VAP_CNTL_STATUS).word, 0x00000105u);
    // The argument must fit in one bit: 2 >> 1 is 1, not 0, so the check fires.
    EXPECT_MODULE_ASSERTION(set_tcl_bypass(2), "(((bypass)) >> ((1))) == 0", "utils");

    struct Case {
        u8 kind;
        u32 bit;
    };
    // Kinds 0, 1 and 2 each set one bit, from bit 18 downwards, and kind 3 sets none.
    for (const Case& c : {Case{0, 1u << 18}, Case{1, 1u << 17}, Case{2, 1u << 16}, Case{3, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The bits to keep are taken from the shadow, so it is seeded here. Seeding it anew for
        // each case also removes the bias bit that the case before left behind.
        reg3d_shadow(SE_CNTL).word = 0x1;
        record();
        enable_zbias(c.kind);
        EXPECT_EQ(writes(), (std::vector<Write>{{SE_CNTL, 0x1 | c.bit}}));
    }
    set_zbias(0.25f, 0.5f);
    EXPECT_EQ(reg(SE_ZBIAS_FACTOR), bits_of(0.25f));
    EXPECT_EQ(reg3d_shadow(SE_ZBIAS_CONSTANT).word, bits_of(0.5f));
}

TEST_F(Utils3d, ViewportCountsFromTheBottomAndDepthRangeIsClamped) {
    // The y offset is counted from the bottom of this height, so it must be set before
    // set_viewport is called.
    QRL_cfgptr->yres = 480;
    struct Case {
        float x, y, w, h;
        float xscale, xoffset, yscale, yoffset;
    };
    // The scales are half the size and the offsets are the centre. In the second case x gives 10 +
    // 50 = 60, and y, flipped, gives 480 - 20 - 25 = 435 with a scale of -25.
    for (const Case& c : {Case{0, 0, 640, 480, 320, 320, -240, 240}, Case{10, 20, 100, 50, 50, 60, -25, 435}}) {
        SCOPED_TRACE(c.yoffset);
        set_viewport(c.x, c.y, c.w, c.h);
        EXPECT_EQ(reg(SE_VPORT_XSCALE), bits_of(c.xscale));
        EXPECT_EQ(reg(SE_VPORT_XOFFSET), bits_of(c.xoffset));
        EXPECT_EQ(reg(SE_VPORT_YSCALE), bits_of(c.yscale));
        EXPECT_EQ(reg(SE_VPORT_YOFFSET), bits_of(c.yoffset));
        EXPECT_EQ(reg3d_shadow(SE_VPORT_YOFFSET).word, bits_of(c.yoffset));
    }
    // The ends are clamped to 0 and 1 first, which makes both results 0.5; unclamped, the offset
    // would come to 1.5.
    set_depth_range(-1, 2);
    EXPECT_EQ(reg(SE_VPORT_ZSCALE), bits_of(0.5f));
    EXPECT_EQ(reg(SE_VPORT_ZOFFSET), bits_of(0.5f));
    set_depth_range(0.25f, 0.75f);  // the scale takes the sum, the offset the difference
    EXPECT_EQ(reg(SE_VPORT_ZSCALE), bits_of(0.5f));
    EXPECT_EQ(reg(SE_VPORT_ZOFFSET), bits_of(0.25f));
}

TEST_F(Utils3d, ViewSetUpsConfigureTheLayerAndTheProjection) {
    QRL_cfgptr->yres = 480;
    // The two formats go to different places: `in` becomes the layer's vertex format, while the
    // second word of `out`, 5, ends up in the TCL output format register.
    const ImmFormatPair in{0x1, 0}, out{0x3, 0x5};
    setup_3d_view(640, 480, &in, &out, IMM_XFORM_TCL, IMM_EMIT_REGISTERS);
    EXPECT_EQ(imm_get_transform_mode(), IMM_XFORM_TCL);
    EXPECT_EQ(imm_get_emit_path(), IMM_EMIT_REGISTERS);
    EXPECT_EQ(imm_get_vertex_format()->fmt0, 1u);
    EXPECT_EQ(reg(SE_TCL_OUTPUT_VTX_FMT_1), 5u);
    EXPECT_EQ(get_matrix_mode(), 1);
    // Row 2, column 2 of a perspective matrix is -(far + near) / (far - near), which near 5 and
    // far 1000 satisfy, for example. The set-up leaves matrix mode 1 selected with this matrix on
    // top.
    EXPECT_FLOAT_EQ(matrix_stack(1).top()[4 * 2 + 2], -1005.0f / 995.0f);
    // The return value is the aspect ratio of the view. The low six bits of SE_VTE_CNTL switch the
    // viewport transform: this call leaves them clear and setup_3d_viewport sets them all.
    EXPECT_FLOAT_EQ(setup_3d_tcl_view(640, 480, &in, IMM_XFORM_NONE, IMM_EMIT_REGISTERS, 1, nullptr), 640.0f / 480);
    EXPECT_EQ(reg(SE_VTE_CNTL) & 0x3F, 0u) << "no viewport transform";
    EXPECT_FLOAT_EQ(setup_3d_viewport(640, 480, 0), 640.0f / 480);
    EXPECT_EQ(reg(SE_VTE_CNTL) & 0x3F, 0x3Fu);
}

TEST_F(Utils3d, EmitPathColourFormatAndCycleColourRules) {
    struct Path {
        i16 pm4;
        i32 mode;
        i16 vtxbufloc;
        i16 result;
        u8 path;
    };
    // The rows show an order of preference. With pm4 set, modes 6 and 9 give path 1, even when
    // vtxbufloc is set. Otherwise a set vtxbufloc gives path 2, as for mode 9 without pm4. With
    // neither, the result is 9 and the path stays 0.
    for (const Path& c : {Path{1, 6, 0, 1, 1}, Path{1, 9, 1, 1, 1}, Path{1, 5, 1, 1, 2}, Path{0, 9, 1, 1, 2},
                          Path{1, 5, 0, 9, 0}, Path{0, 9, 0, 9, 0}}) {
        SCOPED_TRACE(std::to_string(c.pm4) + " " + std::to_string(c.mode) + " " + std::to_string(c.vtxbufloc));
        u8 path = 0;
        EXPECT_EQ(choose_emit_path(c.pm4, c.mode, c.vtxbufloc, &path), c.result);
        EXPECT_EQ(path, c.path);
    }
    // Depths 15 and 16 share code 5, so a code cannot be turned back into a depth. A depth of 4 is
    // none of the five before it and gives 0x3D.
    const std::pair<u32, u8> formats[] = {{8, 2}, {15, 5}, {16, 5}, {24, 7}, {32, 8}, {4, 0x3D}};
    for (const auto& [bpp, code] : formats) EXPECT_EQ(color_format_for_bpp(bpp), code) << bpp;
    const Rgb grey = cycle_color(8), blue = cycle_color(9), white = cycle_color(7);
    EXPECT_EQ(grey.r, 0.3f);
    EXPECT_EQ(blue.b, 1.0f);
    EXPECT_EQ(blue.r + blue.g, 0.0f);
    EXPECT_EQ(white.r + white.g + white.b, 3.0f);
    // The assertion's text is the bare "0" of a branch that must not be reached, so a negative
    // index ends the program and does not wrap round.
    EXPECT_MODULE_ASSERTION(cycle_color(-1), "0", "utils");
}

TEST_F(Utils3d, ZBufferLiesBehindTheColourBufferAndIsFilled) {
    u32* fb = plat_lin_as<u32>(QRL_cfgptr->fb_pointer);
    constexpr u32 size = 1024 * 768 * 4;
    // Marks the last dword of the colour buffer and the first one past the Z buffer. In dwords the
    // Z buffer runs from size / 4 up to, but not including, 2 * size / 4, which is 786432 to
    // 1572863.
    fb[size / 4 - 1] = 0x12345678;
    fb[2 * size / 4] = 0x12345678;
    setenv("TRACE_ENABLE", "1", 1);
    testing::internal::CaptureStdout();
    setup_z_buffer(1024, 768, 32);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Z buffer size = 786432 dwords\n");
    EXPECT_EQ(z_buffer_record().dwords, 786432u);
    EXPECT_EQ(fb[size / 4 - 1], 0x12345678u) << "the colour buffer is left alone";
    EXPECT_EQ(fb[2 * size / 4], 0x12345678u) << "nothing past the Z buffer";
    // A step of 4099 samples the buffer in 192 reads instead of 786432. The last sample falls
    // short of the end, so the final dword has its own check below.
    for (u32 i = size / 4; i < 2 * size / 4; i += 4099) ASSERT_EQ(fb[i], 0xFFFFFFFFu) << i;
    EXPECT_EQ(fb[2 * size / 4 - 1], 0xFFFFFFFFu);
    EXPECT_EQ(reg(RB3D_DEPTHOFFSET), QRL_fb_rgn_start() + size);
    EXPECT_EQ(reg(RB3D_ZSTENCILCNTL) & 0x70, 2u << 4) << "z function";
    // Spoils one dword so that the refill can be seen. clear_z_buffer takes no size or address, so
    // setup_z_buffer has to come first.
    fb[size / 4 + 5] = 0;
    unsetenv("TRACE_ENABLE");
    clear_z_buffer();
    EXPECT_EQ(fb[size / 4 + 5], 0xFFFFFFFFu);
}

TEST_F(Utils3d, GridLinesStepByTheColumnWidth) {
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    imm_set_transform_mode(IMM_XFORM_NONE);
    // All six viewport bits are on, along with bit 8. The value written for the drawing must be
    // 0x100, which shows that only those six are turned off.
    reg3d_shadow(SE_VTE_CNTL).word = 0x13F;
    record();
    draw_grid(0, 0, 640, 480, 4, 3);
    const std::vector<std::vector<float>> p = drawn_primitives();
    ASSERT_EQ(p.size(), 2u);
    // A column is 640 / 4 = 160 wide, so the verticals stand at x = 0, 160, 320 and 480, two
    // points each. The closing edges at x = 640 and y = 480 are not drawn, so four columns give
    // four lines and three rows give three.
    EXPECT_EQ(p[0], (std::vector<float>{0, 0, 0, 480, 160, 0, 160, 480, 320, 0, 320, 480, 480, 0, 480, 480}));
    EXPECT_EQ(p[1], (std::vector<float>{0, 0, 640, 0, 0, 160, 640, 160, 0, 320, 640, 320}));
    // The viewport transform is off while the grid is drawn, then back.
    const std::vector<Write> vte = writes_to({SE_VTE_CNTL});
    EXPECT_EQ(vte, (std::vector<Write>{{SE_VTE_CNTL, 0x100}, {SE_VTE_CNTL, 0x13F}}));
}

TEST_F(Utils3d, PointRingStartsRotatedByOneStep) {
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    // The software transform puts the rotated coordinates into the log, where the checks below can
    // read them.
    imm_set_transform_mode(IMM_XFORM_SOFTWARE);
    matrix_mode(0);
    record();
    draw_point_ring(0, 0, 20, 100);
    const std::vector<std::vector<float>> p = drawn_primitives();
    ASSERT_EQ(p.size(), 101u) << "the centre and 100 points";
    EXPECT_EQ(p[0], (std::vector<float>{0, 0}));
    // One step is 360 / 100 = 3.6 degrees, here in radians. Turning the point (0, 20) by it gives
    // (-20 sin a, 20 cos a), so the first point is already one step round from the top.
    const float a = 3.6f * 0.0174532925f;
    EXPECT_NEAR(p[1][0], -20 * std::sin(a), 1e-4);
    EXPECT_NEAR(p[1][1], 20 * std::cos(a), 1e-4);
    // Each push must have its pop, or repeated rings would fill the matrix stack.
    EXPECT_EQ(matrix_stack(0).depth(), 0) << "balanced";
}

TEST_F(Utils3d, SphereCapsAreFansAndOnlyTheFirstNorthFanHasThePole) {
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    imm_set_transform_mode(IMM_XFORM_NONE);
    const ImmFormatPair f{0x1, 0};
    imm_set_vertex_format(&f);
    record();
    DrawColorfulSphere(2, 4, 4);
    const std::vector<std::vector<float>> p = drawn_primitives();
    // Two north fans, two bands of two strips, one south fan.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(std::vector<float>(p[0].begin(), p[0].begin() + 3), (std::vector<float>{0, 0, 2}));
    // The pole opens the first fan only; the second north fan starts from a vertex at another
    // height.
    EXPECT_NE(p[1][2], 2.0f);
    EXPECT_EQ(std::vector<float>(p[6].begin(), p[6].begin() + 3), (std::vector<float>{0, 0, -2}));
    // Each vertex is three floats here, so this fan holds 12 and the south fan holds 18.
    EXPECT_EQ(p[0].size(), 3u * (1 + 3)) << "the pole and j = 0, 1, 2";
    EXPECT_EQ(p[6].size(), 3u * (1 + 5)) << "the pole and j = 4 down to 0";
    EXPECT_EQ(imm_get_vertex_capacity(), 128);
}

TEST_F(Utils3d, BasicPrimitivesSceneTracesItsStepsAndBalancesTheStacks) {
    // The packet path needs a running command processor. The board is opened again before the
    // layer is configured, so that the settings below apply to the new one.
    reopen_with_ring();
    imm_set_emit_path(IMM_EMIT_PACKETS);
    imm_set_transform_mode(IMM_XFORM_SOFTWARE);
    const ImmFormatPair f{0x1 | 1 << 11, 0};
    imm_set_vertex_format(&f);
    // The engine's count only runs on, so the scene is measured as a difference.
    const u64 before = setup_engine().assembled;
    setenv("TRACE_ENABLE", "1", 1);
    testing::internal::CaptureStdout();
    draw_basic_primitives();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Rendering basic primitives\ntranslating\nEntering DrawColorfulSphere\nExiting DrawColorfulSphere\n"
              "flushing\ndraw lines\npush matrix\nRotating\ndraw line axis\npop matrix\nflushing\n");
    // Packets are consumed after the calls return, so the count is complete only once the engine
    // is idle. The sum expected below is 380.
    FIFO_waitforidle();
    // Sphere 3 + 2 x 18, axes 2 x 3, three rings of 1 + 100, z-bias ring 8 x 4.
    EXPECT_EQ(setup_engine().assembled - before, 39u + 6u + 303u + 32u);
    EXPECT_EQ(matrix_stack(0).depth(), 0);
}

// The checksum step: the screen against the mode's reference, a difference
// failing the mode whatever the sub-test's number, and the sub-test prompt.
TEST_F(Utils3d, ChecksumStepReportsADifferenceAndPrompts) {
    qrl_cfg.xres = 640, qrl_cfg.yres = 480, qrl_cfg.depth = 8, qrl_cfg.pitch = 640;
    SHELL_CL cl{};
    shell_set_defaults(&cl);
    MODE_RESULT mode_result{};
    QRL_UDWORD refs[SHELL_NSLOTS] = {};
    TEST t{};
    t.cfg = &qrl_cfg;
    t.font = font_8x14();
    t.description = "Fog table test                 ";
    t.errid = "0GC011";
    t.checksums = refs;
    t.slot = 3;
    t.cl = &cl;
    t.var = &cl.var;
    t.result = &mode_result;
    const CHKSUM_AREA area{qrl_cfg.pitch, qrl_cfg.yres, &qrl_cfg};
    for (i32 subtest : {1, 2}) {
        SCOPED_TRACE(subtest);
        // The reference is taken from the screen as it stands, so the first call must find a match
        // without any known picture.
        refs[3] = QRL_checksum_crc(&area);
        // The prompt and the current sub-test start at values other than 0, so the zeros checked
        // below must have been written by the call.
        i16 status = 1, result = 1, prompt = 7;
        cl.var.subtest_current = 5;
        EXPECT_EQ(check_subtest_checksum(subtest, &status, &result, &prompt, &t), 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(prompt, 0);
        EXPECT_EQ(cl.var.subtest_current, 0);
        // One flipped bit in the reference is enough for a mismatch. The call still returns 0, so
        // a caller has to look at the status and the result to learn of the failure.
        refs[3] ^= 0x100;
        EXPECT_EQ(check_subtest_checksum(subtest, &status, &result, &prompt, &t), 0);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(t.subtest_state, 2);
        EXPECT_STREQ(mode_result.error_line, "    Error ID 0GC011");
        // Cleared so that the second sub-test cannot pass on the error line left by the first.
        mode_result = MODE_RESULT{};
    }
}

TEST_F(Utils3d, ScenesRefuseCountsThatWouldDivideByZero) {
    // The lambdas capture nothing, which lets them convert to the plain function pointer in
    // AssertionCase. The last width fails because 641 % 4 is 1.
    const AssertionCase cases[] = {
        {"ring of no points", [] { draw_point_ring(0, 0, 10, 0); }, "count > 0"},
        {"z-bias ring of none", [] { draw_zbias_ring(0, 21, 5); }, "count > 0"},
        {"grid without columns", [] { draw_grid(0, 0, 640, 480, 0, 3); }, "num_x_squares > 0 && num_y_squares > 0"},
        {"grid without rows", [] { draw_grid(0, 0, 640, 480, 4, 0); }, "num_x_squares > 0 && num_y_squares > 0"},
        {"grid that does not divide", [] { draw_grid(0, 0, 641, 480, 4, 3); },
         "((QRL_UDWORD)width % (QRL_UDWORD)num_x_squares) == 0"},
    };
    // The emit path is set through `arrange` because each row starts from a reset, which would
    // undo a setting made once before the loop.
    expect_assertions(cases, "utils", [] { imm_set_emit_path(IMM_EMIT_REGISTERS); });
}

}  // namespace
