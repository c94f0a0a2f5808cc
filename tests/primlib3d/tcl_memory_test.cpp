// The transform-and-lighting memories as the library fills them and the
// simulated board holds them: the valid index ranges, where the loaders
// put matrices, lights and materials, the eye-vector copy, read-backs
// through the chip, the reset of the whole state, and a stuck entry that
// a read-back shows.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "qrl/regmap.h"
#include "tests/primlib3d/setter_fixture.h"

namespace {
using namespace qrl_3d;
using sim::Memory3d;

// The index register takes the stride from bit 16 up and the index in its low bits, so octword 94
// with stride 1 is the word 0x0001005E.
constexpr u32 STRIDE_1 = 1u << 16;

// Looks into the simulated board's memories directly instead of through the index and data
// registers, so a check does not move the position the chip has reached.
class TclMemory : public Setter3dTest {
  protected:
    void SetUp() override {
        Setter3dTest::SetUp();
        plb.setInitialized();
    }
    // Looked up at each call rather than kept, so no reference is held across a test's own open().
    const sim::Memories3dState& mem() const { return sim::current().boards()[0]->blocks().memories3d; }
    // The vector memory is addressed by dword, four to an octword: octword 94, component 1 is
    // entry 377, the one the stuck-entry test names.
    u32 component(u32 octword, u32 c) const { return sim::memory3d_read(mem(), Memory3d::Vector, octword * 4 + c); }
    std::vector<u32> octword(u32 o) const { return {component(o, 0), component(o, 1), component(o, 2), component(o, 3)}; }
    // The octwords each index write of the calls selected, in order.
    std::vector<u32> vector_indexes(const Call& call) {
        // writes_of runs the call, so the memory already holds its data when this returns. Data
        // writes are skipped and the mask drops the stride. Comparing the result with a
        // one-element vector therefore also proves that the call set the index just once.
        std::vector<u32> o;
        for (const Write& w : writes_of(call))
            if (w.offset == SE_TCL_VECTOR_INDX_REG) o.push_back(w.value & 0x3FF);
        return o;
    }
};

u32 bits(float f) { return std::bit_cast<u32>(f); }

TEST_F(TclMemory, IndexesAcceptTheValidRangesAndRefuseTheirNeighbours) {
    // First and last octword of each of the four valid blocks. One write is expected per call,
    // with nothing read or written besides the index.
    for (u32 o : {0u, 107u, 128u, 191u, 256u, 363u, 384u, 447u})
        EXPECT_EQ(writes_of([o](Primlib_3d& p) { p.set_tcl_vector_index(o, 1); }),
                  (std::vector<Write>{{SE_TCL_VECTOR_INDX_REG, STRIDE_1 | o}}));
    // The scalar memory has three blocks, 0 to 55, 128 to 131 and 256 to 257; both ends of each
    // are tried.
    for (u32 d : {0u, 55u, 128u, 131u, 256u, 257u})
        EXPECT_EQ(writes_of([d](Primlib_3d& p) { p.set_tcl_scalar_index(d, 1); }),
                  (std::vector<Write>{{SE_TCL_SCALAR_INDX_REG, STRIDE_1 | d}}));
    // The expected text of the failing expression, so it has to match the library's spelling,
    // unreduced sums included; 128 + (128/2) is 192, the first octword refused after the second
    // block.
    const std::string vector_range =
        "octword_offset < 108 || (octword_offset >= 128 && octword_offset < (128 + (128/2))) || (octword_offset >= "
        "256 && octword_offset < (256 + 108)) || (octword_offset >= 384 && octword_offset < (384 + (128/2)))";
    const std::string scalar_range =
        "dword_offset <= 55 || (dword_offset >= 128 && dword_offset <= 131) || (dword_offset >= 256 && "
        "dword_offset <= 257)";
    // Both ends of each gap between the blocks, then the first octword past the last block.
    for (u32 o : {108u, 127u, 192u, 255u, 364u, 383u, 448u}) {
        SCOPED_TRACE(o);
        EXPECT_PLB3D_ASSERTION(plb.set_tcl_vector_index(o, 1), vector_range);
    }
    for (u32 d : {56u, 127u, 132u, 255u, 258u}) {
        SCOPED_TRACE(d);
        EXPECT_PLB3D_ASSERTION(plb.set_tcl_scalar_index(d, 1), scalar_range);
    }
    // A light scalar past its block lands outside the scalar memory.
    EXPECT_PLB3D_ASSERTION(plb.set_tcl_light_scalar32(24, 1.0f), scalar_range);
}

TEST_F(TclMemory, LoadersPutTheirVectorsAtTheirOctwords) {
    float m[16];
    // Sixteen different values, so a swapped row or column cannot pass unnoticed.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
    // The ids sit at the edges where the base octword changes. The cases fit four octwords per
    // matrix: id 21 is 4 * (21 - 12) = 36, id 47 is 256 + 4 * (47 - 22) = 356, and id 63 is 384 +
    // 4 * (63 - 48) = 444.
    struct Case {
        u8 mat_id;
        u32 first;
    } matrices[] = {{11, 172}, {12, 0}, {21, 36}, {22, 256}, {47, 356}, {48, 384}, {63, 444}};
    for (const Case& c : matrices) {
        SCOPED_TRACE(int(c.mat_id));
        // One index serves the whole matrix: with stride 1 the chip steps to the next octword
        // after each row.
        EXPECT_EQ(vector_indexes([&](Primlib_3d& p) { p.load_tcl_matrix(c.mat_id, m); }), std::vector<u32>{c.first});
        // Row 1 is m[4] to m[7], so the second octword must hold 5, 6, 7 and 8 as floats.
        for (u32 row = 0; row < 4; ++row)
            EXPECT_EQ(octword(c.first + row), (std::vector<u32>{bits(m[4 * row]), bits(m[4 * row + 1]),
                                                                bits(m[4 * row + 2]), bits(m[4 * row + 3])}));
    }
    const float v[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    // Each light vector has a block of eight octwords with the light id added to its base: ambient
    // of light 7 is 40 + 7 = 47, attenuation of light 5 is 80 + 5 = 85. Clip plane 5 is 96 + 5 =
    // 101.
    struct Single {
        const char* name;
        Call call;
        u32 octword;
    } singles[] = {
        {"light ambient", [&](Primlib_3d& p) { p.set_tcl_light_ambient(7, v[0], v[1], v[2], v[3]); }, 47},
        {"light diffuse", [&](Primlib_3d& p) { p.set_tcl_light_diffuse_ptr(1, v); }, 49},
        {"light specular", [&](Primlib_3d& p) { p.set_tcl_light_specular(2, v[0], v[1], v[2], v[3]); }, 58},
        {"light position", [&](Primlib_3d& p) { p.set_tcl_light_position(3, v); }, 67},
        {"light direction", [&](Primlib_3d& p) { p.set_tcl_light_direction(4, v); }, 76},
        {"light attenuation", [&](Primlib_3d& p) { p.set_tcl_light_attenuation(5, v); }, 85},
        {"global ambient", [&](Primlib_3d& p) { p.set_tcl_global_ambient(v[0], v[1], v[2], v[3]); }, 92},
        {"clip plane 5", [&](Primlib_3d& p) { p.set_tcl_user_clip_plane(5, v); }, 101},
        {"specular face 1", [&](Primlib_3d& p) { p.set_tcl_material_specular(v[0], v[1], v[2], v[3], 1); }, 183},
        {"emissive face 0", [&](Primlib_3d& p) { p.set_tcl_material_emissive_ptr(v, 0); }, 176},
    };
    for (const Single& s : singles) {
        SCOPED_TRACE(s.name);
        // This comparison also runs the call, so it has to come before the memory is read.
        EXPECT_EQ(vector_indexes(s.call), std::vector<u32>{s.octword});
        EXPECT_EQ(octword(s.octword), (std::vector<u32>{bits(v[0]), bits(v[1]), bits(v[2]), bits(v[3])}));
    }
    EXPECT_EQ(vector_indexes([&](Primlib_3d& p) { p.load_tcl_matrix184(m); }), std::vector<u32>{184});
    // Octword 187 is the fourth row from 184, and its last component is m[15], which is 16.
    EXPECT_EQ(octword(187)[3], bits(16.0f));
    // Eight separate indexes, where the matrix loaders set one and let the chip step on.
    EXPECT_EQ(vector_indexes([](Primlib_3d& p) { p.set_tcl_material_all(1, 2, 3, 4); }),
              (std::vector<u32>{176, 177, 178, 179, 180, 181, 182, 183}));
    for (u32 o = 176; o <= 183; ++o) EXPECT_EQ(octword(o)[2], bits(3.0f)) << o;

    // The per-light scalars.
    plb.set_tcl_light_scalar16(7, 2.0f);
    plb.set_tcl_light_scalar0(1, 3.0f);
    plb.set_tcl_light_scalar24(0, 4.0f);
    plb.set_tcl_light_scalar32(23, 5.0f);
    // The number in the setter's name is the base and the argument is added to it: 16 + 7 = 23, 0
    // + 1 = 1, 24 + 0 = 24, 32 + 23 = 55. Dword 55 ends the first scalar block, so 23 is the
    // largest argument the last setter can take.
    for (auto [dword, value] : {std::pair{23u, 2.0f}, {1u, 3.0f}, {24u, 4.0f}, {55u, 5.0f}})
        EXPECT_EQ(sim::memory3d_read(mem(), Memory3d::Scalar, dword), bits(value)) << dword;
}

TEST_F(TclMemory, OutOfRangeNumbersAndAnUninitialisedLibraryStopTheProgram) {
    // Four floats are enough even for the matrix loader, because the id check has to stop it
    // before it reads a row.
    const float v[4] = {};
    expect_assertions({
        {"mat_id < 64", [&](Primlib_3d& p) { p.load_tcl_matrix(64, v); }},
        {"lgt_id < 8", [](Primlib_3d& p) { p.set_tcl_light_ambient(8, 0, 0, 0, 0); }},
        {"lgt_id < 8", [&](Primlib_3d& p) { p.set_tcl_light_attenuation(8, v); }},
        {"vect_id < 6", [&](Primlib_3d& p) { p.set_tcl_user_clip_plane(6, v); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_material_specular(0, 0, 0, 0, 2); }},
    });
    // Cleared only after the range cases, which need the flag set to reach their own assertions.
    // The calls below have valid arguments, so nothing but the flag can stop them.
    plb.initialized = false;
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_material_all(0, 0, 0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.write_tcl_scalar(0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.reset_tcl_state(); }},
    });
}

