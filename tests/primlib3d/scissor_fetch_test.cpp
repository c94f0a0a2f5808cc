// Scissors, sync and vertex fetch: the scissor corners straight from the
// arguments with RE_CNTL and the aux scissor control re-sent, the clip
// window, the aux scissor bits and the family rule of bit 20, the sync bits
// through the register-write path, and the vertex-fetch bits that wait in
// the shadow for the next write of SE_VF_CNTL.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/pm4.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;
using qrl_2d::ISYNC_CNTL;
using qrl_2d::RE_AUX_SCISSOR_CNTL;

class Scissor3d : public Setter3dTest {};

TEST_F(Scissor3d, ScissorCornersGoStraightThenRasteriserAndAuxControlAsTheyStand) {
    plb.setInitialized();
    struct Case {
        u32 type;
        std::vector<Write> corners;
    } cases[] = {
        {0, {{qrl_2d::RE_SCISSOR_TL_0, 0x0014000A}, {qrl_2d::RE_SCISSOR_BR_0, 0x00C8012C}}},
        {1, {{qrl_2d::RE_SCISSOR_TL_1, 0x0014000A}, {qrl_2d::RE_SCISSOR_BR_1, 0x00C8012C}}},
        {2, {{qrl_2d::RE_SCISSOR_TL_2, 0x0014000A}, {qrl_2d::RE_SCISSOR_BR_2, 0x00C8012C}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        primlib3d_reset_state();
        reg3d_shadow(RE_CNTL).word = 0x12;
        reg3d_shadow(RE_AUX_SCISSOR_CNTL).word = 0x40000000;
        reg3d_shadow(c.corners[0].offset).word = 0xFFFFFFFF;
        record();
        plb.set_scissor(c.type, 10, 20, 300, 200);
        std::vector<Write> expected = c.corners;
        expected.push_back({RE_CNTL, 0x12});
        expected.push_back({RE_AUX_SCISSOR_CNTL, 0x40000000});
        EXPECT_EQ(writes(), expected);
    }
    // Corners keep eleven bits each.
    EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_scissor(0, 2048, 2049, 0x7FF, 4095); }).front(),
              (Write{qrl_2d::RE_SCISSOR_TL_0, 0x00010000}));
}

// Type 3 is the clip window: its top-left corner, then its bottom-right
// corner into RE_WIDTH_HEIGHT, both through their shadows.
TEST_F(Scissor3d, ScissorType3IsTheClipWindow) {
    plb.setInitialized();
    reg3d_shadow(RE_TOP_LEFT).word = 0xF800F800;
    record();
    plb.set_scissor(3, 0, 0, 640, 480);
    EXPECT_EQ(writes(), (std::vector<Write>{{RE_TOP_LEFT, 0xF800F800}, {RE_WIDTH_HEIGHT, 0x01E00280}}));
    record();
    plb.set_top_left(5, 2047);
    EXPECT_EQ(writes(), (std::vector<Write>{{RE_TOP_LEFT, 0xF805FFFF}}));
}

// The aux scissor's flags: bit 28 + n for the first, 24 + n for the second.
// Bit 20 is only on the Hesper and Ilmar families and is only ever set.
TEST_F(Scissor3d, AuxScissorFlagsAndBit20) {
    reg3d_shadow(RE_AUX_SCISSOR_CNTL).word = 1u << 26;
    record();
    plb.set_aux_scissor(2, 1, 0);
    plb.set_aux_scissor(0, 0, 1);
    EXPECT_EQ(writes(), (std::vector<Write>{{RE_AUX_SCISSOR_CNTL, 1u << 30}, {RE_AUX_SCISSOR_CNTL, 0x41000000}}));

    struct Case {
        const char* machine;
        bool on;
        std::vector<Write> writes;
    } cases[] = {
        {"board1.device = HA\n", true, {{RE_AUX_SCISSOR_CNTL, 1u << 20}}},
        {"board1.device = IA\n", true, {{RE_AUX_SCISSOR_CNTL, 1u << 20}}},
        {"board1.device = HA\n", false, {}},
        {"board1.device = BA\n", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + (c.on ? "on" : "off"));
        open(c.machine);
        ASSERT_FALSE(plb.getInitialized());
        primlib3d_reset_state();
        EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_aux_scissor_b20(c.on); }), c.writes);
    }
}

