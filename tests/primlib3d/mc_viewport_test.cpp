// The Z-mask, performance, source-offset, motion-compensation, viewport and
// vertex-processor setters as the simulated PC sees them: the words each
// writes, the SE_MC_CNTL_START fields that wait in the shadow for start_mc,
// the range checks that stop the program, and the operations that work
// before the library is initialised or do nothing on some chips.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;
using namespace qrl_idct;
using namespace qrl_reg;

// Board descriptions passed to `open` to put a chip of one of the two special families in the
// simulated machine.
constexpr const char* HESPER_MACHINE = "board1.device = HA\n";
constexpr const char* ILMAR_MACHINE = "board1.device = IA\n";

class Setters3d : public Setter3dTest {};

// The register word a float setter is expected to write, for values whose hexadecimal form is not
// obvious at sight.
u32 bits(float f) { return std::bit_cast<u32>(f); }

// Each row expects a word with nothing but its own field in it, so the rows must not build on each
// other: bit 3 of RE_PERF_CNTL is expected as 8 alone although the row before set bit 2.
TEST_F(Setters3d, FieldSettersWriteTheirFieldsFromTheShadow) {
    // Source coordinates are stored in half units with the fraction cut: 10.5 becomes 21 (0x15)
    // and 0.75 becomes 1.5, stored as 1. The upper limits 4095.5 and 2047.5 become 0x1FFF and
    // 0xFFF, which fill their fields. X is in the low half of a source word but in the high half
    // of the destination word. The last argument goes to bits 30-31 and is cut to two bits, so 5
    // is written as 1. Counter selections are five bits wide at bits 8, 16 and 24, so 0x21 for
    // counter 0 leaves 1, or 0x100.
    expect_one_write_each({
        // Bits 0-12 of the value in bits 4-16; bits 13 and 14 dropped.
        {"Z-mask offset", [](Primlib_3d& p) { p.set_zmask_offset(0x6001); }, RB3D_ZMASKOFFSET, 0x10},
        {"Z-mask write index", [](Primlib_3d& p) { p.set_zmask_write_index(0x1FFF); }, RB3D_ZMASK_WRINDEX,
         0x1FFF0},
        {"Z-mask dword", [](Primlib_3d& p) { p.write_zmask_dword(0x89ABCDEF); }, RB3D_ZMASK_DWORD, 0x89ABCDEF},
        {"depth clear value", [](Primlib_3d& p) { p.set_depth_clear_value(0xFFFFFF); }, RB3D_DEPTHCLEARVALUE,
         0xFFFFFF},
        {"perf bit 2", [](Primlib_3d& p) { p.set_perf_cntl_b2(true); }, RE_PERF_CNTL, 1u << 2},
        {"perf bit 3", [](Primlib_3d& p) { p.set_perf_cntl_b3(true); }, RE_PERF_CNTL, 1u << 3},
        {"counter 2 cut to 5 bits", [](Primlib_3d& p) { p.set_perf_counter_sel(2, 0x3F); }, RE_PERF_CNTL,
         0x1F000000},
        {"counter 0", [](Primlib_3d& p) { p.set_perf_counter_sel2(0, 0x21); }, RE_PERF_CNTL, 0x100},
        {"counter 1", [](Primlib_3d& p) { p.set_perf_counter_sel3(1, 0x15); }, RE_PERF_CNTL, 0x150000},
        {"buffer base", [](Primlib_3d& p) { p.set_mc_buf_base(0xAB); }, SE_MC_BUF_BASE, 0xAB000000},
        {"source 1 at the ends", [](Primlib_3d& p) { p.set_mc_src1(4095.5f, 2047.5f, 3); }, SE_MC_SRC1_CNTL,
         0xCFFF1FFF},
        {"source 1 in half units", [](Primlib_3d& p) { p.set_mc_src1(10.5f, 0.75f, 0); }, SE_MC_SRC1_CNTL,
         0x00010015},
        {"source 2", [](Primlib_3d& p) { p.set_mc_src2(1.0f, 2.0f, 5); }, SE_MC_SRC2_CNTL, 0x40040002},
        {"destination", [](Primlib_3d& p) { p.set_mc_dst(0x3FFF, 0x1234, 2); }, SE_MC_DST_CNTL, 0xBFFF1234},
        {"solid colour", [](Primlib_3d& p) { p.set_solid_color(0x00C0FFEE); }, RE_SOLID_COLOR, 0x00C0FFEE},
        {"W0 range", [](Primlib_3d& p) { p.set_w0_range(1.5f); }, SE_W0_RANGE, 0x3FC00000},
        {"transform enable", [](Primlib_3d& p) { p.set_tcl_enable(true); }, SE_VAP_CNTL, 1},
        {"VAP bit 1", [](Primlib_3d& p) { p.set_vap_cntl_b1(true); }, SE_VAP_CNTL, 1u << 1},
        {"VAP bit 2", [](Primlib_3d& p) { p.set_vap_cntl_b2(true); }, SE_VAP_CNTL, 1u << 2},
        {"VAP bit 3", [](Primlib_3d& p) { p.set_vap_cntl_b3(true); }, SE_VAP_CNTL, 1u << 3},
        {"VAP bit 4", [](Primlib_3d& p) { p.set_vap_cntl_b4(true); }, SE_VAP_CNTL, 1u << 4},
        {"VAP bit 16", [](Primlib_3d& p) { p.set_vap_cntl_b16(true); }, SE_VAP_CNTL, 1u << 16},
        {"VAP bit 17", [](Primlib_3d& p) { p.set_vap_cntl_b17(true); }, SE_VAP_CNTL, 1u << 17},
        {"VAP count 9", [](Primlib_3d& p) { p.set_vap_cntl_num(9); }, SE_VAP_CNTL, 9u << 18},
        {"VAP count 3", [](Primlib_3d& p) { p.set_vap_cntl_num(3); }, SE_VAP_CNTL, 3u << 18},
        {"VAP bit 22", [](Primlib_3d& p) { p.set_vap_cntl_b22(true); }, SE_VAP_CNTL, 1u << 22},
    });
}

