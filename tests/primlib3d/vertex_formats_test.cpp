// The vertex-format setters (the dwords a described vertex takes and the
// fields each copies), the stream-enable bit and the programmable stream
// control registers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/primlib3d/plb3d_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

// Checks read-modify-write setters by seeding the register shadow, recording, calling one setter
// or a few, and comparing the list of writes. The seeded bits tell copied fields from kept ones,
// and the returned dword counts are checked beside them. Every test starts from an initialised
// object, which the setters assert, and the last test withdraws that state. The stream-enable bit
// is the exception among the setters: it changes the shadow without writing a register.
class VertexFormats : public Plb3dTest {
  protected:
    // The base fixture is set up before its object is marked as initialised.
    void SetUp() override {
        Plb3dTest::SetUp();
        plb.setInitialized();
    }
};

TEST_F(VertexFormats, AnF0WordCopiesItsFieldsAndCountsItsDwords) {
    struct Case {
        const char* name;
        // The shadow before the call, the format passed in, the dwords returned and the word
        // written.
        u32 before, format, count, after;
    };
    // Counts start at 2, for the x and y each vertex has. 0x2803 sets bits 0, 1, 11 and 13, one
    // dword each, which makes 6. Colour n has a two-bit code at bit 11 + 2n, so colour 7 sits at
    // bit 25. A weight count above 4 is ignored both ways: nothing is added, and the old field
    // value 2 stays.
    const Case cases[] = {
        {"nothing clears every copied field", 0xFFFFFFFF, 0, 2, 1u << 27},
        {"z, w, colours 0 and 1 packed", 0, 0x2803, 6, 0x2803},
        {"colour code 3 adds 4", 0, 3u << 11, 6, 3u << 11},
        {"normal adds 3", 0, 1u << 6, 5, 1u << 6},
        {"second normal adds 3", 0, 1u << 31, 5, 1u << 31},
        {"second position x, y adds 2", 0, 1u << 28, 4, 1u << 28},
        {"bit 27 adds nothing and keeps its value", 1u << 27, 0, 2, 1u << 27},
        {"5 blend weights count as none and keep the field", 2u << 2, 5u << 2, 2, 2u << 2},
        {"4 blend weights", 0, 4u << 2, 6, 4u << 2},
        {"colour 7 packed", 0, 1u << 25, 3, 1u << 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg3d_shadow(SE_VTX_FMT_0).word = c.before;
        // Recording starts anew for every case, so the list compared below holds one write.
        record();
        EXPECT_EQ(plb.set_vertex_format(c.format), c.count);
        EXPECT_EQ(writes(), (std::vector<Write>{{SE_VTX_FMT_0, c.after}}));
    }
    reg3d_shadow(SE_TCL_OUTPUT_VTX_FMT_0).word = 0;
    record();
    plb.set_output_vertex_format_0(1u << 25);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_TCL_OUTPUT_VTX_FMT_0, 1u << 25}}));
}

TEST_F(VertexFormats, AnF1WordKeepsTextureSetsZeroToFiveOfAtMostFourCoordinates) {
    reg3d_shadow(SE_VTX_FMT_1).word = 6u << 3;
    record();
    // Here the count starts from 0, not 2. Set 0 adds its 3 coordinates, while the 7 for set 1 is
    // dropped and the seeded 6 stays in its field.
    EXPECT_EQ(plb.set_vertex_format_1(3 | 7u << 3), 3u);
    // Set 0 gives 4 and set 5, at bit 15, gives 2, hence 6. The 3 at bit 18 belongs to set 6 and
    // reaches neither count nor register.
    EXPECT_EQ(plb.set_vertex_format_1(4u | 7u << 3 | 2u << 15 | 3u << 18 | 0xFFu << 24), 6u)
        << "a count of 7 counts nothing; sets 6 and 7 are not kept";
    plb.set_output_vertex_format_1(1u << 6);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VTX_FMT_1, 3u | 6u << 3},
                                            {SE_VTX_FMT_1, 4u | 6u << 3 | 2u << 15},
                                            {SE_TCL_OUTPUT_VTX_FMT_1, 1u << 6}}));
}

TEST_F(VertexFormats, EachStreamTakesItsHalfOfItsControlRegister) {
    reg3d_shadow(SE_PROG_STREAM_CNTL_0 + 8).word = 0x1234;
    record();
    // Stream 5 is the upper half of register 2, at byte offset 8, so the seeded 0x1234 of stream 4
    // must survive. The last three arguments become bits 13, 14 and 15 of the half.
    plb.set_prog_stream(5, 9, 15, 31, 1, 0, 1);
    plb.set_prog_stream(15, 1, 2, 3, 0, 1, 0);
    plb.set_prog_stream(0, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_PROG_STREAM_CNTL_0 + 8, (9u | 15u << 4 | 31u << 8 | 1u << 13 | 1u << 15) << 16 | 0x1234},
                                            {SE_PROG_STREAM_CNTL_0 + 28, (1u | 2u << 4 | 3u << 8 | 1u << 14) << 16},
                                            {SE_PROG_STREAM_CNTL_0, 2}}));
    // The enable bit waits in the shadow for the next SE_VF_CNTL of a draw.
    record();
    plb.set_prog_stream_enable(true);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word, 1u << 10);
    // 16 and 32 are the first values too wide for their four-bit and five-bit fields. Type 10 and
    // stream 16 are one past the largest values accepted above.
    EXPECT_PLB3D_ASSERTION(plb.set_prog_stream(0, 0, 16, 0, 0, 0, 0), "skip_dwords < 16");
    EXPECT_PLB3D_ASSERTION(plb.set_prog_stream(0, 0, 0, 32, 0, 0, 0), "dst_vec_loc < 32");
    EXPECT_PLB3D_ASSERTION(plb.set_prog_stream(0, 10, 0, 0, 0, 0, 0), "0");
    EXPECT_PLB3D_ASSERTION(plb.set_prog_stream(16, 0, 0, 0, 0, 0, 0), "0");
}

TEST_F(VertexFormats, TheSettersNeedAnInitialisedObject) {
    plb.initialized = false;
    EXPECT_PLB3D_ASSERTION(plb.set_vertex_format(0), "this->getInitialized()");
    EXPECT_PLB3D_ASSERTION(plb.set_output_vertex_format_1(0), "this->getInitialized()");
}

}  // namespace