// After the defaults the sync bit joins the defaults' shadow and goes as a
// packet like any register of the library when the packet library is
// selected.
TEST_F(Scissor3d, SyncBitsGoThroughTheRegisterWritePath) {
    open_with_ring();
    plb.init_3d_defaults();
    const u32 ring_at = FIFO_cfgptr->write_index;
    record();
    plb.set_isync_cntl_b0(true);
    for (const Write& w : writes()) EXPECT_NE(w.offset, ISYNC_CNTL);
    EXPECT_EQ(ring_packets(ring_at), (std::vector<Write>{{ISYNC_CNTL, 0x0000000D}}));

    open();
    expect_one_write_each({
        {"bit 1", [](Primlib_3d& p) { p.set_isync_cntl_b1(true); }, ISYNC_CNTL, 0x2},
        {"bit 2", [](Primlib_3d& p) { p.set_isync_cntl_b2(true); }, ISYNC_CNTL, 0x4},
        {"bit 3", [](Primlib_3d& p) { p.set_isync_cntl_b3(true); }, ISYNC_CNTL, 0x8},
    });
}

// Bits 6, 9 and 11 wait in the shadow; set_vf_cntl sends them with its own
// fields in one write.  Bit 9 set by the caller tells the back ends to leave
// it as it is.
TEST_F(Scissor3d, VertexFetchBitsWaitInTheShadowForTheNextWrite) {
    plb.setInitialized();
    record();
    plb.set_vf_cntl_b11(2);
    plb.set_vf_cntl_b6(1);
    EXPECT_FALSE(plb.vfCntlBit9Override);
    plb.set_vf_cntl_b9(true);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word, 0x00000A40u);
    EXPECT_TRUE(plb.vfCntlBit9Override);

    plb.set_vf_cntl(0x14, 7, 0x12345, 0);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VF_CNTL, 0x23450A34}}));
    record();
    plb.set_vf_cntl(1, 2, 3, 9);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VF_CNTL, 0x00030A61}}));
}

TEST_F(Scissor3d, VertexIndexRangeAndVertexState) {
    expect_one_write_each({
        {"min index 2^24 + 5", [](Primlib_3d& p) { p.set_min_vertex_index((1u << 24) + 5); }, SE_VF_MIN_VTX_INDX, 5},
        {"max index", [](Primlib_3d& p) { p.set_max_vertex_index(0xFFFFFF); }, SE_VF_MAX_VTX_INDX, 0xFFFFFF},
        {"state b18", [](Primlib_3d& p) { p.set_vtx_state_cntl_b18(true); }, SE_VTX_STATE_CNTL, 1u << 18},
        {"colour flag 1", [](Primlib_3d& p) { p.set_vtx_color_flag(1, true); }, SE_VTX_STATE_CNTL, 1u << 17},
        {"colour 3 mode 2", [](Primlib_3d& p) { p.set_vtx_color_mode(3, 2); }, SE_VTX_STATE_CNTL, 2u << 6},
        {"colour 7 mode cut", [](Primlib_3d& p) { p.set_vtx_color_mode(7, 7); }, SE_VTX_STATE_CNTL, 3u << 14},
        {"wide line", [](Primlib_3d& p) { p.set_wide_line_enable(true); }, SE_CNTL, 1u << 20},
        {"re_cntl b1", [](Primlib_3d& p) { p.set_re_cntl_b1(true); }, RE_CNTL, 1u << 1},
    });
}

TEST_F(Scissor3d, OutOfRangeValuesAreAssertionsBeforeAnyWrite) {
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_scissor(0, 0, 0, 1, 1); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_isync_cntl_b0(true); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_vf_cntl_b9(true); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_vtx_color_mode(8, 0); }},
        {"top < 2048", [](Primlib_3d& p) { p.set_top_left(2048, 0); }},
        {"left < 2048", [](Primlib_3d& p) { p.set_top_left(0, 2048); }},
        {"scissorNum < 3", [](Primlib_3d& p) { p.set_aux_scissor(3, 1, 1); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_scissor(4, 0, 0, 1, 1); }},
        {"color_num < 2", [](Primlib_3d& p) { p.setInitialized(), p.set_vtx_color_flag(2, true); }},
        {"color_num < 8", [](Primlib_3d& p) { p.setInitialized(), p.set_vtx_color_mode(8, 0); }},
    });
}

}  // namespace
