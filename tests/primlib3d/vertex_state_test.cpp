// Immediate-mode vertex submission: the vertex-state bank written through
// its shadows, the state-index registers, the begin / end protocol with its
// vertex count, and the registers each attribute emitter writes.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/primlib3d/lib3d_fixture.h"

namespace {
using namespace qrl_3d;

// The bank is a run of 32-bit registers, one per state index. Index 100 therefore lies 400 bytes
// above the base, at the 0x2490 the first test expects.
constexpr u32 state(u32 index) { return SE_VTX_ST_POS_0_X_4 + 4 * index; }
// Each of these registers packs four state indices, one per byte, lowest entry in the lowest byte.
// Entry 62 is in register 62 / 4 = 15 at bit 16, and entry 63 is in the same register at bit 24.
constexpr u32 index_reg(u32 r) { return SE_VTX_STATE_IND_REG_0 + 4 * r; }
u32 bits(float f) { return std::bit_cast<u32>(f); }

using VertexState = Lib3dTest;

TEST_F(VertexState, WriteVertexStateGoesThroughTheShadowsWhichEndPrimitiveSends) {
    // Four values from index 100 fill slots 100 to 103. The last of them is SE_VTX_ST_END_OF_PKT,
    // so the 4 stays in that register's shadow and end_primitive() sends it again later.
    const u32 v[4] = {1, 2, 3, 4};
    record();
    lib.write_vertex_state(100, 4, v);
    EXPECT_EQ(writes(), (std::vector<Write>{{0x2490, 1}, {0x2494, 2}, {0x2498, 3}, {0x249C, 4}}));
    EXPECT_EQ(reg3d_shadow(SE_VTX_ST_END_OF_PKT).word, 4u);
    lib.begin_primitive(4);
    lib.emit_position2(false, 1.0f, 2.0f);
    // Restarting the record here keeps the position writes out, so the one write compared below is
    // end_primitive()'s own.
    record();
    lib.end_primitive();
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VTX_ST_END_OF_PKT, 4}}));
    // Both ends of the range are refused: a negative start, and a run of two from 103, which would
    // need a slot 104.
    EXPECT_ASSERTION(lib.write_vertex_state(-1, 1, v), "Assertion failed: 0, file plb3d");
    EXPECT_ASSERTION(lib.write_vertex_state(103, 2, v), "Assertion failed: 0, file plb3d");
}

TEST_F(VertexState, StateIndicesAreWrittenOnceAfterAllEntriesAreIn) {
    trace_on();
    const u32 data[] = {5, 70};
    record();
    // Two entries that share a register must give one write with both bytes in place. The 70 draws
    // a warning but is still written; the 5 passes silently.
    lib.set_vertex_state_indices(62, 2, data);
    EXPECT_EQ(writes(), (std::vector<Write>{{index_reg(15), 70u << 24 | 5u << 16}}));
    EXPECT_EQ(traced(), "\nWARNING: SE_VTX_STATE_IND_REG_15.ADDR_63 is being set to 70\n");
    record();
    // The same two values now straddle a register boundary: entry 3 is the top byte of register 0
    // and entry 4 the low byte of register 1, hence two writes.
    lib.set_vertex_state_indices(3, 2, data);
    // An offset of 64 with a count of 0 still meets offset + count <= 64 and adds no write.
    lib.set_vertex_state_indices(64, 0, data);
    EXPECT_EQ(writes(), (std::vector<Write>{{index_reg(0), 5u << 24}, {index_reg(1), 70}}));
    // 60 + 5 = 65 is one entry too many. The array holds just two values, so the range has to be
    // checked before the data is read.
    EXPECT_ASSERTION(lib.set_vertex_state_indices(60, 5, data),
                "Assertion failed: \\(offset \\+ num_indices\\) <= 64");
    const u32 wide[] = {128};
    EXPECT_ASSERTION(lib.set_vertex_state_indices(0, 1, wide),
                "Assertion failed: data_ptr\\[indx\\] < 128");
}

TEST_F(VertexState, APrimitiveStaysOpenUntilAVertexIsComplete) {
    reg3d_shadow(SE_VF_CNTL).word = 0xFFFF0040;  // a count and the colour-order bit
    record();
    // The upper half of the old shadow is dropped and 0x40 is kept. Of 0x15 only the low four bits
    // go in, so the register gets 0x40 | 5 = 0x45.
    lib.begin_primitive(0x15);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VF_CNTL, 0x45}}));
    record();
    // Without a complete vertex the end request writes nothing and leaves the primitive open,
    // which is why the immediate flag still can't be changed on the next check.
    lib.end_primitive();
    EXPECT_TRUE(writes().empty());
    EXPECT_ASSERTION(lib.set_immediate_flag(true), "Assertion failed: !openGLStaticData.begin");

    // With true the call sets the second position, which does not complete a vertex. Only the call
    // with false raises num_verts, and that lets end_primitive() close the primitive.
    lib.emit_position3(true, 1, 2, 3);
    lib.emit_position3(true, 1, 2, 3);
    EXPECT_EQ(lib.openGLStaticData.num_verts, 0);
    lib.emit_position3(false, 1, 2, 3);
    EXPECT_EQ(lib.openGLStaticData.num_verts, 1);
    lib.end_primitive();
    EXPECT_FALSE(lib.openGLStaticData.begun);
    lib.set_immediate_flag(true);
    EXPECT_ASSERTION(lib.emit_position2(false, 0, 0), "Assertion failed: openGLStaticData.begin");
    EXPECT_ASSERTION(lib.end_primitive(), "Assertion failed: openGLStaticData.begin");
}

