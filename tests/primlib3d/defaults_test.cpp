// The 3D register defaults as the simulated PC sees them: the writes in
// order on a chip of neither the Hesper nor the Ilmar family and what those
// families leave out or add, the fields that stay in the shadows, and the
// same sequence through the packet library's ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/primlib3d/plb3d_fixture.h"
#include "qrl/pm4.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;
using qrl_2d::ISYNC_CNTL;
using qrl_idct::RB3D_COLOROFFSET;
using qrl_idct::RB3D_COLORPITCH;

constexpr const char* HESPER = "board1.device = HA\n";
constexpr const char* ILMAR = "board1.device = IA\n";

// The writes of the first run on a chip of neither family.
const std::vector<Write> FIRST_RUN = {
    {ISYNC_CNTL, 0x0000000C},
    {SE_CNTL, 0},
    {RB3D_DSTCACHE_MODE, 0x00000F00},
    {RE_WIDTH_HEIGHT, 0x07FF07FF},
    {RB3D_BLENDCNTL, 0x01020000},
    {RB3D_PLANEMASK, 0xFFFFFFFF},
    {RB3D_COLOROFFSET, 0},
    {RB3D_COLORPITCH, 0xF0},
    {RB3D_PLANEMASK, 0xFFFFFFFF},
    {RB3D_CNTL, 0x1800},
    {RB3D_ZSTENCILCNTL, 0x40000055},
    {RB3D_DEPTHOFFSET, 0x400000},
    {RB3D_DEPTHPITCH, 0x78},
    {RB3D_DEPTHXY_OFFSET, 0},
    {PP_TXFORMAT_0, 0},
    {PP_TXFORMAT_1, 0},
    {PP_TXFORMAT_2, 0},
    {PP_TXFORMAT_3, 0},
    {PP_TXFORMAT_4, 0},
    {PP_TXFORMAT_5, 0},
    {PP_CNTL, 0},
    {PP_CNTL_X, 0},
    {SE_VTX_STATE_CNTL, 0},
    {SE_VTX_NUM_ARRAYS, 0},
    {SE_VAP_CNTL, 0x00240000},
    {SE_VAP_CNTL_STATUS, 0},
    {SE_TCL_OUTPUT_VTX_COMP_SEL, 0},
    {SE_TCL_MATRIX_SEL_0, 0},
    {SE_TCL_MATRIX_SEL_1, 0},
    {SE_TCL_MATRIX_SEL_2, 0},
    {SE_TCL_MATRIX_SEL_3, 0},
    {SE_TCL_MATRIX_SEL_4, 0},
    {SE_TCL_UCP_VTX_BLEND_CNTL, 0},
    {SE_TCL_TEX_PROC_CNTL_0, 0},
    {SE_TCL_TEX_PROC_CNTL_1, 0},
    {SE_TCL_TEX_PROC_CNTL_2, 0},
    {SE_TCL_TEX_PROC_CNTL_3, 0},
    {SE_TCL_LIGHT_MODEL_CNTL_0, 0},
    {SE_TCL_LIGHT_MODEL_CNTL_1, 0},
    {SE_TCL_PER_LIGHT_CNTL_0, 0},
    {SE_TCL_PER_LIGHT_CNTL_1, 0},
    {SE_TCL_PER_LIGHT_CNTL_2, 0},
    {SE_TCL_PER_LIGHT_CNTL_3, 0},
    {SE_VTE_CNTL, 0},
    {SE_TCL_INPUT_VTX_VECTOR_ADDR_0, 0},
    {SE_TCL_INPUT_VTX_VECTOR_ADDR_1, 0x00000302},
    {SE_TCL_INPUT_VTX_VECTOR_ADDR_2, 0x09080706},
    {SE_TCL_INPUT_VTX_VECTOR_ADDR_3, 0x00000B0A},
    {SE_TCL_POINT_SPRITE_CNTL, 0},
    {SE_PVS_CONST_CNTL, 0x00BF0000},
    {SE_HOS_CNTL_0, 0},
    {SE_HOS_CNTL_1, 0x00BB0000},
    {RE_DEBUG7, 0x00000112},
    // Blend unit 0 passes the diffuse colour and alpha through.
    {PP_PIXSHADER_I0_C0, 0x00100004},
    {PP_PIXSHADER_I0_C1, 0x00001000},
    {PP_CNTL, 0x00001000},
    {PP_PIXSHADER_I0_C1, 0x00011000},
    {PP_PIXSHADER_I0_A0, 0x00100004},
    {PP_PIXSHADER_I0_A1, 0x00001000},
    {PP_CNTL, 0x00001000},
    {PP_PIXSHADER_I0_A1, 0x00011000},
};

