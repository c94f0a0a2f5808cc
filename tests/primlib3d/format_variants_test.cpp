// The extended texture-format and multiplexer fields, PP_CNTL_X, the two
// setters that act on one side of the chip families only, the setters that
// change only a shadow word, and floor_log2.
#include <gtest/gtest.h>

#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;
using qrl_reg::RE_PERF_CNTL;

// Runs each setter against the simulated PC and compares the exact register writes, in order, with
// expected words. Most setters change their own field in a register's shadow word and write the
// whole word out, so a test can fill a shadow with ones beforehand to show which bits a setter
// touches. Others stop at the shadow, and their bits wait there for a later write of that
// register. Most setters expect setInitialized() first and assert otherwise, so the tests call it
// before expecting writes, except where working without it is the point.
class FormatVariants3d : public Setter3dTest {};

// Every row expects one write whose word holds nothing but the field, so the value shows the
// field's position: level 15 gives 15 << 12 = 0xF000, and multiplexer 2 gives 2 << 1 = 4. Kinds 4
// and 5 are stored as 6 and 7, while kind 3 goes in unchanged. An argument of 0x7F to the six-bit
// PP_CNTL_X field loses its top bit instead of spilling into bit 12.
TEST_F(FormatVariants3d, EachSetterWritesItsFieldIntoTheUnitsRegister) {
    expect_one_write_each({
        {"depth 8 of unit 5", [](Primlib_3d& p) { p.set_texture_depth(5, 8); }, PP_TXFORMAT_X_5, 0x8},
        {"bit 4 of unit 2", [](Primlib_3d& p) { p.set_txformat_x_b4(2, true); }, PP_TXFORMAT_X_2, 0x10},
        {"bit 8 of unit 1", [](Primlib_3d& p) { p.set_txformat_x_b8(1, true); }, PP_TXFORMAT_X_1, 0x100},
        {"kind 4 is 6 at bit 9", [](Primlib_3d& p) { p.set_txformat_x_b9(3, 4); }, PP_TXFORMAT_X_3, 6u << 9},
        {"kind 5 is 7 at bit 9", [](Primlib_3d& p) { p.set_txformat_x_b9(0, 5); }, PP_TXFORMAT_X_0, 7u << 9},
        {"kind 3 stays 3", [](Primlib_3d& p) { p.set_txformat_x_b9(0, 3); }, PP_TXFORMAT_X_0, 3u << 9},
        {"level 15 of unit 4", [](Primlib_3d& p) { p.set_txformat_x_level(4, 15); }, PP_TXFORMAT_X_4, 0xF000},
        {"multiplexer 2 at bit 1", [](Primlib_3d& p) { p.set_txmulti_ctl_b1_all(3, true); }, PP_TXMULTI_CTL_3, 4},
        {"multiplexer off", [](Primlib_3d& p) { p.set_txmulti_ctl_b1_all(3, false); }, PP_TXMULTI_CTL_3, 0},
        {"perf bit 6", [](Primlib_3d& p) { p.set_perf_cntl_b6(true); }, RE_PERF_CNTL, 0x40},
        {"perf bit 4", [](Primlib_3d& p) { p.set_perf_cntl_b4(true); }, RE_PERF_CNTL, 0x10},
        {"PP_CNTL_X bit of texture 5", [](Primlib_3d& p) { p.set_pp_cntl_x_texture_flag(5, true); }, PP_CNTL_X, 0x20},
        {"PP_CNTL_X bits 6-11 cut to six bits",
         [](Primlib_3d& p) { p.set_pp_cntl_x_b6(0x7F); }, PP_CNTL_X, 0x3F << 6},
    });
}

// The unit picks the PP_TXFORMAT_X register, but the coordinate picks the two bits in RE_CNTL, at
// 16 + 2 * coordinate: coordinate 5 gives bit 26, coordinate 0 gives bits 16 and 17.
TEST_F(FormatVariants3d, CoordinateRouteWritesTheUnitsFormatThenItsCoordinatesPairInReCntl) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_txformat_x_coordinate(3, true, 5); }),
              (std::vector<Write>{{PP_TXFORMAT_X_3, 2u << 16}, {RE_CNTL, 1u << 26}}));
    // With every bit set beforehand, only the pair of coordinate 0 may drop out: 0xFFFFFFFF
    // becomes 0xFFFCFFFF.
    reg3d_shadow(RE_CNTL).word = 0xFFFFFFFF;
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_txformat_x_coordinate(3, false, 0); }),
              (std::vector<Write>{{PP_TXFORMAT_X_3, 0}, {RE_CNTL, 0xFFFCFFFF}}));
}

