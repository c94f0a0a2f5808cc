// The standard 3D back end on a simulated board: vertex formats from a
// description word, the direct draws and what the setup engine assembles
// from them, draw_primitive's four walks with their index, stream and state
// forms, and its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "primlib/backends/primlib3d_std.h"
#include "qrl/regmap.h"
#include "tests/primlib3d/plb3d_fixture.h"

namespace {
using namespace qrl_3d;
using Dwords = std::vector<u32>;

// Passed as the second argument of set_output_vertex_format(), this makes it copy the input
// formats; another value is decoded as a description word.
constexpr u32 COPY = 0x7FFFFFFF;
constexpr u32 ARRAY_AT = 0x100000;  // chip address of the uploaded arrays, in video memory
// State registers lie four bytes apart, so index 88 is 0x160 bytes above the first. The walk 0
// tests name their expected registers by this index.
constexpr u32 backend_state(u32 index) { return SE_VTX_ST_POS_0_X_4 + 4 * index; }

// Runs the library against the simulated board and offers two views of a draw: the reservations
// and register writes that the library issued, and the primitives that the setup engine built from
// them.
class StdBackend : public Plb3dTest {
  protected:
    void SetUp() override {
        Plb3dTest::SetUp();
        // The object comes from instance() and is not built by the fixture, so it is made current
        // and given its defaults again for each test. Shadows therefore start from the defaults
        // and not from zero, which is why several tests change single bits of them.
        lib = PrimLib3D_std::instance();
        plb_3d_test_set_current(lib);
        lib->init_3d_defaults();
    }
    const sim::SetupEngineState& engine() const { return sim::current().boards()[0]->blocks().setup_engine; }
    // Calling back() on an empty list is undefined, so a draw must have been assembled before this
    // is used.
    const sim::SetupPrimitive& last() const { return engine().primitives.back(); }
    // The expected text stops at the comma after the file name, which leaves the line number of
    // the assertion out of the match.
    static std::string std_assertion(const std::string& text) {
        return literal("Assertion failed: " + text + ", file plb3dstd,");
    }
    // A primitive over `n` vertices whose words are distinct: word k of
    // vertex i holds 0x1000 i + k.
    ZEL_Primitive primitive(u32 n, u8 walk, u8 type) {
        // The count is narrowed to 16 bits while the loop below runs over the full n, so n must
        // stay below 65536 or the loop would write past the vertices.
        ZEL_Primitive p(static_cast<u16>(n), walk, type);
        for (u32 i = 0; i < n; ++i)
            for (u32 k = 0; k < 95; ++k) {
                // The word number k stays below 95 and so never reaches the 0x1000 step between
                // vertices; each value names one vertex and one word. The copy goes by bytes
                // because the words cross fields of different types.
                const u32 v = 0x1000 * i + k;
                std::memcpy(reinterpret_cast<u8*>(&p.vertices[i]) + 4 * k, &v, 4);
            }
        return p;
    }
    // Must stay in step with the fill in primitive(): word 16 of vertex 1 is 0x1010 in both. The
    // expected values of the later tests rest on this.
    static u32 word(u32 vertex, u32 k) { return 0x1000 * vertex + k; }
    static std::string hex(u32 v) {
        char text[12];
        // Eight upper-case digits with leading zeros, the same form steps() prints, since the two
        // are compared as text.
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }
    // The FIFO reservations and register writes since record(), in their
    // order: "fifo 1", "w32 2084=00030034".
    std::vector<std::string> steps() const {
        std::vector<std::string> t;
        const auto& log = sim::current().access_log;
        size_t next = 0;
        // Runs one step past the end of the log, so that a reservation made after the last access
        // is still listed.
        for (size_t i = 0; i <= log.size(); ++i) {
            // A reservation stores the length the log had when it was made, so those with log_at
            // up to i belong before access i. The single forward index relies on the reservations
            // being in ascending order.
            for (; next < reservations().size() && reservations()[next].log_at <= i; ++next)
                t.push_back("fifo " + std::to_string(reservations()[next].entries));
            if (i < log.size() && log[i].kind == sim::AccessRecord::Mmio && log[i].write) {
                char text[32];
                // The remainder keeps the low 16 bits of the address, the register offset that the
                // expected strings use.
                std::snprintf(text, sizeof text, "w32 %04X=%08X", log[i].addr % 0x10000, log[i].value);
                t.push_back(text);
            }
        }
        return t;
    }
    // What was traced since trace_on() or the last call.
    std::string traced() {
        const std::string all = trace();
        // seen_ is the length of trace already handed out. The min() covers a trace that has
        // become shorter, for which substr() would otherwise throw.
        const std::string since = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return since;
    }
    void tracing() {
        trace_on();
        // The result is dropped on purpose: this moves seen_ past whatever was traced earlier, so
        // the next traced() starts at the test's own output.
        traced();
    }
    size_t seen_ = 0;