class Defaults3d : public Plb3dTest {
  protected:
    std::vector<Write> writes_to(u32 reg) const {
        std::vector<Write> w;
        for (const Write& x : writes())
            if (x.offset == reg) w.push_back(x);
        return w;
    }
};

TEST_F(Defaults3d, TheFirstRunOnAChipOfNeitherFamilyWritesTheDefaultsInOrder) {
    record();
    plb.init_3d_defaults();
    EXPECT_EQ(writes(), FIRST_RUN);
    // ISYNC_CNTL waits for its one FIFO entry like every write after it.
    ASSERT_EQ(reservations().size(), FIRST_RUN.size());
    EXPECT_EQ(reservations()[0].entries, 1u);
    EXPECT_EQ(reservations()[0].log_at, 0u);
    EXPECT_TRUE(plb.getInitialized());
    // Fixed values leave the shadows; shadow-only defaults wait there.
    EXPECT_EQ(reg(RB3D_CNTL), 0x1800u);
    EXPECT_EQ(reg3d_shadow(RB3D_CNTL).word, 0u);
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word, 0x30u);
}

// What a run leaves alone keeps the value it had: fields the defaults do
// not list in a composed register, the shadows of fixed-value registers, and
// the object's immediate-mode state.
TEST_F(Defaults3d, ASecondRunKeepsWhatTheDefaultsDoNotList) {
    reg3d_shadow(RB3D_BLENDCNTL).word = 0xFFFFFFFF;
    reg3d_shadow(SE_CNTL).word = 0xFF;
    reg3d_shadow(SE_VF_CNTL).word = 0xFFFFFFFF;
    reg3d_shadow(PP_TXOFFSET_3).word = 0xFFFFFFFF;
    plb.tclVector94[2] = 7;
    plb.vfCntlBit9Override = true;
    plb.openGLStaticData.num_verts = 3;
    record();
    plb.init_3d_defaults();
    EXPECT_EQ(writes_to(RB3D_BLENDCNTL), (std::vector<Write>{{RB3D_BLENDCNTL, 0xC1C28FFF}}));
    EXPECT_EQ(writes_to(SE_CNTL), (std::vector<Write>{{SE_CNTL, 0}}));
    EXPECT_EQ(reg3d_shadow(SE_CNTL).word, 0xFFu);
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word, 0x0000F1B0u);
    EXPECT_EQ(reg3d_shadow(PP_TXOFFSET_3).word, 0u);
    EXPECT_TRUE(writes_to(SE_VF_CNTL).empty());
    EXPECT_TRUE(writes_to(PP_TXOFFSET_3).empty());
    EXPECT_EQ(plb.tclVector94[2], 0u);
    EXPECT_FALSE(plb.vfCntlBit9Override);
    EXPECT_EQ(plb.openGLStaticData.num_verts, 3);
}

