// The colour and depth sides of the render back end as the simulated PC
// sees them: the registers each setter writes, in order, with what the
// shadow keeps; the blend-factor and depth-format checks that stop the
// program; and which setters work before the library is initialised.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;
using namespace qrl_idct;
using namespace qrl_reg;

// An empty subclass that gives these tests a suite name of their own. Here writes_of() leaves the
// shadows as they are, so a test may seed them or call setters before it.
class RenderBackEnd3d : public Setter3dTest {};

// Each expected word holds the named field alone, although several rows share a register: blend
// enable expects 0x1 in RB3D_CNTL and bit 6 later expects 0x40, not 0x41. So no row may see what
// an earlier row left in a shadow.
TEST_F(RenderBackEnd3d, FieldSettersWriteTheirFieldsFromTheShadow) {
    // Values wider than their field are cut: set_z_func(9) puts 9 & 7 = 1 at bit 4. The arguments
    // of set_rb3d_cntl_b2 are switches, on for values such as 2 and 0x80 although their lowest bit
    // is clear. The stencil operations do not go in argument order: 1, 2, 3, 4 land at bits 12,
    // 20, 24 and 16, which makes 0x03241000.
    expect_one_write_each({
        {"blend colour", [](Primlib_3d& p) { p.set_blend_color(0x80FF4020); }, RB3D_BLENDCOLOR, 0x80FF4020},
        {"blend enable", [](Primlib_3d& p) { p.set_blend_enable(true); }, RB3D_CNTL, 0x1},
        {"colour pitch bit 17", [](Primlib_3d& p) { p.set_colorpitch_b17(true); }, RB3D_COLORPITCH, 1u << 17},
        {"colour pitch bit 16", [](Primlib_3d& p) { p.set_colorpitch_b16(true); }, RB3D_COLORPITCH, 1u << 16},
        {"colour pitch bits 18-19 cut", [](Primlib_3d& p) { p.set_colorpitch_b18(7); }, RB3D_COLORPITCH, 3u << 18},
        {"RB3D_CNTL bit 6", [](Primlib_3d& p) { p.set_rb3d_cntl_b6(true); }, RB3D_CNTL, 1u << 6},
        {"raster operation cut", [](Primlib_3d& p) { p.set_rop(0x1F); }, RB3D_ROPCNTL, 0xF00},
        {"RB3D_CNTL bits 2-5", [](Primlib_3d& p) { p.set_rb3d_cntl_b2(1, 0, 7, 0); }, RB3D_CNTL, 0x14},
        {"RB3D_CNTL bits 3 and 5", [](Primlib_3d& p) { p.set_rb3d_cntl_b2(0, 2, 0, 0x80); }, RB3D_CNTL, 0x28},
        {"cache mode bit 16", [](Primlib_3d& p) { p.set_dstcache_mode_b16(2); }, RB3D_DSTCACHE_MODE, 1u << 16},
        {"stencil enable", [](Primlib_3d& p) { p.set_stencil_enable(true); }, RB3D_CNTL, 1u << 7},
        {"ZSTENCILCNTL bit 27", [](Primlib_3d& p) { p.set_zstencil_b27(true); }, RB3D_ZSTENCILCNTL, 1u << 27},
        {"depth function cut", [](Primlib_3d& p) { p.set_z_func(9); }, RB3D_ZSTENCILCNTL, 1u << 4},
        {"depth function -1", [](Primlib_3d& p) { p.set_z_func(-1); }, RB3D_ZSTENCILCNTL, 7u << 4},
        {"stencil operations", [](Primlib_3d& p) { p.set_stencil_ops(1, 2, 3, 4); }, RB3D_ZSTENCILCNTL, 0x03241000},
        {"stencil operations -1", [](Primlib_3d& p) { p.set_stencil_ops(-1, 0, 0, -1); }, RB3D_ZSTENCILCNTL,
         0x00077000},
        {"stencil mask", [](Primlib_3d& p) { p.set_stencil_mask(0xA5); }, RB3D_STENCILREFMASK, 0x00A50000},
        {"stencil reference", [](Primlib_3d& p) { p.set_stencil_ref(0xC3); }, RB3D_STENCILREFMASK, 0xC3},
        {"stencil write mask", [](Primlib_3d& p) { p.set_stencil_write_mask(0xFE); }, RB3D_STENCILREFMASK,
         0xFE000000},
        {"Z write enable", [](Primlib_3d& p) { p.set_z_write_enable(true); }, RB3D_ZSTENCILCNTL, 1u << 30},
        {"depth pitch bits 18-19", [](Primlib_3d& p) { p.set_depthpitch_b18(-1); }, RB3D_DEPTHPITCH, 3u << 18},
        {"Z cache flush", [](Primlib_3d& p) { p.set_zcache_flush(true); }, RB3D_ZCACHE_CTLSTAT, 1},
        {"Z compression", [](Primlib_3d& p) { p.set_z_compression_enable(true); }, RB3D_ZSTENCILCNTL, 1u << 28},
        {"Z cache mode bit 24", [](Primlib_3d& p) { p.set_zcache_mode_b24(true); }, RB3D_ZCACHE_MODE, 1u << 24},
        {"Z cache mode bit 25", [](Primlib_3d& p) { p.set_zcache_mode_b25(true); }, RB3D_ZCACHE_MODE, 1u << 25},
        {"Z cache mode bit 27", [](Primlib_3d& p) { p.set_zcache_mode_b27(true); }, RB3D_ZCACHE_MODE, 1u << 27},
        {"Z cache free", [](Primlib_3d& p) { p.set_zcache_free(true); }, RB3D_ZCACHE_CTLSTAT, 1u << 2},
        {"Z cache bit 31", [](Primlib_3d& p) { p.set_zcache_ctlstat_b31(true); }, RB3D_ZCACHE_CTLSTAT, 1u << 31},
        {"force Z dirty", [](Primlib_3d& p) { p.set_force_z_dirty(true); }, RB3D_ZSTENCILCNTL, 1u << 29},
        {"Z decompression", [](Primlib_3d& p) { p.set_z_decompression_enable(true); }, RB3D_ZSTENCILCNTL,
         1u << 31},
        {"Z-pass address", [](Primlib_3d& p) { p.set_zpass_addr(0x1003); }, RB3D_ZPASS_ADDR, 0x1000},
        {"Z-pass data", [](Primlib_3d& p) { p.set_zpass_data(0xDEADBEEF); }, RB3D_ZPASS_DATA, 0xDEADBEEF},
    });
}