// The copy of octword 94 follows the index that was set, not the position
// the chip has reached; a read-back comes from the chip.
TEST_F(TclMemory, TheEyeVectorCopyFollowsTheIndexSetAndReadsComeFromTheChip) {
    plb.set_tcl_vector_index(94, 1);
    // The vector calls take raw words, so these are the integers 1 to 4 and not floats.
    plb.write_tcl_vector(1, 2, 3, 4);
    EXPECT_EQ(std::vector<u32>(plb.tclVector94, plb.tclVector94 + 4), (std::vector<u32>{1, 2, 3, 4}));
    // Only w is given; x, y and z come from the copy, which is why 1, 2 and 3 survive in the
    // octword.
    plb.set_tcl_eye_vector_w(9.0f);
    EXPECT_EQ(octword(94), (std::vector<u32>{1, 2, 3, bits(9.0f)}));

    plb.set_tcl_vector_index(93, 1);
    plb.write_tcl_vector(5, 6, 7, 8);
    // The chip has stepped on to octword 94 by now, but the index set was 93, so the memory
    // changes and the copy keeps 1 to 4.
    plb.write_tcl_vector(10, 11, 12, 13);
    EXPECT_EQ(octword(94), (std::vector<u32>{10, 11, 12, 13}));
    EXPECT_EQ(plb.tclVector94[0], 1u) << "written past the index that was set";

    // The index is set again because the two writes moved the chip past 94. Copy and memory now
    // differ, so the values read tell which one they came from.
    plb.set_tcl_vector_index(94, 1);
    u32 x = 0, y = 0, z = 0, w = 0;
    plb.read_tcl_vector(&x, &y, &z, &w);
    EXPECT_EQ((std::vector<u32>{x, y, z, w}), (std::vector<u32>{10, 11, 12, 13}));
    EXPECT_EQ(reg3d_shadow(SE_TCL_VECTOR_INDX_REG).word, 0x0001005Eu) << "read before the data";
    // 0x5E is 94 and 0x5F is 95: reading a vector advances the chip's own index, while the shadow
    // keeps the one that was set.
    EXPECT_EQ(QRL_regr32(SE_TCL_VECTOR_INDX_REG), 0x0001005Fu);
    u32 next[4];
    plb.read_tcl_vector_ptr(next);
    EXPECT_EQ(next[0], bits(0.0f)) << "octword 95 as the chip moved on";

    plb.set_tcl_vector_index(102, 1);
    const u32 kept[4] = {7, 7, 7, 7};
    plb.write_tcl_vector_ptr(kept);
    EXPECT_EQ(plb.tclVector102[3], 7u);

    // Dword 130 is selected twice because the write moves the scalar index on as well.
    plb.set_tcl_scalar_index(130, 1);
    plb.write_tcl_scalar(1.0f);
    plb.set_tcl_scalar_index(130, 1);
    EXPECT_EQ(plb.read_tcl_scalar(), 1.0f);
}

