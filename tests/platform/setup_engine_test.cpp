// The simulated setup engine on its own: primitives assembled from the data
// port, the arrays (by index and as a list) and the vertex-state bank, the
// same from command-processor packets as from host writes, the record of
// the last 256, and what it logs and ignores.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;
using namespace sim::setup_engine_reg;
using Dwords = std::vector<u32>;

constexpr u32 ST_CLR_0_PKD = 88, ST_CLR_1_PKD = 89, ST_TEX_0_S = 40, ST_CLR_0_R = 8;

class SetupEngineTest : public SimTest {
  protected:
    sim::Adapter& start(const std::string& text = "") {
        boot(text);
        board_ = sim::current().boards()[0].get();
        w(MC_FB_LOCATION, 0x01FF0000);  // video memory from chip address 0
        return *board_;
    }
    void w(u32 off, u32 v) { board_->regs().write(off, 4, v); }
    const sim::SetupEngineState& se() const { return board_->blocks().setup_engine; }
    const sim::SetupPrimitive& last() const { return se().primitives.back(); }
    void put_vram(u32 at, const Dwords& words) { std::memcpy(board_->vram() + at, words.data(), 4 * words.size()); }
    static u32 vf(u32 verts, u32 walk, u32 type) { return verts << 16 | walk << 4 | type; }
    static Dwords vertex_dwords(const sim::SetupPrimitive& p, size_t i) { return p.vertices.at(i).dwords; }
    // A vertex of nine dwords, distinct per vertex.
    static Dwords nine(u32 seed) {
        Dwords v;
        for (u32 k = 0; k < 9; ++k) v.push_back(seed * 0x100 + k);
        return v;
    }
    // Walk 3, z, w, two packed colours and one texture set of three.
    void triangle_by_data_port() {
        w(SE_VTX_FMT_0, 0x2803);
        w(SE_VTX_FMT_1, 3);
        w(SE_VF_CNTL, vf(3, 3, 4));
        for (u32 i = 0; i < 3; ++i)
            for (u32 d : nine(i + 1)) w(SE_PORT_DATA0, d);
    }
    // Two arrays in video memory: array 0 of 2 dwords with stride 3 at
    // 0x1000, array 1 of 1 dword with stride 1 at 0x2000.
    void two_arrays() {
        put_vram(0x1000, {0xA0, 0xA1, 0xEE, 0xB0, 0xB1, 0xEE, 0xC0, 0xC1, 0xEE});
        put_vram(0x2000, {0x10, 0x11, 0x12});
        w(SE_VTX_NUM_ARRAYS, 2);
        w(SE_VTX_AOS_ATTR01, 1u << 24 | 1u << 16 | 3u << 8 | 2u);
        w(SE_VTX_AOS_ADDR0, 0x1000);
        w(SE_VTX_AOS_ADDR0 + 4, 0x2000);
    }
    static const Dwords V0, V1, V2;
    sim::Adapter* board_ = nullptr;
};
const Dwords SetupEngineTest::V0{0xA0, 0xA1, 0x10}, SetupEngineTest::V1{0xB0, 0xB1, 0x11},
    SetupEngineTest::V2{0xC0, 0xC1, 0x12};