// Every setter of RB3D_CNTL keeps the bits the others set, so the register
// ends with all of them.
TEST_F(RenderBackEnd3d, TheSettersOfRb3dCntlKeepEachOthersBits) {
    plb.setInitialized();
    plb.set_blend_enable(true);                // 0
    plb.set_plane_mask(1, 0);                  // 1
    plb.set_rb3d_cntl_b2(1, 1, 1, 1);          // 2-5
    plb.set_rb3d_cntl_b6(true);                // 6
    plb.set_stencil_enable(true);              // 7
    plb.set_z_enable(true);                    // 8
    plb.set_depth_xy_offset(true, 0, 0);       // 9
    plb.set_color_compare(1, 0, 0, 0);         // 14
    // The calls above matter only for what they leave in the shadow. Recording starts here so that
    // writes().front() is the first write of set_alpha_blend_func, which goes to RB3D_CNTL before
    // the factors go out.
    record();
    plb.set_alpha_blend_func(0, 1, 1);         // 16
    // Bits 0 to 9 give 0x3FF, bit 14 adds 0x4000 and bit 16 adds 0x10000; a setter that dropped
    // another's bit would leave a gap in this sum.
    EXPECT_EQ(writes().front(), (Write{RB3D_CNTL, 0x000143FF}));
    plb.set_blend_enable(false);
    plb.set_z_enable(false);
    // This call has to be the last one: set_z_enable writes RB3D_ZSTENCILCNTL after RB3D_CNTL, so
    // writes().back() would otherwise hold that register.
    plb.set_rb3d_cntl_b2(0, 0, 0, 0);
    EXPECT_EQ(writes().back(), (Write{RB3D_CNTL, 0x000142C2}));
}