TEST_F(Setters3d, SetterOfOneFieldKeepsTheOthers) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // The three selections have separate places in one word, so the words grow from
                  // 0x100 to 0x03020100 and bit 3 is then added without disturbing them.
                  p.set_perf_counter_sel(0, 1);
                  p.set_perf_counter_sel(1, 2);
                  p.set_perf_counter_sel(2, 3);
                  p.set_perf_cntl_b3(true);
                  p.set_vap_cntl_num(5);
                  p.set_tcl_enable(true);
                  p.set_vap_cntl_b22(true);
                  // The old count must be cleared before the new one goes in. 9 in place of 5
                  // turns 0x00540001 into 0x00640001; merely or-ing the two would leave 13 in the
                  // field and give 0x00740001.
                  p.set_vap_cntl_num(9);
              }),
              (std::vector<Write>{{RE_PERF_CNTL, 0x00000100},
                                  {RE_PERF_CNTL, 0x00020100},
                                  {RE_PERF_CNTL, 0x03020100},
                                  {RE_PERF_CNTL, 0x03020108},
                                  {SE_VAP_CNTL, 0x00140000},
                                  {SE_VAP_CNTL, 0x00140001},
                                  {SE_VAP_CNTL, 0x00540001},
                                  {SE_VAP_CNTL, 0x00640001}}));
}

// The counters go on or off with their own write before PP_CNTL bit 31.
TEST_F(Setters3d, PixelPipeBit31SwitchesThePerformanceCountersFirst) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // The method chosen decides the counters (bit 4 of RE_PERF_CNTL) and the
                  // argument decides bit 31 of PP_CNTL, independently of each other. The third
                  // call therefore turns the counters on while it clears bit 31.
                  p.set_pp_cntl_b31_perf_on(true);
                  p.set_pp_cntl_b31_perf_off(false);
                  p.set_pp_cntl_b31_perf_on(false);
              }),
              (std::vector<Write>{{RE_PERF_CNTL, 0x10},
                                  {PP_CNTL, 0x80000000},
                                  {RE_PERF_CNTL, 0},
                                  {PP_CNTL, 0},
                                  {RE_PERF_CNTL, 0x10},
                                  {PP_CNTL, 0}}));
}

// Offsets 0-10 and 11-17 are two runs of registers with a gap between.
TEST_F(Setters3d, SourceOffsetsLandInTheirRegisterAcrossTheGap) {
    // Registers within a run are four bytes apart: index 10 is 40 bytes after the first run's
    // start, and index 17 is (17 - 11) * 4 = 24 bytes after the second's. The rows take both ends
    // of each run, where a wrong split would show.
    struct Case {
        u8 index;
        u32 reg;
    } cases[] = {{0, PP_SRC_OFFSET_0},
                 {1, PP_SRC_OFFSET_1},
                 {10, PP_SRC_OFFSET_0 + 40},
                 {11, PP_SRC_OFFSET_11},
                 {17, PP_SRC_OFFSET_11 + 24}};
    plb.setInitialized();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        EXPECT_EQ(writes_of([&](Primlib_3d& p) { p.set_pp_src_offset(c.index, 0x1000); }),
                  (std::vector<Write>{{c.reg, 0x1000}}));
        // 0x1FFFFE0 is the largest offset the setter accepts: it has every bit set that the
        // check's mask 0xFE00001F leaves free. It must also replace 0x1000 completely.
        EXPECT_EQ(writes_of([&](Primlib_3d& p) { p.set_pp_src_offset(c.index, 0x1FFFFE0); }),
                  (std::vector<Write>{{c.reg, 0x1FFFFE0}}));
    }
}