  public:
    // What the fault table sends, and the vertices the library sent: each
    // vertex's dwords, or for walk 0 its colour 0.
    std::vector<Dwords> sent;
    // The three senders are public because the fault table takes their addresses as
    // &StdBackend::name inside a derived test class, which C++ does not allow for protected
    // members.
    void send_triangle() {
        const VertexT1 v[3] = {{1, 2, 3, 1, 0x11, 0x12, 0, 0, 0}, {4, 5, 6, 1, 0x21, 0x22, 0, 0, 0},
                               {7, 8, 9, 1, 0x31, 0x32, 0, 0, 0}};
        lib->draw_triangle_t1(&v[0], &v[1], &v[2]);
        sent.clear();
        // Reads each vertex as nine consecutive dwords, the layout that also goes to the data
        // port, so floats are compared by their bits.
        for (const VertexT1& x : v) sent.emplace_back(reinterpret_cast<const u32*>(&x), reinterpret_cast<const u32*>(&x) + 9);
    }
    void send_array() {
        u32* memory = reinterpret_cast<u32*>(sim::current().boards()[0]->vram() + ARRAY_AT);
        // The array has to be in video memory before the draw, because the engine fetches it from
        // there when the draw is started.
        for (u32 k = 0; k < 18; ++k) memory[k] = 0xA000 + k;
        lib->draw_vertices_t1({2, 2, 1}, ARRAY_AT);
        sent = {Dwords(memory, memory + 9), Dwords(memory + 9, memory + 18)};
    }
    void send_state_indices() {
        ZEL_Primitive p = primitive(2, 0, 4);
        p.vtx_fmt_0 = 0x2803;
        p.vtx_fmt_1 = 3;
        p.state_index = 1;
        lib->draw_primitive(p);
        // Word 16 is the packed colour 0. One dword a vertex is enough here, since the fault test
        // falls back to colour0 for vertices without dwords.
        sent = {{word(0, 16)}, {word(1, 16)}};
    }