// A source factor may be 1 to 0xD or 0x20 to 0x2E, a destination factor 1 to 0xA or 0x20 to 0x2E
// without 0x2A. The rows take ends of these ranges and values just outside them.
TEST_F(RenderBackEnd3d, BlendFactorsAreCheckedBeforeAnythingIsWritten) {
    // An accepted word has the function at bit 12, the source at bit 16 and the destination at bit
    // 24, so (0, 0x20, 0x2E) gives 0x2E200000. The parameter's width matters: 0x120 cut to a byte
    // is the valid 0x20, while set_blend_func_int sees 0x120 whole and refuses it.
    struct Case {
        const char* name;
        Call call;
        const char* text;  // nullptr: accepted
        std::vector<Write> writes;
    } cases[] = {
        {"both ranges' ends", [](Primlib_3d& p) { p.set_blend_func(0, 0x20, 0x2E); }, nullptr,
         {{RB3D_BLENDCNTL, 0x2E200000}}},
        {"lowest factors", [](Primlib_3d& p) { p.set_blend_func(7, 1, 1); }, nullptr,
         {{RB3D_BLENDCNTL, 0x01017000}}},
        {"highest low-range factors", [](Primlib_3d& p) { p.set_blend_func(0, 0xD, 0xA); }, nullptr,
         {{RB3D_BLENDCNTL, 0x0A0D0000}}},
        // The byte of 0x120 is 0x20.
        {"source 0x120 as a byte", [](Primlib_3d& p) { p.set_blend_func(0, static_cast<u8>(0x120), 1); }, nullptr,
         {{RB3D_BLENDCNTL, 0x01200000}}},
        {"source 0x0E", [](Primlib_3d& p) { p.set_blend_func(0, 0x0E, 1); },
         "((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e))", {}},
        {"source 0", [](Primlib_3d& p) { p.set_blend_func(0, 0, 1); },
         "((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e))", {}},
        {"source 0xA1, negative as a byte", [](Primlib_3d& p) { p.set_alpha_blend_func(0, 0xA1, 1); },
         "((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e))", {}},
        {"source 0x120 as a word", [](Primlib_3d& p) { p.set_blend_func_int(0, 0x120, 1); },
         "((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e))", {}},
        {"destination 0x0B", [](Primlib_3d& p) { p.set_blend_func(0, 1, 0x0B); },
         "((dst_blend > 0) && (dst_blend <= 0xa)) || ((dst_blend >= 0x20) && (dst_blend <= 0x2e))", {}},
        {"destination 0x2F", [](Primlib_3d& p) { p.set_alpha_blend_func_int(0, 1, 0x2F); },
         "((dst_blend > 0) && (dst_blend <= 0xa)) || ((dst_blend >= 0x20) && (dst_blend <= 0x2e))", {}},
        {"destination 0x2A", [](Primlib_3d& p) { p.set_blend_func(0, 1, 0x2A); }, "dst_blend != 0x2a", {}},
        {"destination 0x2A, alpha", [](Primlib_3d& p) { p.set_alpha_blend_func(0, 1, 0x2A); },
         "dst_blend != 0x2a", {}},
    };
    plb.setInitialized();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            EXPECT_PLB3D_ASSERTION(c.call(plb), c.text);
        } else {
            // Gives each accepted row fresh shadows, so that its word cannot contain bits of an
            // earlier one. The reset leaves the library initialised, which is why setInitialized()
            // is needed only once, before the loop.
            primlib3d_reset_state();
            EXPECT_EQ(writes_of(c.call), c.writes);
        }
    }
}

// The separate alpha blend goes on before the alpha factors are written, and
// the colour blend function leaves it on.
TEST_F(RenderBackEnd3d, AlphaBlendFunctionsTurnTheSeparateAlphaBlendOnForGood) {
    plb.setInitialized();
    // Sets bit 0 beforehand, so that the 0x00010001 below shows bit 16 being added to what the
    // shadow holds.
    plb.set_blend_enable(true);
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_alpha_blend_func(3, 4, 5);
                  p.set_blend_func(1, 2, 3);
                  p.set_alpha_blend_func_int(7, 0x2E, 0x20);
                  p.set_blend_func_int(2, 0x21, 0x22);
                  // Setting another bit of RB3D_CNTL makes its shadow visible: 0x00010041 still
                  // has bit 16 after both colour blend functions.
                  p.set_rb3d_cntl_b6(true);
              }),
              (std::vector<Write>{{RB3D_CNTL, 0x00010001},
                                  {RB3D_ABLENDCNTL, 0x05043000},
                                  {RB3D_BLENDCNTL, 0x03021000},
                                  {RB3D_CNTL, 0x00010001},
                                  {RB3D_ABLENDCNTL, 0x202E7000},
                                  {RB3D_BLENDCNTL, 0x22212000},
                                  {RB3D_CNTL, 0x00010041}}));
}