TEST_F(TclMemory, AStuckVectorEntryShowsInTheReadBack) {
    // Entry 377 is 94 * 4 + 1, the y component. With bit 0 held at 1 the written 4 reads back as
    // 5; the other three values are even, so the fault would show if it hit them too.
    open("fault = stuck_3d_memory vector 377 0x1 1\n");
    plb.setInitialized();
    plb.set_tcl_vector_index(94, 1);
    plb.write_tcl_vector(2, 4, 6, 8);
    plb.set_tcl_vector_index(94, 1);
    u32 x = 0, y = 0, z = 0, w = 0;
    plb.read_tcl_vector(&x, &y, &z, &w);
    EXPECT_EQ((std::vector<u32>{x, y, z, w}), (std::vector<u32>{2, 5, 6, 8}));
}

// Step by step: the vertex processor's status bit, nineteen zeros past the
// shadows, the input vector addresses from their shadows, both memories
// filled with 0.0 and the scalars once more.
TEST_F(TclMemory, ResetWritesItsStepsInOrderAndClearsBothMemories) {
    // Fills both memories with a non-zero value first, as the final checks for 0 would otherwise
    // prove nothing.
    plb.fill_tcl_memory(1.5f);
    // Bit 8 is set here and gone from the first expected write, while bit 0 stays: the reset
    // changes the one bit and keeps the rest of the shadow.
    reg3d_shadow(SE_VAP_CNTL_STATUS).word = 0x101;
    reg3d_shadow(SE_VTE_CNTL).word = 0x55;
    std::vector<Write> expected = {{SE_VAP_CNTL_STATUS, 0x1}};
    for (u32 reg : {SE_TCL_OUTPUT_VTX_COMP_SEL, SE_TCL_MATRIX_SEL_0, SE_TCL_MATRIX_SEL_1, SE_TCL_MATRIX_SEL_2,
                    SE_TCL_MATRIX_SEL_3, SE_TCL_MATRIX_SEL_4, SE_TCL_UCP_VTX_BLEND_CNTL, SE_TCL_TEX_PROC_CNTL_0,
                    SE_TCL_TEX_PROC_CNTL_1, SE_TCL_TEX_PROC_CNTL_2, SE_TCL_TEX_PROC_CNTL_3, SE_TCL_TEX_CYL_WRAP_CNTL,
                    SE_TCL_LIGHT_MODEL_CNTL_0, SE_TCL_LIGHT_MODEL_CNTL_1, SE_TCL_PER_LIGHT_CNTL_0,
                    SE_TCL_PER_LIGHT_CNTL_1, SE_TCL_PER_LIGHT_CNTL_2, SE_TCL_PER_LIGHT_CNTL_3, SE_VTE_CNTL})
        expected.push_back({reg, 0});
    expected.insert(expected.end(), {{SE_TCL_INPUT_VTX_VECTOR_ADDR_0, 0},
                                     {SE_TCL_INPUT_VTX_VECTOR_ADDR_1, 0x00000302},
                                     {SE_TCL_INPUT_VTX_VECTOR_ADDR_2, 0x09080706},
                                     {SE_TCL_INPUT_VTX_VECTOR_ADDR_3, 0x00000B0A}});
    // Each block needs its own index write because the gaps between blocks are not valid indexes;
    // within a block the stride does the stepping.
    auto scalars = [&] {
        for (auto [first, count] : {std::pair{0u, 56u}, {128u, 4u}, {256u, 2u}}) {
            expected.push_back({SE_TCL_SCALAR_INDX_REG, STRIDE_1 | first});
            for (u32 i = 0; i < count; ++i) expected.push_back({SE_TCL_SCALAR_DATA_REG, 0});
        }
    };
    // An octword takes four data writes, so the first block alone is one index followed by 432
    // zeros.
    for (auto [first, count] : {std::pair{0u, 108u}, {128u, 64u}, {256u, 108u}, {384u, 64u}}) {
        expected.push_back({SE_TCL_VECTOR_INDX_REG, STRIDE_1 | first});
        for (u32 i = 0; i < 4 * count; ++i) expected.push_back({SE_TCL_VECTOR_DATA_REG, 0});
    }
    scalars();
    scalars();

    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.reset_tcl_state(); }), expected);
    EXPECT_EQ(reg3d_shadow(SE_VTE_CNTL).word, 0x55u) << "written past its shadow";
    // ASSERT ends the test at the first entry that is not 0 instead of reporting thousands of
    // them.
    for (u32 e = 0; e < mem().of(Memory3d::Vector).size(); ++e)
        ASSERT_EQ(mem().of(Memory3d::Vector)[e], 0u) << "vector entry " << e;
    for (u32 e = 0; e < mem().of(Memory3d::Scalar).size(); ++e)
        ASSERT_EQ(mem().of(Memory3d::Scalar)[e], 0u) << "scalar dword " << e;
    EXPECT_TRUE(mem().log.empty());
}

}  // namespace