// The buffer offset, the source indices, flag bit 2 and bits 29-31 wait in
// the shadow; start_mc sends them in one word, which the motion-compensation
// unit keeps as written.
TEST_F(Setters3d, MotionCompensationStartFieldsWaitForStartMc) {
    plb.setInitialized();
    // None of these three calls may reach the register, since a write to SE_MC_CNTL_START belongs
    // to `start_mc` alone.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_mc_buf_offset(0x1FFFFE0);
                  p.set_mc_src_indices(11, 6);
                  p.set_mc_cntl_b29(7);
              }),
              std::vector<Write>{});
    // The flags are split over two registers. Flag bits 1 and 0 go out at once as bits 28 and 29
    // of SE_MC_SRC1_CNTL, in swapped order: 2 gives 0x10000000 and 5 gives 0x20000000. Flag bit 2,
    // set only in the second call, becomes bit 25 of the waiting word.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_mc_flags(2);
                  p.set_mc_flags(5);
              }),
              (std::vector<Write>{{SE_MC_SRC1_CNTL, 0x10000000}, {SE_MC_SRC1_CNTL, 0x20000000}}));
    // The word is put together from source index 11 in bits 0-3 (0xB), the offset 0x1FFFFE0 in its
    // own bit positions, flag bit 2 as 0x02000000, source index 6 from bit 26 (0x18000000) and 7
    // from bit 29 (0xE0000000).
    EXPECT_EQ(reg3d_shadow(SE_MC_CNTL_START).word, 0xFBFFFFEBu);

    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.start_mc(); }), (std::vector<Write>{{SE_MC_CNTL_START, 0xFBFFFFEB}}));
    EXPECT_EQ(QRL_regr32(SE_MC_CNTL_START), 0xFBFFFFEBu);

    // A new buffer offset replaces bits 4-24 only.
    plb.set_mc_buf_offset(0x20);
    // The offset alone has changed only the shadow, so the unit sees it with this call. The
    // earlier indices and flags go out again: 0xFA000000, 0x20 and 0xB make 0xFA00002B.
    plb.start_mc();
    EXPECT_EQ(QRL_regr32(SE_MC_CNTL_START), 0xFA00002Bu);
}

// Texture n's filter and extended format first, then its nibble of the
// transform engine's wrap control.
TEST_F(Setters3d, CylindricalWrapSetsFilterFormatAndTheTexturesNibble) {
    // The registers of successive textures are 0x20 bytes apart, so texture 4 is 0x80 after
    // texture 0.
    const u32 pp_txformat_x_4 = PP_TXFORMAT_X_0 + 4 * 0x20;
    plb.setInitialized();
    // Texture n owns bits 4n to 4n+3 of the wrap control, and the four flags read as a binary
    // number give its nibble: 1001 is 9 at bit 16 for texture 4, 0110 is 6 at bit 0 for texture 0.
    // The last call replaces texture 4's 9 with 4 and leaves texture 0's 6 alone. It also clears
    // the filter's bit 22 and the format's bit 8 that the first call had set, so old flags do not
    // linger.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_texture_cyl_wrap(4, 1, 0, 0, 1);
                  p.set_texture_cyl_wrap(0, 0, 1, 1, 0);
                  p.set_texture_cyl_wrap(4, 0, 1, 0, 0);
              }),
              (std::vector<Write>{{PP_TXFILTER_4, 1u << 22},
                                  {pp_txformat_x_4, 1u << 8},
                                  {SE_TCL_TEX_CYL_WRAP_CNTL, 0x00090000},
                                  {PP_TXFILTER_0, 1u << 26},
                                  {PP_TXFORMAT_X_0, 1u << 8},
                                  {SE_TCL_TEX_CYL_WRAP_CNTL, 0x00090006},
                                  {PP_TXFILTER_4, 1u << 26},
                                  {pp_txformat_x_4, 0},
                                  {SE_TCL_TEX_CYL_WRAP_CNTL, 0x00040006}}));
}