// The Hesper and Ilmar families have no higher-order surfaces, keep
// SE_VAP_CNTL bit 1 and the low fields of RE_DEBUG7, and write
// SE_VTX_NUM_ARRAYS again at the end with bit 4 clear.
TEST_F(Defaults3d, TheHesperAndIlmarFamiliesLeaveOutAndAdd) {
    struct Case {
        const char* machine;
        size_t hos_writes;
        u32 vap_cntl, re_debug7;
        std::vector<Write> num_arrays;
    } cases[] = {
        {HESPER, 0, 0x00240002, 0x0000010F, {{SE_VTX_NUM_ARRAYS, 0}, {SE_VTX_NUM_ARRAYS, 0x0000002F}}},
        {ILMAR, 0, 0x00240002, 0x0000010F, {{SE_VTX_NUM_ARRAYS, 0}, {SE_VTX_NUM_ARRAYS, 0x0000002F}}},
        {"", 2, 0x00240000, 0x00000112, {{SE_VTX_NUM_ARRAYS, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        primlib3d_reset_state();
        reg3d_shadow(SE_VAP_CNTL).word = 0x3;
        reg3d_shadow(RE_DEBUG7).word = 0xF;
        reg3d_shadow(SE_VTX_NUM_ARRAYS).word = 0x3F;
        record();
        plb.init_3d_defaults();
        EXPECT_EQ(writes_to(SE_HOS_CNTL_0).size() + writes_to(SE_HOS_CNTL_1).size(), c.hos_writes);
        EXPECT_EQ(writes_to(SE_VAP_CNTL), (std::vector<Write>{{SE_VAP_CNTL, c.vap_cntl}}));
        EXPECT_EQ(writes_to(RE_DEBUG7), (std::vector<Write>{{RE_DEBUG7, c.re_debug7}}));
        EXPECT_EQ(writes_to(SE_VTX_NUM_ARRAYS), c.num_arrays);
        EXPECT_EQ(writes().back(), c.num_arrays.size() == 2 ? c.num_arrays.back() : FIRST_RUN.back());
    }
}

// Blend unit 0 is set through the facade, on the current object: one not
// initialised stops the defaults of another right after RE_DEBUG7.
TEST_F(Defaults3d, BlendUnit0IsSetOnTheCurrentObject) {
    Lib3d other;
    EXPECT_PLB3D_ASSERTION(other.init_3d_defaults(), "this->getInitialized()", FIRST_RUN.size() - 8);
}

// Through the packet library every write but ISYNC_CNTL's is a one-register
// packet in the ring; ISYNC_CNTL goes directly, or into the ring by the
// routed register write while routing is on.  The registers end as after
// direct writes.
TEST_F(Defaults3d, ThePacketLibrarySendsTheSameWritesThroughTheRing) {
    struct Case {
        const char* machine;
        bool routed;
    } cases[] = {{"", false}, {"", true}, {HESPER, false}, {ILMAR, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + (c.routed ? "routed" : "not routed"));
        open(c.machine);
        primlib3d_reset_state();
        record();
        plb.init_3d_defaults();
        const std::vector<Write> direct = writes();
        std::vector<u32> values;
        for (const Write& w : direct) values.push_back(reg(w.offset));

        open_with_ring(c.machine);
        primlib3d_reset_state();
        pm4_route_regw(c.routed ? 1 : 0);
        const u32 ring_at = FIFO_cfgptr->write_index;
        record();
        plb.init_3d_defaults();
        std::vector<Write> direct_now;
        for (const Write& w : writes())
            for (const Write& d : direct)
                if (w.offset == d.offset) {
                    direct_now.push_back(w);
                    break;
                }
        const std::vector<Write> rest(direct.begin() + 1, direct.end());
        const std::vector<Write> isync_direct = {{ISYNC_CNTL, 0x0000000C}};
        EXPECT_EQ(direct_now, c.routed ? std::vector<Write>() : isync_direct);
        EXPECT_EQ(ring_packets(ring_at), c.routed ? direct : rest);
        for (size_t i = 0; i < direct.size(); ++i) EXPECT_EQ(reg(direct[i].offset), values[i]) << i;
        pm4_route_regw(0);
        primlib_reset_state();
    }
}

}  // namespace