TEST_F(SetupEngineTest, AWalkThreePrimitiveTakesItsVerticesFromTheDataPortByItsFormats) {
    start();
    triangle_by_data_port();
    ASSERT_EQ(se().assembled, 1u);
    const sim::SetupPrimitive& p = last();
    EXPECT_EQ(p.type, 4u);
    EXPECT_EQ(p.walk, 3u);
    EXPECT_EQ(p.fmt_0, 0x2803u);
    EXPECT_EQ(p.fmt_1, 3u);
    ASSERT_EQ(p.vertices.size(), 3u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(vertex_dwords(p, i), nine(i + 1)) << "vertex " << i;
    EXPECT_FALSE(se().open);
    EXPECT_TRUE(se().log.empty());
}

// The same triangle as one-register type-0 packets through the command
// processor's queue reaches the engine as the host's writes do.
TEST_F(SetupEngineTest, PacketsThroughTheCommandProcessorAssembleAsHostWritesDo) {
    start();
    triangle_by_data_port();
    const sim::SetupPrimitive by_host = last();
    load_microcode(board_->regs());
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    auto packet = [&](u32 reg, u32 v) {
        w(CP_CSQ_APER_PRIMARY, reg / 4);
        w(CP_CSQ_APER_PRIMARY, v);
    };
    packet(SE_VF_CNTL, vf(3, 3, 4));
    for (u32 i = 0; i < 3; ++i)
        for (u32 d : nine(i + 1)) packet(SE_PORT_DATA0, d);
    ASSERT_EQ(se().assembled, 2u);
    EXPECT_EQ(last().vertices.size(), 3u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(vertex_dwords(last(), i), vertex_dwords(by_host, i));
}

TEST_F(SetupEngineTest, AnIncompletePrimitiveIsDiscardedAndStrayWordsAreLoggedAndIgnored) {
    start();
    w(SE_VTX_FMT_0, 0);
    w(SE_VTX_FMT_1, 0);
    w(SE_PORT_DATA0, 0x11);  // nothing open
    w(SE_PORT_IDX0, 0x22);
    w(SE_VF_CNTL, vf(2, 3, 2));
    w(SE_PORT_DATA0, 1), w(SE_PORT_DATA0, 2), w(SE_PORT_DATA0, 3);  // one vertex and a half
    w(SE_VF_CNTL, vf(1, 3, 1));
    w(SE_PORT_DATA0, 7), w(SE_PORT_DATA0, 8);
    ASSERT_EQ(se().assembled, 1u) << "only the point";
    EXPECT_EQ(vertex_dwords(last(), 0), (Dwords{7, 8}));
    ASSERT_EQ(se().log.size(), 3u);
    EXPECT_EQ(se().log[0], "SE_PORT_DATA0 00000011 with no open primitive of its walk, ignored");
    EXPECT_EQ(se().log[1], "SE_PORT_IDX0 00000022 with no open primitive of its walk, ignored");
    EXPECT_EQ(se().log[2], "SE_VF_CNTL 00010031: incomplete primitive of type 2, walk 3 discarded");
}

TEST_F(SetupEngineTest, TheRecordKeepsTheLast256PrimitivesAndAnEmptyOneCompletesAtOnce) {
    start();
    w(SE_VTX_FMT_0, 0);
    w(SE_VTX_FMT_1, 0);
    for (u32 i = 0; i < 300; ++i) {
        w(SE_VF_CNTL, vf(1, 3, 1));
        w(SE_PORT_DATA0, i), w(SE_PORT_DATA0, 0);
    }
    EXPECT_EQ(se().assembled, 300u);
    ASSERT_EQ(se().primitives.size(), 256u);
    EXPECT_EQ(vertex_dwords(se().primitives.front(), 0)[0], 44u);
    EXPECT_EQ(vertex_dwords(se().primitives.back(), 0)[0], 299u);
    w(SE_VF_CNTL, vf(0, 3, 4));
    EXPECT_EQ(se().assembled, 301u);
    EXPECT_TRUE(last().vertices.empty());
    EXPECT_FALSE(se().open);
}

TEST_F(SetupEngineTest, AWalkTwoPrimitiveFetchesItsVerticesFromTheArraysAtOnce) {
    start();
    two_arrays();
    w(SE_VF_CNTL, vf(3, 2, 4));
    ASSERT_EQ(se().assembled, 1u);
    ASSERT_EQ(last().vertices.size(), 3u);
    EXPECT_EQ(vertex_dwords(last(), 0), V0);
    EXPECT_EQ(vertex_dwords(last(), 1), V1);
    EXPECT_EQ(vertex_dwords(last(), 2), V2);
}

// Walk 1: 16-bit indices two a dword, the rest of the last dword ignored;
// type 7 takes a value after each group of three; bit 11 one index a dword.
TEST_F(SetupEngineTest, AWalkOnePrimitiveFetchesTheVerticesItsIndicesName) {
    struct Case {
        const char* name;
        u32 vf_cntl;
        Dwords words;
        std::vector<Dwords> vertices;
        Dwords values;
    };
    const Case cases[] = {
        {"16-bit, the high half a real next index", vf(3, 1, 4), {0x00010000, 0x00030002}, {V0, V1, V2}, {}},
        {"16-bit, odd count", vf(3, 1, 4), {0x00000002, 0xDEAD0001}, {V2, V0, V1}, {}},
        {"type 7, a value after the group", vf(4, 1, 7), {0x00010000, 0x00550002, 0xDEAD0001}, {V0, V1, V2, V1},
         {0x55}},
        {"type 7, the value of the last whole group awaited", vf(3, 1, 7), {0x00010002, 0x00660000},
         {V2, V1, V0}, {0x66}},
        {"32-bit indices", vf(2, 1, 2) | 1u << 11, {2, 1}, {V2, V1}, {}},
    };
    start();
    two_arrays();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u64 before = se().assembled;
        w(SE_VF_CNTL, c.vf_cntl);
        for (size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(se().assembled, before) << "complete before word " << i;
            w(SE_PORT_IDX0, c.words[i]);
        }
        ASSERT_EQ(se().assembled, before + 1);
        ASSERT_EQ(last().vertices.size(), c.vertices.size());
        for (size_t i = 0; i < c.vertices.size(); ++i) EXPECT_EQ(vertex_dwords(last(), i), c.vertices[i]);
        EXPECT_EQ(last().triangle_values, c.values);
    }
    EXPECT_TRUE(se().log.empty());
}

// Array addresses go through chip space: video memory, PCI GART pages; an
// address that maps nowhere reads 0 and is logged.
TEST_F(SetupEngineTest, ArrayDwordsComeThroughChipSpace) {
    start();
    sim::Machine& m = sim::current();
    constexpr u32 GART = 0x40000000, TABLE = 0x300000, PAGE_AT = 0x401000;
    const u32 entry = PAGE_AT;
    std::memcpy(m.lin_base() + TABLE, &entry, 4);
    const u32 in_page[2] = {0x5150, 0x5151};
    std::memcpy(m.lin_base() + PAGE_AT + 0x20, in_page, 8);
    w(AIC_PT_BASE, TABLE), w(AIC_LO_ADDR, GART), w(AIC_HI_ADDR, GART + 0x1000), w(AIC_CTRL, 1);
    put_vram(0x3000, {0xF0, 0xF1});
    struct Case {
        const char* name;
        u32 address;
        Dwords vertex;
        size_t log_lines;
    };
    const Case cases[] = {{"video memory", 0x3000, {0xF0, 0xF1}, 0},
                          {"PCI GART page", GART + 0x20, {0x5150, 0x5151}, 0},
                          {"mapped nowhere", 0x30000000, {0, 0}, 1}};
    w(SE_VTX_NUM_ARRAYS, 1);
    w(SE_VTX_AOS_ATTR01, 2u << 8 | 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board_->blocks().setup_engine.log.clear();
        w(SE_VTX_AOS_ADDR0, c.address);
        w(SE_VF_CNTL, vf(1, 2, 1));
        EXPECT_EQ(vertex_dwords(last(), 0), c.vertex);
        EXPECT_EQ(se().log.size(), c.log_lines);
    }
    EXPECT_EQ(se().log.at(0), "vertex 0 of array 0 at 30000000 outside chip memory, read as 0");
}

// Walk 0: the pairs since the last vertex and the position component that
// completes it; the end of packet closes the primitive.  The index form
// sends the same vertices through the state-index list.
TEST_F(SetupEngineTest, AWalkZeroVertexIsThePairsWrittenUpToItsPosition) {
    start();
    auto state = [&](u32 index, u32 v) { w(SE_VTX_ST_POS_0_X_4 + 4 * index, v); };
    const std::vector<std::pair<u32, u32>> pairs = {{ST_CLR_0_PKD, 0x11223344}, {ST_CLR_1_PKD, 0x55}, {ST_TEX_0_S, 0x60},
                                                    {0, 0x70}, {1, 0x71}, {2, 0x72}, {3, 0x73}};
    state(ST_CLR_0_R, 0x3F800000);  // stored only: nothing is open
    w(SE_VTX_FMT_0, 0x7803);
    w(SE_VF_CNTL, vf(2, 0, 4));
    for (const auto& [index, v] : pairs) state(index, v);
    state(ST_CLR_1_PKD, 0x56);  // no packed colour 0 for the second vertex
    state(96, 0x80), state(97, 0x81);
    EXPECT_EQ(se().assembled, 0u) << "open until the end of packet";
    w(SE_VTX_ST_END_OF_PKT, 0);
    ASSERT_EQ(se().assembled, 1u);
    const sim::SetupPrimitive by_register = last();
    ASSERT_EQ(by_register.vertices.size(), 2u);
    EXPECT_EQ(by_register.vertices[0].states, pairs);
    EXPECT_EQ(by_register.vertices[0].colour0, (Dwords{0x11223344}));
    EXPECT_EQ(by_register.vertices[1].states.size(), 3u);
    EXPECT_EQ(by_register.vertices[1].colour0, (Dwords{0x3F800000, 0, 0, 0})) << "R, G, B and A of the bank";

    // The index form: entries 0-6 name the first vertex's indices.
    w(SE_VTX_STATE_CNTL, 1u << 18);
    w(SE_VTX_STATE_IND_REG_0, 0x00'28'59'58);
    w(SE_VTX_STATE_IND_REG_0 + 4, 0x00'03'02'01);
    w(SE_VF_CNTL, vf(1, 0, 4));
    for (u32 k = 0; k < pairs.size(); ++k) state(k, pairs[k].second);
    w(SE_VTX_ST_END_OF_PKT, 0);
    ASSERT_EQ(se().assembled, 2u);
    EXPECT_EQ(last().vertices.at(0).states, by_register.vertices[0].states);
    EXPECT_EQ(last().vertices.at(0).colour0, by_register.vertices[0].colour0);

    // An entry above 103 drops its value.
    w(SE_VTX_STATE_IND_REG_0, 0x70);
    state(0, 0x99);
    EXPECT_EQ(se().log.back(), "state-index entry 0 names index 112, value 00000099 dropped");
}

}  // namespace