TEST_F(Setters3d, ViewportWritesXYZAsFloatBits) {
    plb.setInitialized();
    // The registers take the IEEE single-precision bits unchanged, without scaling or conversion
    // to integer, so a negative value such as -2.0 arrives with its sign bit as 0xC0000000. Each
    // call makes three writes in the order X, Y, Z.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_viewport_offset(320.5f, -2.0f, 0.25f);
                  p.set_viewport_scale(1.0f, -240.0f, 0.5f);
              }),
              (std::vector<Write>{{SE_VPORT_XOFFSET, bits(320.5f)},
                                  {SE_VPORT_YOFFSET, 0xC0000000},
                                  {SE_VPORT_ZOFFSET, 0x3E800000},
                                  {SE_VPORT_XSCALE, 0x3F800000},
                                  {SE_VPORT_YSCALE, bits(-240.0f)},
                                  {SE_VPORT_ZSCALE, 0x3F000000}}));
}

TEST_F(Setters3d, RangeChecksStopTheProgramBeforeAnyWrite) {
    // The text is the condition as the assertion prints it, so it also tells which of a call's
    // checks fired. Limits are tried just outside the range, such as 2 and 10 for a count of 3 to
    // 9. NAN belongs here because each comparison with it is false, so a check written as "inside
    // the range" refuses it, where one written as "outside the range" would let it through.
    struct Case {
        const char* text;
        Call call;
    } cases[] = {
        {"(offset & 0x8000) == 0", [](Primlib_3d& p) { p.set_zmask_offset(0x8000); }},
        {"(index & 0x8000) == 0", [](Primlib_3d& p) { p.set_zmask_write_index(0xFFFF); }},
        {"counter < 3", [](Primlib_3d& p) { p.set_perf_counter_sel(3, 0); }},
        {"counter < 3", [](Primlib_3d& p) { p.set_perf_counter_sel3(0xFFFFFFFF, 0); }},
        {"(offset & 0xFE00001F) == 0", [](Primlib_3d& p) { p.set_pp_src_offset(11, 0x1010); }},
        {"(offset & 0xFE00001F) == 0", [](Primlib_3d& p) { p.set_pp_src_offset(0, 0x2000000); }},
        {"index < 18", [](Primlib_3d& p) { p.set_pp_src_offset(18, 0x1000); }},
        // The offset is checked first.
        {"(offset & 0xFE00001F) == 0", [](Primlib_3d& p) { p.set_pp_src_offset(18, 0x1010); }},
        {"(offset & 0xFE00001F) == 0", [](Primlib_3d& p) { p.set_mc_buf_offset(0x1FFFFE1); }},
        {"src1Indx < 12", [](Primlib_3d& p) { p.set_mc_src_indices(12, 0); }},
        {"src2Indx < 7", [](Primlib_3d& p) { p.set_mc_src_indices(0, 7); }},
        {"x>=0 && x <= 4095.5", [](Primlib_3d& p) { p.set_mc_src1(-0.5f, 0, 0); }},
        {"x>=0 && x <= 4095.5", [](Primlib_3d& p) { p.set_mc_src1(4096.0f, 0, 0); }},
        {"x>=0 && x <= 4095.5", [](Primlib_3d& p) { p.set_mc_src2(NAN, 0, 0); }},
        {"y>=0 && y <= 2047.5", [](Primlib_3d& p) { p.set_mc_src1(0, 2048.0f, 0); }},
        {"y>=0 && y <= 2047.5", [](Primlib_3d& p) { p.set_mc_src2(4095.5f, -0.5f, 0); }},
        {"(x & 0xC000) == 0", [](Primlib_3d& p) { p.set_mc_dst(0x4000, 0, 0); }},
        {"(y & 0xC000) == 0", [](Primlib_3d& p) { p.set_mc_dst(0, 0x8000, 0); }},
        {"texture<6", [](Primlib_3d& p) { p.set_texture_cyl_wrap(6, 1, 1, 1, 1); }},
        {"num > 2 && num < 10", [](Primlib_3d& p) { p.set_vap_cntl_num(2); }},
        {"num > 2 && num < 10", [](Primlib_3d& p) { p.set_vap_cntl_num(10); }},
    };
    // Without this the initialisation check would stop the calls first and the range checks would
    // never be reached.
    plb.setInitialized();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_PLB3D_ASSERTION(c.call(plb), c.text);
    }
}