  protected:
    PrimLib3D_std* lib = nullptr;
};

// ---------------------------------------------------------------------------
// Vertex formats from a description word
// ---------------------------------------------------------------------------

TEST_F(StdBackend, ADescriptionWordGivesTheFormatsAndTheDwordCount) {
    struct Case {
        const char* name;
        u32 description, count, fmt_0, fmt_1;
    };
    // The count starts at 2 for x and y. VertexT1 adds two position words, two packed colours and
    // three coordinates: 2 + 2 + 2 + 3 = 9. VertexF1 has two colours of four floats and two
    // coordinates: 2 + 2 + 8 + 2 = 14. Colour bit 3 alone adds nothing, as it counts only together
    // with bit 2.
    const Case cases[] = {
        {"VertexT1", 0x1193, 9, 0x2803, 3},
        {"VertexF1: colours of four floats", 0x16F, 14, 0x3 | 3u << 11 | 3u << 13, 2},
        {"a third coordinate alone", 1u << 13, 3, 0, 1u << 3},
        {"colour bit 3 without bit 2", 1u << 3, 2, 0, 0},
        {"4 blend weights", 4u << 21, 6, 4u << 2, 0},
        {"normal and second position", 1u << 16 | 1u << 17 | 1u << 18 | 1u << 19 | 1u << 20, 12,
         1u << 6 | 0xFu << 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds bits on both sides of the rule: bit 27 and the top bits of the second format must
        // survive, while bit 7 must be cleared by a description that does not ask for it.
        reg3d_shadow(SE_VTX_FMT_0).word = 1u << 27 | 1u << 7;
        reg3d_shadow(SE_VTX_FMT_1).word = 0xFFFC0000;
        reg3d_shadow(SE_VTE_CNTL).word = 0;
        record();
        EXPECT_EQ(lib->set_input_vertex_format(c.description, 3), c.count);
        EXPECT_EQ(steps(), (std::vector<std::string>{"fifo 1", "w32 2088=" + hex(c.fmt_0 | 1u << 27), "fifo 1",
                                                     "w32 208C=" + hex(c.fmt_1 | 0xFFFC0000), "fifo 1",
                                                     "w32 20B0=00000300"}));
    }
    // The second word is spread over SE_VTE_CNTL: its bits 2, 10 and 12 come out as bits 12-10.
    // The 0x300 left by the loop is gone, so the field is replaced and not added to.
    lib->set_input_vertex_format(0, 1u << 10 | 1u << 12 | 1u << 2);
    EXPECT_EQ(reg3d_shadow(SE_VTE_CNTL).word, 0x1C00u);
    EXPECT_PLB3D_ASSERTION(lib->set_input_vertex_format(5u << 21, 3), "0");
}

TEST_F(StdBackend, TheOutputFormatCopiesTheInputOrDecodesItsOwnWord) {
    lib->set_input_vertex_format(0x1193, 3);
    // Sets colour fields that the description word above left at zero, so the copy can be told
    // from a second decoding of that word.
    lib->set_vertex_format(0x2803 | 0xFFFu << 15);  // colour fields 2-7 as well
    record();
    lib->set_output_vertex_format(0, COPY);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_TCL_OUTPUT_VTX_FMT_0, 0x2803 | 0xFFFu << 15},
                                            {SE_TCL_OUTPUT_VTX_FMT_1, 3}}));
    record();
    lib->set_output_vertex_format(0, 1u << 4 | 1u << 0 | 1u << 8 | 1u << 12 | 1u << 30);
    // Decoding replaces the copied word completely, colour fields 2-7 included. An output colour
    // given as packed becomes 3, where the input format has 1 for it.
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_TCL_OUTPUT_VTX_FMT_0, 0x2 | 3u << 11},
                                            {SE_TCL_OUTPUT_VTX_FMT_1, 3 | 2u << 15}}))
        << "a packed colour 0 gives field 3";
    lib->initialized = false;
    lib->set_output_vertex_format(0, COPY);  // no initialised check
}

// ---------------------------------------------------------------------------
// Direct draws
// ---------------------------------------------------------------------------

TEST_F(StdBackend, ATriangleGoesOutVertexByVertexAndTheEngineAssemblesIt) {
    const VertexT1 v[3] = {{1, 2, 3, 1, 0x11, 0x12, 0.5f, 0.25f, 0}, {4, 5, 6, 1, 0x21, 0x22, 1, 0, 0},
                           {7, 8, 9, 1, 0x31, 0x32, 0, 1, 0.75f}};
    record();
    lib->draw_triangle_t1(&v[0], &v[1], &v[2]);
    // Six setup writes come first, each behind a reservation of one entry, and SE_VF_CNTL starts
    // the draw before any vertex data. Its 0x00030034 holds 3 vertices in the high half, walk 3 in
    // bits 5-4 and type 4 below.
    std::vector<std::string> expected = {"fifo 1", "w32 2088=00002803", "fifo 1", "w32 208C=00000003",
                                         "fifo 1", "w32 20B0=00000300", "fifo 1", "w32 2090=00002803",
                                         "fifo 1", "w32 2094=00000003", "fifo 1", "w32 20C0=00000001",
                                         "fifo 1", "w32 2084=00030034"};
    for (const VertexT1& vertex : v)
        for (u32 k = 0; k < 9; ++k) {
            expected.push_back("fifo 1");
            expected.push_back("w32 2000=" + hex(reinterpret_cast<const u32*>(&vertex)[k]));
        }
    EXPECT_EQ(steps(), expected);
    ASSERT_EQ(engine().assembled, 1u);
    EXPECT_EQ(last().type, 4u);
    ASSERT_EQ(last().vertices.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        const u32* d = reinterpret_cast<const u32*>(&v[i]);
        EXPECT_EQ(last().vertices[i].dwords, Dwords(d, d + 9));
    }
}