TEST_F(VertexState, EachEmitterWritesItsRegistersInOrder) {
    lib.begin_primitive(1);
    // Each row pairs bank slots with the floats expected there, in write order. The values differ
    // within a row so that swapped components show. Texture sets start at 40 + 4 * set: 44 for set
    // 1, 60 for set 5. A three-component emitter must leave the fourth slot alone.
    const struct {
        const char* name;
        std::function<void(Primlib_3d&)> call;
        std::vector<u32> indices;
        std::vector<float> values;
    } cases[] = {
        {"position2", [](Primlib_3d& l) { l.emit_position2(false, 1, 2); }, {96, 97}, {1, 2}},
        {"second position2", [](Primlib_3d& l) { l.emit_position2(true, 1, 2); }, {72, 73}, {1, 2}},
        {"position3", [](Primlib_3d& l) { l.emit_position3(false, 1, 2, 3); }, {100, 101, 102}, {1, 2, 3}},
        {"position4", [](Primlib_3d& l) { l.emit_position4(false, 1, 2, 3, 4); }, {0, 1, 2, 3}, {1, 2, 3, 4}},
        {"second position4", [](Primlib_3d& l) { l.emit_position4(true, 1, 2, 3, 4); }, {72, 73, 74, 75}, {1, 2, 3, 4}},
        {"normal", [](Primlib_3d& l) { l.emit_normal(false, 1, 2, 3); }, {4, 5, 6}, {1, 2, 3}},
        {"second normal", [](Primlib_3d& l) { l.emit_normal(true, 1, 2, 3); }, {76, 77, 78}, {1, 2, 3}},
        {"colour 7", [](Primlib_3d& l) { l.emit_color3(7, 1, 2, 3); }, {36, 37, 38}, {1, 2, 3}},
        {"user colour", [](Primlib_3d& l) { l.emit_color4(8, 1, 2, 3, 4); }, {80, 81, 82, 83}, {1, 2, 3, 4}},
        {"texture set 5", [](Primlib_3d& l) { l.emit_texcoord4(5, 1, 2, 3, 4); }, {60, 61, 62, 63}, {1, 2, 3, 4}},
        {"texture set 1", [](Primlib_3d& l) { l.emit_texcoord3(1, 1, 2, 3); }, {44, 45, 46}, {1, 2, 3}},
        {"point size", [](Primlib_3d& l) { l.emit_point_size(1); }, {64}, {1}},
        {"fog", [](Primlib_3d& l) { l.emit_fog(1); }, {65}, {1}},
        {"second shininess", [](Primlib_3d& l) { l.emit_shininess(true, 1); }, {67}, {1}},
        {"blend weight 3", [](Primlib_3d& l) { l.emit_blend_weight(3, 1); }, {71}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record();
        c.call(lib);
        std::vector<Write> expected;
        // The two lists of a row must have the same length, because the loop runs over the indices
        // and reads the values alongside.
        for (size_t i = 0; i < c.indices.size(); ++i) expected.push_back({state(c.indices[i]), bits(c.values[i])});
        EXPECT_EQ(writes(), expected);
    }
    record();
    // The four selectors become one word, first one lowest: 1 | 2 << 8 | 3 << 16 | 63 << 24 =
    // 0x3F030201. Packed colours go out unchanged, and colour 8 has slot 99 because slot 96
    // already belongs to position2.
    lib.emit_matrix_select(1, 2, 3, 63);
    lib.emit_color_packed(2, 0x11223344);
    lib.emit_color_packed(8, 0x55667788);
    EXPECT_EQ(writes(), (std::vector<Write>{{state(7), 0x3F030201}, {state(90), 0x11223344}, {state(99), 0x55667788}}));
    // Only the bank's own writes change its shadows.
    EXPECT_EQ(reg3d_shadow(state(7)).word, 0u);
}

TEST_F(VertexState, EmittersRefuseWhatTheBankDoesNotHave) {
    // Each argument is the first one out of range; the previous test passes 8, 5, 3 and 63 to show
    // the last good ones. The texts are patterns, so parentheses are escaped, and "0" stands for
    // an assertion that fails unconditionally.
    const struct {
        void (*call)(Primlib_3d&);
        const char* text;
    } failures[] = {
        {[](Primlib_3d& l) { l.emit_color4(9, 0, 0, 0, 0); }, "0"},
        {[](Primlib_3d& l) { l.emit_color_packed(9, 0); }, "0"},
        {[](Primlib_3d& l) { l.emit_texcoord1(6, 0); }, "tex_id < 6"},
        {[](Primlib_3d& l) { l.emit_blend_weight(4, 0); }, "bw_id < 4"},
        {[](Primlib_3d& l) { l.emit_matrix_select(0, 0, 0, 64); },
         "\\(ms0 < 64\\) && \\(ms1 < 64\\) && \\(ms2 < 64\\) && \\(ms3 < 64\\)"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.text);
        restart_with_new_object();
        EXPECT_ASSERTION_BEFORE_ANY_WRITE(f.call(lib), std::string("Assertion failed: ") + f.text + ", file plb3d");
    }
    // This object was never initialised, so even a valid fog value must stop at the initialisation
    // check.
    Lib fresh;
    EXPECT_ASSERTION(fresh.emit_fog(0), "Assertion failed: this->getInitialized\\(\\)");
}

}  // namespace