TEST_F(FormatVariants3d, SettersKeepTheRegistersOtherBits) {
    plb.setInitialized();
    reg3d_shadow(PP_TXFORMAT_X_2).word = 0xFFFFFFFF;
    // Kind 1 in the three bits from bit 9 leaves bit 9 set and clears bits 10 and 11, hence
    // 0xFFFFF3FF.
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_txformat_x_b9(2, 1); }),
              (std::vector<Write>{{PP_TXFORMAT_X_2, 0xFFFFF3FF}}));
    // Starts from the word the previous call left in the shadow, so bits 10 and 11 stay clear
    // while depth 0 empties the low four bits.
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_texture_depth(2, 0); }),
              (std::vector<Write>{{PP_TXFORMAT_X_2, 0xFFFFF3F0}}));
}

// RB3D_ZSTENCILCNTL bit 8 exists only off the Hesper and Ilmar families,
// the pass flags only on them; on the other side neither checks anything.
TEST_F(FormatVariants3d, ZStencilBit8AndThePassFlagsActOnOppositeFamilies) {
    struct Case {
        const char* machine;
        bool hesper_ilmar;
    } cases[] = {{"board1.device = HA\n", true}, {"board1.device = IA\n", true}, {"board1.device = BA\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        const std::vector<Write> nothing;
        // Uninitialised and out of range: the side that does nothing says nothing.
        if (c.hesper_ilmar) {
            EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_zstencil_b8(true); }), nothing);
        } else {
            EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_txformat_x_pass(9, 7, true); }), nothing);
        }
        // Has to come after the two silent calls above, which show that the inactive side returns
        // before its initialisation check.
        plb.setInitialized();
        const std::vector<Write> zstencil = writes_of([](Primlib_3d& p) { p.set_zstencil_b8(true); });
        const std::vector<Write> passes = writes_of([](Primlib_3d& p) {
            p.set_txformat_x_pass(0, 0, true);
            p.set_txformat_x_pass(4, 1, true);
        });
        const std::vector<Write> bit8 = {{RB3D_ZSTENCILCNTL, 0x100}};
        // The pass number chooses the register as well as the bit: pass 0 is bit 7 of the unit's
        // PP_TXFORMAT_X, pass 1 is bit 8 of its PP_TXMULTI_CTL.
        const std::vector<Write> pass_flags = {{PP_TXFORMAT_X_0, 0x80}, {PP_TXMULTI_CTL_4, 0x100}};
        EXPECT_EQ(zstencil, c.hesper_ilmar ? nothing : bit8);
        EXPECT_EQ(passes, c.hesper_ilmar ? pass_flags : nothing);
    }
}

// The second write still carries the first one's flag: 2 << 6 is 0x80, and with bit 0 kept the
// word is 0x81.
TEST_F(FormatVariants3d, PpCntlXWorksBeforeInitialisation) {
    ASSERT_FALSE(plb.getInitialized());
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_pp_cntl_x_texture_flag(0, true);
                  p.set_pp_cntl_x_b6(2);
              }),
              (std::vector<Write>{{PP_CNTL_X, 0x1}, {PP_CNTL_X, 0x81}}));
}

// Unit 6 is ignored silently here, whereas the PP_TXFORMAT_X setters assert on the same unit
// number.
TEST_F(FormatVariants3d, AMultiplexerUnitAboveFiveChangesNothing) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_txmulti_ctl_b1_all(6, true); }), std::vector<Write>{});
}