// Bit 9 follows transform and lighting unless set_vf_cntl_b9 took it over.
TEST_F(StdBackend, SetVfCntlBit9DecidesBit9OfEveryDraw) {
    const VertexT1 a{0, 0, 0, 1, 0, 0, 0, 0, 0};
    auto vf_cntl = [&] {
        record();
        lib->draw_point_t1(&a);
        // Index 6 is SE_VF_CNTL, after the six setup writes. at() throws if the draw wrote fewer
        // registers.
        return writes().at(6);
    };
    EXPECT_EQ(vf_cntl(), (Write{SE_VF_CNTL, 0x00010031}));
    // Changing the shadow is enough, which shows that the back end takes the bit from there when
    // it builds SE_VF_CNTL. The result differs from the first draw by 0x200, bit 9.
    reg3d_shadow(SE_VAP_CNTL).word |= 1;
    EXPECT_EQ(vf_cntl(), (Write{SE_VF_CNTL, 0x00010231})) << "transform and lighting on";
    reg3d_shadow(SE_VAP_CNTL).word &= ~1u;
    lib->set_vf_cntl_b9(true);
    EXPECT_EQ(vf_cntl(), (Write{SE_VF_CNTL, 0x00010231}));
}

TEST_F(StdBackend, ALineWritesItsWidthInSixteenths) {
    const VertexT1 a{0, 0, 0, 1, 0, 0, 0, 0, 0}, b{1, 1, 0, 1, 0, 0, 0, 0, 0};
    // 63.9375 * 16 = 1023 = 0x3FF is the largest width accepted. The two failing calls below lie
    // just outside the range at both ends, 0 being excluded as well.
    for (auto [width, sixteenths] : {std::pair{63.9375f, 1023u}, {1.0f, 16u}}) {
        lib->draw_line_t1(&a, &b, width);
        EXPECT_EQ(reg3d_shadow(SE_LINE_WIDTH).word, sixteenths);
        EXPECT_EQ(sim::current().boards()[0]->regs().peek(SE_LINE_WIDTH), sixteenths);
    }
    EXPECT_EQ(last().type, 2u);
    EXPECT_ASSERTION(lib->draw_line_t1(&a, &b, 0),
                literal("Assertion failed: (width > 0) && (width <= ((float)0x3FF/16.0)), file plb3dstd"));
    EXPECT_ASSERTION(lib->draw_line_t1(&a, &b, 64), "width > 0");
}