// The performance counter selections and the W0 range write, and slot 298
// does nothing, before the library is initialised; the others stop the
// program there.
TEST_F(Setters3d, SomeOperationsWorkBeforeInitialisation) {
    // The expectations below mean something only for an object that is still uninitialised, so the
    // test ends here if the fixture has changed that.
    ASSERT_FALSE(plb.getInitialized());
    // The selections use the shadow even now: 0x3F is cut to 0x1F at bit 24, and the next two
    // words carry it along with 0x100 and then 0x20000. The fifth call adds no entry to the list.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_perf_counter_sel(2, 0x3F);
                  p.set_perf_counter_sel2(0, 1);
                  p.set_perf_counter_sel3(1, 2);
                  p.set_w0_range(-1.0f);
                  p.set_noop_flag298(true);
              }),
              (std::vector<Write>{{RE_PERF_CNTL, 0x1F000000},
                                  {RE_PERF_CNTL, 0x1F000100},
                                  {RE_PERF_CNTL, 0x1F020100},
                                  {SE_W0_RANGE, 0xBF800000}}));
    // The flag slot is tried again once initialised, to show that its silence does not depend on
    // that state.
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_noop_flag298(true); }), std::vector<Write>{});

    // `plb` is initialised by now, so the guarded calls need a new object.
    Lib3d fresh;
    // Several arguments would also fail a range check, such as 0x8000 for the Z-mask offset, 0x10
    // for the buffer offset and 2 for the count. Since the expected text is the initialisation
    // check's, these rows also fix the order: initialisation is tested before the arguments.
    const std::vector<std::pair<const char*, Call>> guarded = {
        {"Z-mask offset", [](Primlib_3d& p) { p.set_zmask_offset(0x8000); }},
        {"perf bit 2", [](Primlib_3d& p) { p.set_perf_cntl_b2(true); }},
        {"perf on", [](Primlib_3d& p) { p.set_pp_cntl_b31_perf_on(true); }},
        {"source offset", [](Primlib_3d& p) { p.set_pp_src_offset(18, 0x1010); }},
        {"buffer offset", [](Primlib_3d& p) { p.set_mc_buf_offset(0x10); }},
        {"source indices", [](Primlib_3d& p) { p.set_mc_src_indices(12, 7); }},
        {"flags", [](Primlib_3d& p) { p.set_mc_flags(7); }},
        {"source 1", [](Primlib_3d& p) { p.set_mc_src1(-1, -1, 0); }},
        {"start", [](Primlib_3d& p) { p.start_mc(); }},
        {"cylindrical wrap", [](Primlib_3d& p) { p.set_texture_cyl_wrap(6, 0, 0, 0, 0); }},
        {"viewport offset", [](Primlib_3d& p) { p.set_viewport_offset(0, 0, 0); }},
        {"viewport scale", [](Primlib_3d& p) { p.set_viewport_scale(0, 0, 0); }},
        {"VAP bit 1", [](Primlib_3d& p) { p.set_vap_cntl_b1(true); }},
        {"VAP count", [](Primlib_3d& p) { p.set_vap_cntl_num(2); }},
        {"VAP bit 16", [](Primlib_3d& p) { p.set_vap_cntl_b16(true); }},
    };
    for (const auto& [name, call] : guarded) {
        SCOPED_TRACE(name);
        EXPECT_PLB3D_ASSERTION(call(fresh), "this->getInitialized()");
    }
}

// On the Hesper and Ilmar families SE_VAP_CNTL has no bit 1: the setter
// neither asks for initialisation nor writes.
TEST_F(Setters3d, VapBit1DoesNothingOnTheHesperAndIlmarFamilies) {
    for (const char* machine : {HESPER_MACHINE, ILMAR_MACHINE}) {
        SCOPED_TRACE(machine);
        open(machine);
        Lib3d fresh;
        // The lambda ignores the object handed to it and calls `fresh`, which was created after
        // the board was opened and is not initialised. On other families the same call ends in an
        // assertion.
        EXPECT_EQ(writes_of([&](Primlib_3d&) { fresh.set_vap_cntl_b1(true); }), std::vector<Write>{});
        fresh.setInitialized();
        EXPECT_EQ(writes_of([&](Primlib_3d&) { fresh.set_vap_cntl_b1(true); }), std::vector<Write>{});
        // The shadow must stay untouched too, or the next setter of another SE_VAP_CNTL field
        // would send bit 1 along with its own.
        EXPECT_EQ(reg3d_shadow(SE_VAP_CNTL).word, 0u);
    }
}

}  // namespace