// A nonzero mode first sets the blend enable, bit 0 of RB3D_CNTL, and then goes into bits 24-25 of
// PP_CNTL, so mode 2 gives 0x02000000.
TEST_F(RenderBackEnd3d, AntialiasingTurnsBlendingOnAndMode0LeavesItOn) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_antialias_mode(2);
                  // Mode 0 writes PP_CNTL alone. A caller who wants blending off as well has to
                  // call set_blend_enable(false).
                  p.set_antialias_mode(0);
                  p.set_antialias_mode(7);  // cut to 3
              }),
              (std::vector<Write>{{RB3D_CNTL, 1},
                                  {PP_CNTL, 0x02000000},
                                  {PP_CNTL, 0},
                                  {RB3D_CNTL, 1},
                                  {PP_CNTL, 0x03000000}}));
}

// The plane mask and the colour-compare values go out as given, after
// RB3D_CNTL, and leave their shadows alone.
TEST_F(RenderBackEnd3d, PlaneMaskAndColourCompareWriteTheirValuesAfterTheEnable) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // The first argument is a switch, so 5 sets just bit 1 of RB3D_CNTL. The mask is
                  // written whether the switch is on or off, as the last call shows.
                  p.set_plane_mask(5, 0xFF00);
                  p.set_color_compare(1, 0x11, 0x22, 0x33);
                  p.set_color_compare_flip(0x44);
                  p.set_plane_mask(0, 0xFFFFFFFF);
              }),
              (std::vector<Write>{{RB3D_CNTL, 0x2},
                                  {RB3D_PLANEMASK, 0xFF00},
                                  {RB3D_CNTL, 0x4002},
                                  {RB3D_CLRCMP_FLIPE, 0x11},
                                  {RB3D_CLRCMP_CLR, 0x22},
                                  {RB3D_CLRCMP_MSK, 0x33},
                                  {RB3D_CLRCMP_FLIPE, 0x44},
                                  {RB3D_CNTL, 0x4000},
                                  {RB3D_PLANEMASK, 0xFFFFFFFF}}));
    // Code that needs the current mask or compare values cannot get them from reg3d_shadow(): it
    // still gives 0 after the writes.
    for (u32 reg : {RB3D_PLANEMASK, RB3D_CLRCMP_FLIPE, RB3D_CLRCMP_CLR, RB3D_CLRCMP_MSK})
        EXPECT_EQ(reg3d_shadow(reg).word, 0u) << std::hex << reg;
}

TEST_F(RenderBackEnd3d, DepthBufferWritesOffsetPitchAndFormatCode) {
    // The pitch is masked with 0x1FE0: 1000 is 0x3E8 and becomes 0x3E0, which is 992, while 31 and
    // 8192 have no bit in the mask and become 0. The format code goes into the low bits of
    // RB3D_ZSTENCILCNTL, where the 11 of ZWF32 needs four of them.
    struct Case {
        u32 pitch;
        u8 format;
        u32 pitch_word, code;
    } cases[] = {
        {1024, 44, 0x400, 0},  // Z16
        {1000, 47, 992, 2},    // Z24: bits 5-12 of the pitch
        {8192, 48, 0, 4},      // Z32: beyond bit 12
        {8160, 50, 8160, 3},   // ZF24
        {32, 51, 32, 5},       // ZF32
        {31, 52, 0, 7},        // ZWF16
        {0xFFFF, 53, 0x1FE0, 9},  // ZWF24
        {64, 54, 64, 11},      // ZWF32
    };
    plb.setInitialized();
    reg3d_shadow(RB3D_ZSTENCILCNTL).word = 0x40000050;  // depth function and write enable stay
    reg3d_shadow(RB3D_DEPTHPITCH).word = 0x000C0000;    // and bits 18-19
    // The shadows are not reset between rows, so each call has to replace the pitch and code of
    // the one before. Merged instead, the 4 of Z32 and the 3 of the next row would give 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(writes_of([&](Primlib_3d& p) { p.set_depth_buffer(0x00123450, c.pitch, c.pitch, c.format); }),
                  (std::vector<Write>{{RB3D_DEPTHOFFSET, 0x00123450},
                                      {RB3D_DEPTHPITCH, 0x000C0000 | c.pitch_word},
                                      {RB3D_ZSTENCILCNTL, 0x40000050 | c.code}}));
    }
    EXPECT_EQ(reg3d_shadow(RB3D_DEPTHOFFSET).word, 0u);
}