TEST_F(StdBackend, TheChecksEndTheRunBeforeAnyWrite) {
    const VertexT1 a{0, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_PLB3D_ASSERTION(lib->draw_triangle_t1(&a, nullptr, &a), "pV1");
    EXPECT_PLB3D_ASSERTION(lib->draw_point_t1(nullptr), "pV0");
    EXPECT_ASSERTION(lib->send_packet_opcode37(1, 2, 3), "Assertion failed: 0, file primLib3D_std,");
    EXPECT_ASSERTION(lib->send_packet_opcode32(1, 2, 3), "Assertion failed: 0, file primLib3D_std,");
    // Built with walk 0 and changed afterwards, because the constructor itself asserts on walk 4
    // when there are vertices; the check meant here is the one in draw_primitive().
    ZEL_Primitive p = primitive(1, 0, 1);
    p.se_vf_cntl.walk = 4;
    EXPECT_ASSERTION(lib->draw_primitive(p), std_assertion("0"));
    // Comes last, since an uninitialised library would fail on this check in place of the ones
    // above.
    lib->initialized = false;
    EXPECT_ASSERTION(lib->draw_rect_t1(&a, &a, &a), std_assertion("this->getInitialized()"));
}

TEST_F(StdBackend, DrawVerticesProgramsTheArrayAndTheEngineFetchesIt) {
    u32* memory = reinterpret_cast<u32*>(sim::current().boards()[0]->vram() + ARRAY_AT);
    for (u32 k = 0; k < 2 * 9; ++k) memory[k] = 0xA000 + k;
    record();
    lib->draw_vertices_t1({2, 2, 2}, ARRAY_AT);
    const std::vector<Write> w = writes();
    // Nine writes in total, with SE_VF_CNTL last: no vertex word passes through the data port, and
    // the engine must fetch both vertices from the array address.
    ASSERT_EQ(w.size(), 9u);
    EXPECT_EQ(Dwords({w[5].offset, w[6].offset, w[7].offset, w[8].offset}),
              Dwords({SE_VTX_NUM_ARRAYS, SE_VTX_AOS_ADDR0, SE_VTX_AOS_ATTR01, SE_VF_CNTL}));
    EXPECT_EQ(w[6].value, ARRAY_AT);
    // Nine dwords appear twice, in the low and the next byte, because the vertices lie without
    // gaps and so size and stride agree.
    EXPECT_EQ(w[7].value, 0x0909u);
    EXPECT_EQ(w[8].value, 0x00020022u);
    ASSERT_EQ(last().vertices.size(), 2u);
    EXPECT_EQ(last().vertices[1].dwords, Dwords(memory + 9, memory + 18));
}

// ---------------------------------------------------------------------------
// Walks 1 and 2
// ---------------------------------------------------------------------------

class StdIndexed : public StdBackend {
  protected:
    // One array of x, y, z, w a vertex, uploaded into video memory.
    ZEL_Primitive indexed(u32 n, i8 type, const Dwords& indices) {
        // The upload takes num_verts vertices, one an index.
        ZEL_Primitive p = primitive(std::max<u32>(n, static_cast<u32>(indices.size())), 1, type);
        index_list = indices;
        // The draw covers one vertex for each index, while the vertex array may be longer. An
        // index is backed by uploaded data only if it is below this count.
        p.se_vf_cntl.num_verts = static_cast<u16>(indices.size());
        p.indx_list = index_list;
        // Four distinct values replace what the constructor made, so the index stream shows which
        // of them was sent for which group of three indices.
        p.tri_values.assign(std::begin(values), std::end(values));
        p.num_arrays = 1;
        p.aos_fmt_0[0] = 0x3;
        p.vtx_aos.base_addr = ARRAY_AT;
        p.vtx_fmt_0 = 0x3;
        return p;
    }
    // Picks out the index port's writes in their order, leaving aside the setup and the uploaded
    // array.
    std::vector<Write> index_writes() const {
        std::vector<Write> w;
        for (const Write& x : writes())
            if (x.offset == SE_PORT_IDX0) w.push_back(x);
        return w;
    }
    Dwords index_list;
    u16 values[4] = {0xE0, 0xE1, 0xE2, 0xE3};
};

TEST_F(StdIndexed, SixteenBitIndicesGoTwoADwordAndTheEngineFetchesWhatTheyName) {
    struct Case {
        const char* name;
        i8 type;
        Dwords indices;
        std::vector<Write> sent;
    };
    // The first index of a pair takes the low half, so 4, 3 becomes 0x00030004. With an odd number
    // of halves the last dword is filled up with 0xDEAD. Type 7 puts one value after every three
    // indices: 0, 1, 2, 0xE0, 3 and then the filler.
    const Case cases[] = {
        {"five indices", 4, {4, 3, 2, 1, 0}, {{0x2040, 0x00030004}, {0x2040, 0x00010002}, {0x2040, 0xDEAD0000}}},
        {"type 7, four indices", 7, {0, 1, 2, 3}, {{0x2040, 0x00010000}, {0x2040, 0x00E00002}, {0x2040, 0xDEAD0003}}},
        {"type 7, two groups", 7, {0, 1, 2, 2, 1, 0},
         {{0x2040, 0x00010000}, {0x2040, 0x00E00002}, {0x2040, 0x00010002}, {0x2040, 0x00E10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZEL_Primitive p = indexed(5, c.type, c.indices);
        record();
        lib->draw_primitive(p);
        EXPECT_EQ(index_writes(), c.sent);
        // The count equals the number of indices, so neither the filler nor the type 7 values were
        // taken for vertices.
        ASSERT_EQ(last().vertices.size(), c.indices.size());
        for (size_t i = 0; i < c.indices.size(); ++i) {
            const u32 v = c.indices[i];
            EXPECT_EQ(last().vertices[i].dwords, (Dwords{word(v, 0), word(v, 1), word(v, 2), word(v, 3)}));
        }
    }
    EXPECT_TRUE(engine().log.empty());
}

TEST_F(StdIndexed, ThirtyTwoBitIndicesGoOneADwordAndLargeSixteenBitOnesFail) {
    ZEL_Primitive p = indexed(3, 4, {2, 0x10000, 1});
    // Bit 11 of the SE_VF_CNTL shadow selects 32-bit indices. With it cleared again, the same
    // primitive fails because 0x10000 does not fit in 16 bits.
    reg3d_shadow(SE_VF_CNTL).word |= 1u << 11;
    record();
    lib->draw_primitive(p);
    EXPECT_EQ(index_writes(), (std::vector<Write>{{0x2040, 2}, {0x2040, 0x10000}, {0x2040, 1}}));
    reg3d_shadow(SE_VF_CNTL).word &= ~(1u << 11);
    EXPECT_ASSERTION(lib->draw_primitive(p), std_assertion("prim.indx_list[i] < 0x10000"));
}

TEST_F(StdIndexed, ProgrammableStreamsAreProgrammedAndFallingIdsWarnedOnce) {
    ZEL_Primitive p = indexed(3, 4, {0, 1, 2});
    p.psc = 1;
    p.last_stream = 5;
    const u8 ids[] = {0, 2, 1, 3, 3, 0};
    static u32 data[16] = {};
    // Stream j skips 2 dwords and goes to vector j + 1. Stream 4 has type -1, the value of an
    // unused record, and still takes up its place in the registers.
    for (u32 j = 0; j < 6; ++j) p.streams[j] = {static_cast<i8>(j == 4 ? 0xFF : 0), 2u | (j + 1) << 4, 0, 0, data, ids[j]};
    // The ids now run 0, 2, 1, 3, 3, 4, which leaves the step from 2 to 1 as the sole fall; the
    // equal pair 3, 3 brings no warning of its own.
    p.streams[5].aos_id = 4;
    tracing();
    record();
    lib->draw_primitive(p);
    EXPECT_EQ(traced(), "WARNING: Primlib3D_std::draw_indexed_primitive() AOS ID's for PSC are not ever-increasing\n");
    // Two streams share a register, so stream 5 is in the third one, 8 bytes up. Its half holds
    // type 0, skip 2 at bit 4, vector 6 at bit 8 and the end mark at bit 13.
    EXPECT_EQ(reg3d_shadow(SE_PROG_STREAM_CNTL_0 + 8).word >> 16, 0u | 2u << 4 | 6u << 8 | 1u << 13)
        << "stream 5 in the high half of SE_PROG_STREAM_CNTL_2, the last";
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word >> 10 & 1, 1u);
}

TEST_F(StdIndexed, AVertexListChecksThatEveryArrayAndStreamIsUsed) {
    struct Case {
        const char* name;
        u8 destinations[3];
        u32 warnings;
    };
    // Two streams on vector 1 give two messages. They also read the same array, number 1, which is
    // no fault in itself.
    const Case cases[] = {{"all used, apart", {0, 1, 2}, 0}, {"two share a vector", {0, 1, 1}, 2}};
    static u32 data[64] = {};
    tracing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEL_Primitive p = primitive(2, 2, 4);
        p.vtx_aos.base_addr = ARRAY_AT;
        p.num_arrays = 2;
        p.psc = 1;
        p.last_stream = 2;
        const u8 ids[3] = {0, 1, 1};
        for (u32 j = 0; j < 3; ++j) p.streams[j] = {0, u32(c.destinations[j]) << 4, 0, 0, data, ids[j]};
        lib->draw_primitive(p);
        std::string expected;
        for (u32 k = 0; k < c.warnings; ++k)
            expected += "WARNING: PrimLib3D_std::draw_vertex_list_primitive() Multiple datas assigned to "
                        "programmable stream vector\n";
        EXPECT_EQ(traced(), expected);
        EXPECT_EQ(last().walk, 2u);
        EXPECT_EQ(last().vertices.size(), 2u);
    }
    ZEL_Primitive p = primitive(2, 2, 4);
    p.vtx_aos.base_addr = ARRAY_AT;
    p.num_arrays = 2;
    p.psc = 1;
    // Two arrays are declared but the one stream set up here reads array 0, so array 1 is left
    // without a user and the draw must stop.
    p.streams[0] = {0, 0, 0, 0, data, 0};
    EXPECT_ASSERTION(lib->draw_primitive(p), std_assertion("user_array_valid[i] > 0"));
}

// ---------------------------------------------------------------------------
// Walks 0 and 3
// ---------------------------------------------------------------------------

TEST_F(StdBackend, WalkZeroSendsEachAttributeToItsStateRegister) {
    ZEL_Primitive p = primitive(2, 0, 4);
    p.vtx_fmt_0 = 0x2803;
    p.vtx_fmt_1 = 3;
    record();
    lib->draw_primitive(p);
    std::vector<Write> w = writes();
    ASSERT_EQ(w.size(), 7u + 2 * 9 + 1);
    // Both colour fields go out as 3 although the primitive has 1 in them: 0x2803 becomes 0x7803.
    EXPECT_EQ(w[1], (Write{SE_VTX_FMT_0, 0x7803}));
    EXPECT_EQ(w[6].offset, SE_VF_CNTL);
    // The two lists run in parallel: the state register's index and the vertex word sent to it.
    // Colours go first, then the coordinates, and the position last, so vertex word 16 lands in
    // register 88 and word 0 in register 0.
    const u32 order[] = {88, 89, 40, 41, 42, 0, 1, 2, 3};
    const u32 words[] = {16, 21, 56, 57, 58, 0, 1, 2, 3};
    for (u32 i = 0; i < 2; ++i)
        for (u32 k = 0; k < 9; ++k) EXPECT_EQ(w[7 + 9 * i + k], (Write{backend_state(order[k]), word(i, words[k])}));
    EXPECT_EQ(w.back(), (Write{SE_VTX_ST_END_OF_PKT, 0}));
    ASSERT_EQ(last().vertices.size(), 2u);
    EXPECT_EQ(last().vertices[1].colour0, Dwords{word(1, 16)});
    EXPECT_EQ(last().vertices[1].states.size(), 9u);

    // Type 0 stops after SE_VF_CNTL; no vertices send SE_VF_CNTL and the end.
    p.se_vf_cntl.prim_type = 0;
    record();
    lib->draw_primitive(p);
    EXPECT_EQ(writes().back().offset, SE_VF_CNTL);
    p = primitive(0, 0, 4);
    record();
    lib->draw_primitive(p);
    EXPECT_EQ(writes().size(), 8u);
    EXPECT_EQ(writes()[6].offset, SE_VF_CNTL);
    EXPECT_EQ(writes().back(), (Write{SE_VTX_ST_END_OF_PKT, 0}));
}

// The index form: the list once from the first vertex, then each vertex's
// values as one stream; the engine records what the register form gives.
TEST_F(StdBackend, TheIndexFormRecordsTheSameVerticesAsTheRegisterForm) {
    ZEL_Primitive p = primitive(2, 0, 4);
    p.vtx_fmt_0 = 0x2803;
    p.vtx_fmt_1 = 3;
    lib->draw_primitive(p);
    // Kept as a copy, because last() refers into the engine's list and the next draw adds to that
    // list.
    const sim::SetupPrimitive by_register = last();
    p.state_index = 1;
    record();
    lib->draw_primitive(p);
    EXPECT_EQ(reg3d_shadow(SE_VTX_STATE_CNTL).word >> 18 & 1, 1u);
    ASSERT_EQ(last().vertices.size(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(last().vertices[i].states, by_register.vertices[i].states);
        EXPECT_EQ(last().vertices[i].colour0, Dwords{word(i, 16)});
    }
    // No vertices: only the end of packet, no SE_VF_CNTL.
    p = primitive(0, 0, 4);
    p.state_index = 1;
    record();
    lib->draw_primitive(p);
    for (const Write& w : writes()) EXPECT_NE(w.offset, SE_VF_CNTL);
    EXPECT_EQ(writes().back(), (Write{SE_VTX_ST_END_OF_PKT, 0}));
}

TEST_F(StdBackend, WalkZeroPositionsAndFloatColoursInTheirOrder) {
    ZEL_Primitive p = primitive(1, 0, 1);
    p.vtx_fmt_0 = 0x2 | 2u << 11;  // w without z, colour 0 as three floats
    reg3d_shadow(SE_VF_CNTL).word |= 1u << 6;
    record();
    lib->draw_primitive(p);
    std::vector<Write> w = writes();
    // The first seven writes are the setup. Bit 6 makes the float colour go out as words 19, 18,
    // 17 into registers 8 to 10, and register 2 is skipped because the format has w without z.
    EXPECT_EQ(std::vector<Write>(w.begin() + 7, w.end()),
              (std::vector<Write>{{backend_state(8), word(0, 19)}, {backend_state(9), word(0, 18)}, {backend_state(10), word(0, 17)},
                                  {backend_state(0), word(0, 0)}, {backend_state(1), word(0, 1)}, {backend_state(3), word(0, 3)},
                                  {SE_VTX_ST_END_OF_PKT, 0}}));
    EXPECT_EQ(last().vertices.at(0).colour0.size(), 3u);
}

TEST_F(StdBackend, WalkThreeSendsTheHardwareLayoutThroughTheDataPort) {
    ZEL_Primitive p = primitive(2, 3, 4);
    p.vtx_fmt_0 = 0x2803;
    p.vtx_fmt_1 = 3;
    record();
    lib->draw_primitive(p);
    EXPECT_EQ(reg3d_shadow(SE_VTX_AOS_ATTR01).word & 0x7F7F, 0x0909u);
    ASSERT_EQ(last().vertices.size(), 2u);
    EXPECT_EQ(last().vertices[1].dwords, (Dwords{word(1, 0), word(1, 1), word(1, 2), word(1, 3), word(1, 16),
                                                  word(1, 21), word(1, 56), word(1, 57), word(1, 58)}));
    // With bit 6: float colours third, second, first, alpha; packed with
    // bytes 0 and 2 exchanged; sets 6 and 7 only here.
    p = primitive(1, 3, 1);
    // Colour 0 is four floats, colour 1 is packed, and set 7 has one coordinate. A set takes four
    // words, so set 7 starts at word 56 + 4 * 7, the last entry expected below.
    p.vtx_fmt_0 = 3u << 11 | 1u << 13;
    p.vtx_fmt_1 = 1u << 21;
    p.vertices[0].color[1].packed = 0x11223344;
    reg3d_shadow(SE_VF_CNTL).word |= 1u << 6;
    record();
    lib->draw_primitive(p);
    Dwords data;
    for (const Write& w : writes())
        if (w.offset == SE_PORT_DATA0) data.push_back(w.value);
    EXPECT_EQ(data,
              (Dwords{word(0, 0), word(0, 1), word(0, 19), word(0, 18), word(0, 17), word(0, 20), 0x11443322,
                      word(0, 56 + 28)}));
    p.vtx_fmt_1 = 5u << 3;
    EXPECT_ASSERTION(lib->draw_primitive(p), std_assertion("num_components < 5"));
    // Clears the bad coordinate count first, so that the next failure can come only from the five
    // blend weights.
    p.vtx_fmt_1 = 0;
    p.vtx_fmt_0 = 5u << 2;
    EXPECT_ASSERTION(lib->draw_primitive(p), std_assertion("0"));
}

}  // namespace

namespace {

// A register the engine reads stuck at its reset value: what it assembles
// is no longer what the library sent, for each of its assembling paths.
TEST_F(StdBackend, AStuckRegisterOfTheEngineChangesWhatItAssembles) {
    struct Case {
        const char* name;
        const char* fault;
        void (StdBackend::*send)();
    };
    // Each row sticks a register that its own sending path depends on: the vertex format, the
    // array address or the switch to the index form.
    const Case cases[] = {
        {"walk 3: SE_VTX_FMT_0", "fault = stuck_register board1 0x2088\n", &StdBackend::send_triangle},
        {"walk 2: SE_VTX_AOS_ADDR0", "fault = stuck_register board1 0x20C8\n", &StdBackend::send_array},
        {"walk 0, index form: SE_VTX_STATE_CNTL", "fault = stuck_register board1 0x2180\n",
         &StdBackend::send_state_indices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty machine is the control run, where sent and assembled vertices must agree.
        // Without it, a comparison that always failed would pass for a detected fault.
        for (const char* machine : {"", c.fault}) {
            open(machine);
            // open() sets up another machine, so the library is made current and its defaults are
            // written again before the draw.
            plb_3d_test_set_current(lib);
            lib->init_3d_defaults();
            (this->*c.send)();
            const bool faulted = *machine != '\0';
            ASSERT_FALSE(engine().primitives.empty());
            // The sizes are compared first, which keeps std::equal() from reading past the
            // assembled vertices when the fault leaves fewer of them.
            EXPECT_EQ(last().vertices.size() == sent.size() && std::equal(sent.begin(), sent.end(), last().vertices.begin(),
                                                                           [](const auto& a, const sim::SetupVertex& b) {
                                                                               return a == (b.dwords.empty() ? b.colour0 : b.dwords);
                                                                           }),
                      !faulted);
        }
    }
}

}  // namespace