TEST_F(FormatVariants3d, ShadowOnlySettersChangeTheShadowAndWriteNothing) {
    ASSERT_FALSE(plb.getInitialized());
    const std::vector<Write> w = writes_of([](Primlib_3d& p) {
        p.set_w_bias(-2.7f);
        p.set_shadow_float_a(0.55f);
        p.set_shadow_float_b(3e9f);
        p.set_se_cntl_b16_shadow(true);
        p.set_se_cntl_b18_shadow(true);
        p.set_shadow_only_a(0x3F);
    });
    EXPECT_TRUE(w.empty());
    struct Expect {
        const char* name;
        Reg3dShadow& shadow;
        u32 word;
    } expected[] = {
        {"W bias truncated towards zero", reg3d_shadow(RE_W_BIAS), static_cast<u32>(-2)},
        {"Z bias factor", reg3d_shadow(SE_ZBIAS_FACTOR), 0},
        {"Z bias constant held at the largest integer", reg3d_shadow(SE_ZBIAS_CONSTANT), 0x7FFFFFFF},
        {"SE_CNTL bits 16 and 18", reg3d_shadow(SE_CNTL), 0x50000},
        {"the word of its own, five bits", reg3d_aux_shadow(), 0x1F},
    };
    // The changed mark is expected even where the resulting word is 0, as for the Z bias factor,
    // whose 0.55 truncates to nothing.
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.shadow.word, e.word);
        EXPECT_EQ(e.shadow.changed, 1);
    }
    // Replaces the earlier -2 entirely; rounding to nearest would have left 1 instead of 0.
    plb.set_w_bias(0.55f);
    EXPECT_EQ(reg3d_shadow(RE_W_BIAS).word, 0u);
}

// The waiting SE_CNTL bits go out with the register's next write.
TEST_F(FormatVariants3d, SeCntlBitsReachTheRegisterWithItsNextWrite) {
    // Bit 17 is set while the object is still uninitialised and causes no write; the front-face
    // call then adds bit 0 and sends both as 0x20001.
    plb.set_se_cntl_b17_shadow(true);
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_front_face_dir(true); }),
              (std::vector<Write>{{SE_CNTL, 0x20001}}));
}

// Zero has no logarithm but gives 0, the same as 1. The pair 1023 and 1024 checks the step from 9
// to 10 at a power of two.
TEST_F(FormatVariants3d, FloorLog2CountsTheHalvings) {
    const u32 n[] = {0, 1, 2, 3, 4, 1023, 1024, 0xFFFFFFFF};
    const u32 log[] = {0, 0, 1, 1, 2, 9, 10, 31};
    for (size_t i = 0; i < std::size(n); ++i) EXPECT_EQ(plb.floor_log2(n[i]), log[i]) << n[i];
}

// Rows on ranges initialise the object first, since the initialisation check would otherwise fire
// before the one under test. The PP_CNTL_X row needs no such call because that setter checks only
// its range. Arguments sit just past the limit: depth 9 fails where 8 is accepted, level 16 where
// 15 is.
TEST_F(FormatVariants3d, OutOfRangeArgumentsAreAssertionsBeforeAnyWrite) {
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_txformat_x_coordinate(0, true, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_txformat_x_b9(0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_perf_cntl_b4(true); }},
        {"texture < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_coordinate(6, true, 0); }},
        {"coordinate < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_coordinate(0, true, 6); }},
        {"texture < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_texture_depth(6, 0); }},
        {"txdepth < 9", [](Primlib_3d& p) { p.setInitialized(), p.set_texture_depth(0, 9); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_b8(6, true); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_b9(6, 0); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_b9(0, 6); }},
        {"texture < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_b4(6, true); }},
        {"level < 16", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_level(0, 16); }},
        {"texture < 6", [](Primlib_3d& p) { p.set_pp_cntl_x_texture_flag(6, true); }},
    });
}

TEST_F(FormatVariants3d, ThePassFlagsRangesAreAssertionsOnTheirFamilies) {
    // On a chip of neither family the setter returns before checking anything, so these assertions
    // can only be reached after opening one of the two.
    open("board1.device = HA\n");
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_txformat_x_pass(0, 0, true); }},
        {"texture < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_pass(6, 0, true); }},
        {"pass < 2", [](Primlib_3d& p) { p.setInitialized(), p.set_txformat_x_pass(0, 2, true); }},
    });
}

}  // namespace