// Turning the depth test on or off turns depth writes with it, RB3D_CNTL first.
TEST_F(RenderBackEnd3d, DepthEnableSwitchesDepthWritesWithIt) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_z_enable(true);
                  p.set_z_enable(false);
                  // Changes bit 30 of RB3D_ZSTENCILCNTL alone. As set_z_enable puts its own state
                  // into that bit, a caller who wants depth test and depth writes to differ must
                  // call set_z_write_enable afterwards.
                  p.set_z_write_enable(true);
                  // The two offsets are cut and packed, the first in the low half and the second
                  // in the high half: 0x1005 loses its 0x1000 and 0x2003 its 0x2000, which gives
                  // 0x00030005.
                  p.set_depth_xy_offset(true, 0x1005, 0x2003);
              }),
              (std::vector<Write>{{RB3D_CNTL, 0x100},
                                  {RB3D_ZSTENCILCNTL, 0x40000000},
                                  {RB3D_CNTL, 0},
                                  {RB3D_ZSTENCILCNTL, 0},
                                  {RB3D_ZSTENCILCNTL, 0x40000000},
                                  {RB3D_CNTL, 0x200},
                                  {RB3D_DEPTHXY_OFFSET, 0x00030005}}));
}

TEST_F(RenderBackEnd3d, ADepthBufferOfAnotherFormatFailsAfterOffsetAndPitch) {
    plb.setInitialized();
    // 49 lies in the gap between the depth formats 48 and 50. The text "0" is a condition that can
    // never hold, so reaching that assertion is itself the failure.
    EXPECT_PLB3D_ASSERTION(plb.set_depth_buffer(0, 1024, 1024, 49), "0", 2);
    EXPECT_PLB3D_ASSERTION(plb.set_depth_buffer(0, 1024, 1024, 8), "0", 2);  // a colour format
}

// The destination-cache modes and flushes write before the library is
// initialised; every other setter here stops the program first.
TEST_F(RenderBackEnd3d, OnlyTheDestinationCacheSettersWorkBeforeInitialisation) {
    // The rest relies on a library that is not initialised. ASSERT ends the test here if that
    // changes, as the guards below would then not fire.
    ASSERT_FALSE(plb.getInitialized());
    // These fields are two bits wide: 7 is cut to 3 at bit 8 and 6 to 2 at bit 0, giving 0x300 and
    // then 0x302. In the flush register 5 is cut to 1 at bit 2 and joins the 3 already there.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_dstcache_mode_b8(7);
                  p.set_dstcache_mode_b0(6);
                  p.set_dstcache_ctlstat_b0(3);
                  p.set_dstcache_ctlstat_b2(5);
              }),
              (std::vector<Write>{{RB3D_DSTCACHE_MODE, 0x300},
                                  {RB3D_DSTCACHE_MODE, 0x302},
                                  {RB3D_DSTCACHE_CTLSTAT, 0x3},
                                  {RB3D_DSTCACHE_CTLSTAT, 0x7}}));
    // The flushes read back done; the shadow keeps what was asked.
    EXPECT_EQ(reg3d_shadow(RB3D_DSTCACHE_CTLSTAT).word, 0x7u);

    // Some arguments would fail a later check too, such as the zero blend factors and depth format
    // 49, so the assertion reported shows that the guard runs first. set_dstcache_mode_b16 is
    // guarded although it shares its register with the two mode setters above.
    const std::vector<std::pair<const char*, Call>> guarded = {
        {"blend colour", [](Primlib_3d& p) { p.set_blend_color(1); }},
        {"blend function", [](Primlib_3d& p) { p.set_blend_func(0, 0, 0); }},
        {"alpha blend function", [](Primlib_3d& p) { p.set_alpha_blend_func_int(0, 0, 0); }},
        {"antialiasing", [](Primlib_3d& p) { p.set_antialias_mode(1); }},
        {"plane mask", [](Primlib_3d& p) { p.set_plane_mask(1, 1); }},
        {"colour compare flip", [](Primlib_3d& p) { p.set_color_compare_flip(1); }},
        {"cache mode bit 16", [](Primlib_3d& p) { p.set_dstcache_mode_b16(1); }},
        {"depth buffer", [](Primlib_3d& p) { p.set_depth_buffer(0, 0, 0, 49); }},
        {"depth enable", [](Primlib_3d& p) { p.set_z_enable(true); }},
        {"Z cache flush", [](Primlib_3d& p) { p.set_zcache_flush(true); }},
        {"depth XY offset", [](Primlib_3d& p) { p.set_depth_xy_offset(true, 0, 0); }},
    };
    for (const auto& [name, call] : guarded) {
        SCOPED_TRACE(name);
        EXPECT_PLB3D_ASSERTION(call(plb), "this->getInitialized()");
    }
}

}  // namespace
