// The packet 3D back end on a simulated board whose command processor runs
// the ring: what each operation puts into the ring, packet by packet, the
// idle wait of the walks, its checks; and the facade's selection of the
// current library with its traces and the packet object of the two
// packet-only operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "primlib/backends/primlib3d_pm4.h"
#include "primlib/backends/primlib3d_std.h"
#include "primlib/plb_gui.h"
#include "qrl/regmap.h"
#include "tests/primlib3d/plb3d_fixture.h"

namespace {
using namespace qrl_3d;
using Packets = std::vector<std::string>;

// Vertex states are consecutive dword registers, so state(4) lies 16 bytes past the first. As a
// packet address state 0 is 0x08C0, and 0x0918 in a header is state 88, the number the state-index
// form puts into its index list.
constexpr u32 state(u32 index) { return SE_VTX_ST_POS_0_X_4 + 4 * index; }

// The fixed width of eight digits without a prefix lets the tests cut a header or the start of a
// packet out with substr().
std::string hex(u32 v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}
// A packet as the tests spell it: "header: body words".
std::string packet(u32 header, const std::vector<u32>& body) {
    std::string s = hex(header) + ":";
    for (u32 w : body) s += " " + hex(w);
    return s;
}
// A type-0 packet at the register, and a one-register write.
std::string type0(u32 reg, const std::vector<u32>& body, bool one_register = false) {
    // The count field holds the number of body words less one, so the body must not be empty. Bit
    // 15 makes every word go to the same register instead of successive ones: three words for
    // SE_PORT_IDX0 with that bit give 00028810.
    return packet(static_cast<u32>(body.size() - 1) << 16 | (one_register ? 0x8000u : 0) | reg >> 2, body);
}
std::string reg_write(u32 reg, u32 value) { return type0(reg, {value}); }

class Pm4Backend : public Plb3dTest {
  protected:
    // The base first opens a board of the standard type; open_with_ring() then replaces it and
    // makes plb the current object. The packet object therefore has to be made current after that
    // call. init_3d_defaults() comes last, as it leaves the object initialised, which the draws
    // check.
    void SetUp() override {
        Plb3dTest::SetUp();
        open_with_ring();
        lib = PrimLib3D_pm4::instance();
        plb_3d_test_set_current(lib);
        lib->init_3d_defaults();
    }
    // Where the next packet goes.
    void mark() {
        // The ring position and the access log restart together, so packets(), writes() and
        // reservations() cover the same stretch of the test. A second mark() drops what came
        // before it.
        ring_at_ = FIFO_cfgptr->write_index;
        record();
    }
    // The packets put into the ring since mark(), type-2 fillers left out.
    Packets packets() const {
        Packets p;
        const u32 size = Korva4Lib::RB_BUF_SIZE;
        // The loop compares for inequality because the write index can be below the start once the
        // ring has wrapped. It ends only if the packets finish exactly at the write index, so a
        // wrong count in a header would carry it past.
        for (u32 i = ring_at_; i != FIFO_cfgptr->write_index;) {
            const u32 header = ring(i % size);
            i = (i + 1) % size;
            // The top two bits are the packet type. A type-2 filler is a single word without a
            // body, so it is skipped before its other bits could be read as a count.
            if (header >> 30 == 2) continue;
            std::vector<u32> body;
            // Bits 16-29 hold the body length less one, hence the <=. For 0xC01C2900 the field is
            // 0x1C, which reads 29 words: two of the draw and three vertices of nine.
            for (u32 k = 0; k <= (header >> 16 & 0x3FFF); ++k, i = (i + 1) % size) body.push_back(ring(i));
            p.push_back(packet(header, body));
        }
        return p;
    }
    // A primitive over `n` vertices whose words are distinct: word k of
    // vertex i holds 0x1000 i + k.
    ZEL_Primitive primitive(u32 n, u8 walk, u8 type) {
        ZEL_Primitive p(static_cast<u16>(n), walk, type);
        // The words are copied as raw bits into whatever fields lie there, so a back end that
        // converted a value or took it from the wrong field would show up in the packet. Vertices
        // are 0x1000 apart and use 95 words, so no value occurs twice: word(1, 16) is 0x1010.
        for (u32 i = 0; i < n; ++i)
            for (u32 k = 0; k < 95; ++k) {
                const u32 v = word(i, k);
                std::memcpy(reinterpret_cast<u8*>(&p.vertices[i]) + 4 * k, &v, 4);
            }
        return p;
    }
    static u32 word(u32 vertex, u32 k) { return 0x1000 * vertex + k; }
    // Stricter than the fixture's assertion(), whose "file plb3d" is only the beginning of a name:
    // the comma here ends the file name, so a check in another file of the library does not match.
    static std::string pm4_assertion(const std::string& text) {
        return literal("Assertion failed: " + text + ", file plb3dpm4,");
    }
    // What was traced since the last call.
    std::string traced() {
        const std::string all = trace();
        // The min() keeps substr() from throwing when the trace has become shorter than what was
        // seen, as after a restart; the call then returns an empty string and picks up the new
        // length.
        const std::string since = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return since;
    }

    // Within this class the name hides the lib() that open_with_ring() calls; the base still finds
    // its own. Null until SetUp() has run.
    PrimLib3D_pm4* lib = nullptr;

  private:
    u32 ring_at_ = 0;
    size_t seen_ = 0;
};

// ---------------------------------------------------------------------------
// Vertex formats and the direct draws
// ---------------------------------------------------------------------------

TEST_F(Pm4Backend, VertexFormatsGoAsOneTwoRegisterPacketAndTheVteRegisterThroughTheWritePath) {
    // Setters change their fields and keep the remaining bits of the shadow, so the shadows start
    // at zero to make the whole words in the expected packets predictable.
    reg3d_shadow(SE_VTX_FMT_0).word = 0;
    reg3d_shadow(SE_VTX_FMT_1).word = 0;
    reg3d_shadow(SE_VTE_CNTL).word = 0;
    mark();
    EXPECT_EQ(lib->set_input_vertex_format(0x3393, 3), 12u);
    // Header 00010822 has count 1, thus two words for two successive registers from dword 0x822:
    // both format registers travel together, while SE_VTE_CNTL gets a packet of its own. The
    // output format below sends no such second packet.
    EXPECT_EQ(packets(), (Packets{"00010822: 00002803 0000001B", reg_write(SE_VTE_CNTL, 0x300)}));
    mark();
    lib->set_output_vertex_format(0, 0x7FFFFFFF);
    EXPECT_EQ(packets(), (Packets{"00010824: 00002803 0000001B"}));
    EXPECT_TRUE(reservations().empty()) << "no FIFO wait of its own";
    EXPECT_EQ(reg(SE_VTX_FMT_1), 0x1Bu) << "the processor wrote the second register of the packet";
    EXPECT_ASSERTION(lib->set_input_vertex_format(5u << 21, 3), pm4_assertion("0"));
}

TEST_F(Pm4Backend, ATriangleIsOneDrawPacketOfItsVerticesAfterTheFormats) {
    const VertexT1 v[3] = {{1, 2, 3, 1, 0x11, 0x12, 0.5f, 0.25f, 0}, {4, 5, 6, 1, 0x21, 0x22, 1, 0, 0},
                           {7, 8, 9, 1, 0x31, 0x32, 0, 1, 0.75f}};
    mark();
    lib->draw_triangle_t1(&v[0], &v[1], &v[2]);
    // The expected words come from the shadows after the draw, since the draw itself sets them.
    // The order of the packets and the vertex data are what this test pins down.
    const u32 fmt_0 = reg3d_shadow(SE_VTX_FMT_0).word, fmt_1 = reg3d_shadow(SE_VTX_FMT_1).word;
    std::vector<u32> draw = {0, reg3d_shadow(SE_VF_CNTL).word};
    // Relies on VertexT1 being nine dwords without padding, in the order in which the packet
    // carries them.
    for (const VertexT1& vertex : v)
        draw.insert(draw.end(), reinterpret_cast<const u32*>(&vertex), reinterpret_cast<const u32*>(&vertex) + 9);
    EXPECT_EQ(packets(), (Packets{packet(0x00010822, {fmt_0, fmt_1}), reg_write(SE_VTE_CNTL, reg3d_shadow(SE_VTE_CNTL).word),
                                  packet(0x00010824, {reg3d_shadow(SE_TCL_OUTPUT_VTX_FMT_0).word, reg3d_shadow(SE_TCL_OUTPUT_VTX_FMT_1).word}),
                                  reg_write(SE_VTX_NUM_ARRAYS, 1), packet(0xC01C2900, draw)}));
    // The upper half is the vertex count, 3 here. Bits 8-15 are masked out, so this line does not
    // depend on the mode bits there.
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word & 0xFFFF00FF, 0x00030034u);
    EXPECT_EQ(fmt_0 & 0x7FFF, 0x2803u);
}

// Rectangle, line and point: the draw packet's header and SE_VF_CNTL; the
// line width goes into bits 0-9 of SE_LINE_WIDTH, the rest kept.
TEST_F(Pm4Backend, EachDirectDrawSendsItsVerticesInOneDrawPacket) {
    const VertexT1 a{0, 0, 0, 1, 0, 0, 0, 0, 0}, b{1, 1, 0, 1, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        void (*draw)(PrimLib3D_pm4&, const VertexT1&, const VertexT1&);
        u32 header, vf_cntl;
    };
    const Case cases[] = {
        {"rectangle", [](PrimLib3D_pm4& l, const VertexT1& x, const VertexT1& y) { l.draw_rect_t1(&x, &y, &x); },
         0xC01C2900, 0x00030038},
        {"line", [](PrimLib3D_pm4& l, const VertexT1& x, const VertexT1& y) { l.draw_line_t1(&x, &y, 1.5f); },
         0xC0132900, 0x00020032},
        {"point", [](PrimLib3D_pm4& l, const VertexT1& x, const VertexT1&) { l.draw_point_t1(&x); }, 0xC00A2900,
         0x00010031},
    };
    // A pattern in the upper half shows whether the line draw disturbs bits outside the width
    // field.
    reg3d_shadow(SE_LINE_WIDTH).word = 0xABCD0000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark();
        c.draw(*lib, a, b);
        const Packets p = packets();
        ASSERT_FALSE(p.empty());
        // The 27 characters are the header with its colon (9), then a space and eight digits for
        // each of the first two body words (18). The counts follow from nine words a vertex: a
        // line has 2 + 18 = 20 words, so its header holds 0x13.
        EXPECT_EQ(p.back().substr(0, 27), hex(c.header) + ": 00000000 " + hex(c.vf_cntl));
    }
    // The width is stored in sixteenths: 1.5 * 16 = 24 = 0x18.
    EXPECT_EQ(reg3d_shadow(SE_LINE_WIDTH).word, 0xABCD0018u);
    mark();
    // The widest line allowed: 63.9375 * 16 = 1023 = 0x3FF fills all ten bits. Anything wider
    // would run into the bits that must be kept, which is why the setter checks the range.
    lib->draw_line_t1(&a, &b, 63.9375f);
    EXPECT_EQ(packets().at(3), reg_write(SE_LINE_WIDTH, 0xABCD03FF));
    EXPECT_ASSERTION(lib->draw_line_t1(&a, &b, 0),
                pm4_assertion("(width > 0) && (width <= ((float)0x3FF/16.0))"));
    EXPECT_ASSERTION(lib->draw_point_t1(nullptr), pm4_assertion("pV0"));
    // Cleared last, since after this the other draws would stop at the same check and not reach
    // their own.
    lib->initialized = false;
    EXPECT_ASSERTION(lib->draw_rect_t1(&a, &a, &a), pm4_assertion("this->getInitialized()"));
}

TEST_F(Pm4Backend, DrawVerticesProgramsTheAddressTimesFourAndSendsItAsGiven) {
    // All ones but bit 0, so the test sees which bits survive: the address replaces bits 2 and up,
    // and the low two keep their value 2. 0x12345 * 4 | 2 gives 0x48D16, while the draw packet
    // carries 0x12345 unscaled.
    reg3d_shadow(SE_VTX_AOS_ADDR0).word = 0xFFFFFFFE;
    mark();
    lib->draw_vertices_t1({5, 2, 4}, 0x12345);
    const Packets p = packets();
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[4], reg_write(SE_VTX_AOS_ADDR0, 0x12345u * 4 | 2));
    EXPECT_EQ(p[5], reg_write(SE_VTX_AOS_ATTR01, reg3d_shadow(SE_VTX_AOS_ATTR01).word));
    // Two seven-bit fields, both 9, the number of dwords in a VertexT1.
    EXPECT_EQ(reg3d_shadow(SE_VTX_AOS_ATTR01).word & 0x7F7F, 0x0909u);
    EXPECT_EQ(p[6], packet(0xC0022A00, {0x12345, 5, reg3d_shadow(SE_VF_CNTL).word}));
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word >> 16, 5u);
}

TEST_F(Pm4Backend, ThePacketOnlyOperationsSendTheirPacketWithoutAnyCheck) {
    // With the flag cleared a draw would end at its getInitialized() check, so these packets
    // arriving shows that the two operations have none.
    lib->initialized = false;
    mark();
    lib->send_packet_opcode37(1, 2, 3);
    lib->send_packet_opcode32(4, 5, 6);
    EXPECT_EQ(packets(), (Packets{"C0023700: 00000001 00000002 00000003", "C0023200: 00000004 00000005 00000006"}));
}

// ---------------------------------------------------------------------------
// draw_primitive
// ---------------------------------------------------------------------------

class Pm4Walks : public Pm4Backend {
  protected:
    static constexpr u32 ARRAY_AT = 0x100000;  // the uploaded arrays, in video memory
    // One array of x, y, z, w a vertex, drawn by walk 1 with these indices.
    ZEL_Primitive indexed(const std::vector<u32>& indices) {
        ZEL_Primitive p = primitive(static_cast<u32>(indices.size()), 1, 4);
        // The list is held by the fixture so that it lives as long as the test and not just for
        // this call. The next call of indexed() replaces it.
        index_list = indices;
        p.indx_list = index_list;
        p.num_arrays = 1;
        p.aos_fmt_0[0] = 0x3;
        p.vtx_aos.base_addr = ARRAY_AT;
        // The same value as the format of array 0. In the position bits 0x1 stands for x, y, z and
        // 0x3 adds w.
        p.vtx_fmt_0 = 0x3;
        return p;
    }
    std::vector<u32> index_list;
};

// A command FIFO that never empties ends each walk in the wait's time-out
// before it sends anything; an uninitialised object fails its check first.
TEST_F(Pm4Walks, EveryWalkWaitsForAnEmptyCommandFifoBeforeAnythingElse) {
    struct Case {
        const char* name;
        i8 walk;
        u8 state_index;
    };
    const Case cases[] = {{"walk 0", 0, 0}, {"walk 0, index form", 0, 1}, {"walk 1", 1, 0}, {"walk 2", 2, 0}, {"walk 3", 3, 0}};
    // Each row from the fixture's reset, on the board with the full FIFO.
    const auto arrange = [this] {
        // Order matters: open_with_ring() makes plb current again, so the packet object is
        // selected after it. The time-out is lowered at the end, so that a wait that cannot
        // succeed gives up quickly.
        RESTART_FIXTURE();
        primlib_reset_state();
        open_with_ring("fault = fifo_full\n");
        lib = PrimLib3D_pm4::instance();
        plb_3d_test_set_current(lib);
        lib->init_3d_defaults();
        set_max_timeout(3);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrange();
        ZEL_Primitive p = c.walk == 1 ? indexed({0, 1, 2}) : primitive(3, c.walk, 4);
        p.vtx_fmt_0 = 0x3;
        p.state_index = c.state_index;
        // The expected file is plb_gui, where the wait lives, and not the back end's own. That the
        // assertion comes from there, with no register written, shows that the wait precedes the
        // rest of the walk.
        EXPECT_ASSERTION(record(); lib->draw_primitive(p), "Assertion failed: 0, file plb_gui");
        EXPECT_EQ(writes().size(), 0u) << "register writes before the time-out's assertion";
        arrange();
        lib->initialized = false;
        EXPECT_PLB3D_ASSERTION(lib->draw_primitive(p), "this->getInitialized()");
    }
}

TEST_F(Pm4Walks, WalkZeroSendsEachAttributeRunAsOnePacket) {
    ZEL_Primitive p = primitive(2, 0, 4);
    // Position with w, colours 0 and 1 as one packed dword (value 1 in their two-bit fields at
    // bits 11 and 13), and three components for texture 0. That makes five packets a vertex, with
    // w separate from x, y, z.
    p.vtx_fmt_0 = 0x2803;
    p.vtx_fmt_1 = 3;
    mark();
    lib->draw_primitive(p);
    const Packets all = packets();
    ASSERT_EQ(all.size(), 7u + 2 * 5 + 1);
    // The first seven packets are set-up and end with SE_VF_CNTL; vertex data may follow only
    // then. Vertex 1 is thus found at 7 + 5 = 12.
    EXPECT_EQ(all[6], reg_write(SE_VF_CNTL, reg3d_shadow(SE_VF_CNTL).word));
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Packets(all.begin() + 7 + 5 * i, all.begin() + 12 + 5 * i),
                  (Packets{packet(0x00000918, {word(i, 16)}), packet(0x00000919, {word(i, 21)}),
                           packet(0x000208E8, {word(i, 56), word(i, 57), word(i, 58)}),
                           packet(0x000208C0, {word(i, 0), word(i, 1), word(i, 2)}), packet(0x000008C3, {word(i, 3)})}));
    }
    EXPECT_EQ(all.back(), reg_write(SE_VTX_ST_END_OF_PKT, 0));

    // Each attribute its own packet, even where the registers run on: a
    // normal, then PVMS; float colours 0 and 1 with alpha; x, y and z.
    p = primitive(1, 0, 1);
    // A colour field of 3 means four floats with alpha, where 1 above meant one packed dword, and
    // these go to states 8 and 12 instead of 88 and 89. Without w the position goes to state 100
    // rather than state 0.
    p.vtx_fmt_0 = 1u << 6 | 1u << 5 | 3u << 11 | 3u << 13 | 0x1;
    p.vtx_fmt_1 = 0;
    mark();
    lib->draw_primitive(p);
    const Packets one = packets();
    EXPECT_EQ(Packets(one.begin() + 7, one.end()),
              (Packets{type0(state(4), {word(0, 9), word(0, 10), word(0, 11)}), type0(state(7), {word(0, 8)}),
                       type0(state(8), {word(0, 17), word(0, 18), word(0, 19), word(0, 20)}),
                       type0(state(12), {word(0, 22), word(0, 23), word(0, 24), word(0, 25)}),
                       type0(state(100), {word(0, 0), word(0, 1), word(0, 2)}), reg_write(SE_VTX_ST_END_OF_PKT, 0)}));
}

// The engine records the same vertex states whichever road they took.
TEST_F(Pm4Walks, TheEngineAssemblesWhatTheStandardBackEndGivesIt) {
    // A reference, so the primitives that the later draws add are visible through it.
    const sim::SetupEngineState& engine = sim::current().boards()[0]->blocks().setup_engine;
    for (u8 form : {0, 1}) {
        SCOPED_TRACE(form);
        ZEL_Primitive p = primitive(2, 0, 4);
        p.vtx_fmt_0 = 0x2803;
        p.vtx_fmt_1 = 3;
        p.state_index = form;
        lib->draw_primitive(p);
        ASSERT_FALSE(engine.primitives.empty());
        // Taken as a copy: the next draw appends to the same vector, which may move its elements
        // and leave a reference dangling.
        const sim::SetupPrimitive by_packets = engine.primitives.back();
        primlib_test_set_3d_type(PRIMLIB_3D_STD);
        PrimLib3D_std* std_lib = PrimLib3D_std::instance();
        std_lib->init_3d_defaults();
        std_lib->draw_primitive(p);
        // Back to the packet type before the next round, which draws through lib again.
        primlib_test_set_3d_type(PRIMLIB_3D_PM4);
        const sim::SetupPrimitive& direct = engine.primitives.back();
        ASSERT_EQ(by_packets.vertices.size(), 2u);
        ASSERT_EQ(direct.vertices.size(), 2u);
        for (u32 i = 0; i < 2; ++i) {
            EXPECT_EQ(by_packets.vertices[i].states, direct.vertices[i].states);
            // Two empty vertices would also compare equal, so one value is checked against the
            // input itself.
            EXPECT_EQ(by_packets.vertices[i].colour0, std::vector<u32>{word(i, 16)});
        }
    }
}

// The indices packed four a dword into the index registers once, then one
// stream of values a vertex; more than the registers hold fails.
TEST_F(Pm4Walks, TheStateIndexFormPacksTheIndexListAndStreamsEachVertex) {
    ZEL_Primitive p = primitive(2, 0, 4);
    p.vtx_fmt_0 = 0x3 | 1u << 11;  // x, y, z, w and a packed colour: five values
    p.state_index = 1;
    mark();
    lib->draw_primitive(p);
    const Packets all = packets();
    ASSERT_EQ(all.size(), 11u);
    // The colour comes first with state 88, then the position with states 0 to 3. Four indices
    // fill the first dword, 0x02010058, and the fifth starts the second.
    EXPECT_EQ(all[6], type0(SE_VTX_STATE_IND_REG_0, {88u | 0u << 8 | 1u << 16 | 2u << 24, 3}));
    EXPECT_EQ(all[7], reg_write(SE_VF_CNTL, reg3d_shadow(SE_VF_CNTL).word));
    for (u32 i = 0; i < 2; ++i)
        EXPECT_EQ(all[8 + i], type0(SE_VTX_ST_POS_0_X_4, {word(i, 16), word(i, 0), word(i, 1), word(i, 2), word(i, 3)}));
    // The stream packets above are addressed to state 0 throughout; the index registers route each
    // word to its state, so values and indices must keep the same order.
    EXPECT_EQ(all[10], reg_write(SE_VTX_ST_END_OF_PKT, 0));
    EXPECT_EQ(reg3d_shadow(SE_VTX_STATE_CNTL).word >> 18 & 1, 1u);

    // 64 values: eight float colours with alpha, six texture sets of four,
    // the normal, PVMS and the position with w; the fog value is the 65th.
    p.vtx_fmt_0 = 0x3 | 1u << 5 | 1u << 6 | 0xFFFFu << 11;
    // Three bits a texture set, so an octal digit 4 asks for four components.
    p.vtx_fmt_1 = 04444444;
    p.se_vf_cntl.num_verts = 1;
    mark();
    lib->draw_primitive(p);
    // The sum is 32 + 24 + 3 + 1 + 4 = 64. At four indices a dword that takes 16 registers, count
    // field 0x000F, and the one vertex is a stream of 64 words, count field 0x003F. Both index
    // registers and stream are then exactly full.
    EXPECT_EQ(packets().at(6).substr(0, 9), "000F0862:");
    EXPECT_EQ(packets().at(8).substr(0, 9), "003F08C0:");
    p.vtx_fmt_0 |= 1u << 8;
    EXPECT_ASSERTION(lib->draw_primitive(p), pm4_assertion("(offset + num_indices) <= 64"));
}

// Walks 0 and 3 keep SE_VF_CNTL bit 10 as it was; walks 1 and 2 take it
// from the PSC flag.
TEST_F(Pm4Walks, OnlyWalksOneAndTwoSetThePscBit) {
    struct Case {
        const char* name;
        i8 walk;
        u8 state_index;
        bool follows;
    };
    const Case cases[] = {{"walk 0", 0, 0, false}, {"walk 0, index form", 0, 1, false}, {"walk 1", 1, 0, true},
                          {"walk 2", 2, 0, true}, {"walk 3", 3, 0, false}};
    static u32 data[16] = {};
    for (const Case& c : cases)
        for (u8 psc : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (psc ? ", PSC" : ""));
            ZEL_Primitive p = c.walk == 1 ? indexed({0, 1}) : primitive(2, c.walk, 4);
            p.vtx_fmt_0 = 0x3;
            p.vtx_aos.base_addr = ARRAY_AT;
            p.num_arrays = 1;
            p.aos_fmt_0[0] = 0x3;
            p.state_index = c.state_index;
            p.psc = psc;
            p.streams[0] = {0, 0, 0, 0, data, 0};
            // Starting from the opposite value separates the two behaviours: with PSC set the bit
            // starts at 0, walk 1 must leave 1 and walk 0 must leave 0. Starting from the flag's
            // own value, both would pass.
            const u32 before = psc ? 0u : 1u;  // the opposite of the flag
            reg3d_shadow(SE_VF_CNTL).word = (reg3d_shadow(SE_VF_CNTL).word & ~(1u << 10)) | before << 10;
            lib->draw_primitive(p);
            EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word >> 10 & 1, c.follows ? psc : before);
        }
}

TEST_F(Pm4Walks, WalkOneSendsItsIndicesAsOnePacketToTheIndexPort) {
    ZEL_Primitive p = indexed({4, 3, 2, 1, 0});
    mark();
    lib->draw_primitive(p);
    // Indices go two to a dword, the earlier one in the low half: 4 and 3 give 0x00030004. An odd
    // count leaves the last high half without an index, and it is filled with 0xDEAD.
    EXPECT_EQ(packets().back(), type0(SE_PORT_IDX0, {0x00030004, 0x00010002, 0xDEAD0000}, true));
    EXPECT_EQ(packets().back().substr(0, 8), "00028810");

    // The draw keeps this bit from the shadow, and each index then takes a dword of its own. The
    // largest allowed is 0x00FFFFFF, as the top eight bits must be zero.
    reg3d_shadow(SE_VF_CNTL).word |= 1u << 11;  // 32-bit indices
    p = indexed({2, 0x00FFFFFF, 1});
    mark();
    lib->draw_primitive(p);
    EXPECT_EQ(packets().back(), type0(SE_PORT_IDX0, {2, 0x00FFFFFF, 1}, true));
    p.indx_list[1] = 0x01000000;
    EXPECT_ASSERTION(lib->draw_primitive(p),
                pm4_assertion("(prim.indx_list[i] & 0xff000000) == 0"));

    // The list still holds the index that failed just before, but with no vertices none is looked
    // at, and the draw ends after SE_VF_CNTL.
    p.se_vf_cntl.num_verts = 0;
    mark();
    lib->draw_primitive(p);
    const Packets none = packets();
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(none.back(), reg_write(SE_VF_CNTL, reg3d_shadow(SE_VF_CNTL).word)) << "no index packet";
}

// Walk 2 programs the streams (with the standard back end's warning for
// falling AOS ids); walk 1 only checks that every array and stream is used.
TEST_F(Pm4Walks, WalkTwoProgramsTheStreamsAndWalkOneChecksThem) {
    static u32 data[64] = {};
    trace_on();
    ZEL_Primitive p = primitive(3, 2, 4);
    p.vtx_aos.base_addr = ARRAY_AT;
    p.num_arrays = 4;
    p.psc = 1;
    p.last_stream = 3;
    // The step from 2 to 1 is the single fall in this order, so the warning is expected once.
    const u8 ids[] = {0, 2, 1, 3};
    for (u32 j = 0; j < 4; ++j) p.streams[j] = {0, 2u | (j + 1) << 4, 0, 0, data, ids[j]};
    traced();
    lib->draw_primitive(p);
    EXPECT_EQ(traced(), "WARNING: Primlib3D_std::draw_indexed_primitive() AOS ID's for PSC are not ever-increasing\n");
    // Two streams share a register, so stream 3 is the upper half of the second one. Its value is
    // 0x2420: the 2 from bit 4, the vector 4 from bit 8, and bit 13 for the last stream.
    EXPECT_EQ(reg3d_shadow(SE_PROG_STREAM_CNTL_0 + 4).word >> 16, 0u | 2u << 4 | 4u << 8 | 1u << 13)
        << "stream 3, the last, in the high half of SE_PROG_STREAM_CNTL_1";

    // Walk 1: two streams share a vector; nothing is programmed.
    reg3d_shadow(SE_PROG_STREAM_CNTL_0).word = 0;
    ZEL_Primitive q = indexed({0, 1});
    q.num_arrays = 2;
    q.psc = 1;
    q.last_stream = 2;
    // Streams 1 and 2 both read array 1 and write vector 1. The ids do not fall, so the warning
    // about a shared vector is the one that appears, twice.
    const u8 q_ids[] = {0, 1, 1};
    const u8 destinations[] = {0, 1, 1};
    for (u32 j = 0; j < 3; ++j) q.streams[j] = {0, u32(destinations[j]) << 4, 0, 0, data, q_ids[j]};
    lib->draw_primitive(q);
    const std::string multiple =
        "WARNING: PrimLib3D_pm4::draw_indexed_primitive() Multiple datas assigned to programmable stream vector\n";
    EXPECT_EQ(traced(), multiple + multiple);
    EXPECT_EQ(reg3d_shadow(SE_PROG_STREAM_CNTL_0).word, 0u);
    // Now array 0 has no stream that reads it, which walk 1 does not accept.
    q.streams[0].aos_id = 1;
    EXPECT_ASSERTION(lib->draw_primitive(q), pm4_assertion("user_array_valid[i] > 0"));
}

TEST_F(Pm4Walks, WalkThreeSendsTheHardwareLayoutInOneDrawPacket) {
    ZEL_Primitive p = primitive(2, 3, 4);
    p.vtx_fmt_0 = 0x2803;
    p.vtx_fmt_1 = 3;
    mark();
    lib->draw_primitive(p);
    const Packets all = packets();
    std::vector<u32> body = {0, reg3d_shadow(SE_VF_CNTL).word};
    for (u32 i = 0; i < 2; ++i)
        for (u32 k : {0, 1, 2, 3, 16, 21, 56, 57, 58}) body.push_back(word(i, k));
    EXPECT_EQ(all.back(), packet(0xC0132900, body));
    for (const std::string& s : all) EXPECT_NE(s.substr(0, 8), hex(SE_VF_CNTL >> 2)) << "SE_VF_CNTL travels in the packet only";
    // A count of 5 for the second texture set; four components are the most a set can have.
    p.vtx_fmt_1 = 5u << 3;
    EXPECT_ASSERTION(lib->draw_primitive(p), pm4_assertion("num_components < 5"));
}

// ---------------------------------------------------------------------------
// The selection of the current library
// ---------------------------------------------------------------------------

class Selection : public Plb3dTest {
  protected:
    void SetUp() override {
        Plb3dTest::SetUp();
        // Starts a new board, so the machine pointer has to be set again. Unlike open_with_ring()
        // this leaves the packet library alone, and clearing the type and the current object makes
        // init() choose for itself.
        start_cp();  // a ring, the packet library not yet set up
        machine_ptr() = &sim::current();
        primlib_test_set_3d_type(PRIMLIB_3D_NONE);
        plb_3d_test_set_current(nullptr);
        trace_on();
        traced();
    }
    std::string traced() {
        const std::string all = trace();
        const std::string since = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return since;
    }
    // Counts from the last record(), which empties the log. The modulo reduces a bus address to
    // the register's offset.
    static u32 reads_of(u32 offset) {
        u32 n = 0;
        for (const sim::AccessRecord& a : sim::current().access_log)
            n += a.kind == sim::AccessRecord::Mmio && !a.write && a.addr % 0x10000 == offset;
        return n;
    }
    size_t seen_ = 0;
};

TEST_F(Selection, InitSelectsTheStandardLibraryOnceAndRunsTheDefaultsEachTime) {
    Primlib_3d::init();
    EXPECT_EQ(traced(), "\nPrimlib_3d::init is Selecting the Standard Primlib Libraries:\n");
    EXPECT_EQ(plb_3d_current(), PrimLib3D_std::instance());
    EXPECT_EQ(primlib_3d_type(), PRIMLIB_3D_STD);
    EXPECT_TRUE(PrimLib3D_std::instance()->initialized);
    // Cleared by hand so that the second init() can only pass the check below by running the
    // defaults again.
    PrimLib3D_std::instance()->initialized = false;
    Primlib_3d::init();
    EXPECT_EQ(traced(), "\nIgnoring \"Korva4Select\" registry and using the test selected 3D library type.\n"
                        "Primlib_3d::init is using the Standard Primlib Libraries:\n");
    EXPECT_TRUE(PrimLib3D_std::instance()->initialized) << "the defaults ran again";
    EXPECT_ASSERTION(select_primlib_3d(3), "Assertion failed: 0, file plb_3d,");
}

TEST_F(Selection, InitWithPacketsSelectsThePacketLibraryAndSetsUpThePacketLibrary) {
    ASSERT_FALSE(Korva4Lib::instance()->is_initialized());
    Primlib_3d::init(true);
    EXPECT_TRUE(Korva4Lib::instance()->is_initialized()) << "creating the back end set it up";
    const std::string selecting = "\nPrimlib_3d::init is Selecting the KORVA4 Primlib Libraries:\n";
    // Only the beginning is compared, so whatever is traced after the selection does not matter
    // here.
    EXPECT_EQ(traced().substr(0, selecting.size()), selecting);
    EXPECT_EQ(plb_3d_current(), PrimLib3D_pm4::instance());
    EXPECT_EQ(primlib_3d_type(), PRIMLIB_3D_PM4);
    EXPECT_TRUE(PrimLib3D_pm4::instance()->initialized);
    // Without an argument the library already selected stays; an explicit false, as below,
    // switches back to the standard one.
    Primlib_3d::init();
    EXPECT_EQ(traced(), "\nIgnoring \"Korva4Select\" registry and using the test selected 3D library type.\n"
                        "Primlib_3d::init is using the KORVA4 Primlib Libraries:\n");
    Primlib_3d::init(false);
    EXPECT_EQ(traced(), "\nPrimlib_3d::init is Selecting the Standard Primlib Libraries:\n");
    EXPECT_EQ(plb_3d_current(), PrimLib3D_std::instance());
}

// With the standard library current, 0x37 goes through the packet object,
// marked initialised when it is made, and is followed by a wait for the
// command processor (CP_ME_CNTL polled); 0x32 neither marks nor waits.
TEST_F(Selection, ThePacketOnlyOperationsGoThroughThePacketObject) {
    Primlib_3d::init();
    // Read after init(), and record() follows it too, so neither ring words nor register reads of
    // the selection are counted as the operation's.
    const u32 ring_at = FIFO_cfgptr->write_index;
    record();
    send_packet_opcode37(1, 2, 3);
    PrimLib3D_pm4* packets = PrimLib3D_pm4::instance();
    EXPECT_TRUE(packets->initialized);
    EXPECT_GE(reads_of(qrl_reg::CP_ME_CNTL), 1u);
    EXPECT_EQ(ring_words(ring_at, ring_at + 4), (std::vector<u32>{0xC0023700, 1, 2, 3}));
    // If the mark were set at every call, the second packet would set it again. The packet still
    // arrives, as the operation does not check the flag.
    packets->initialized = false;
    send_packet_opcode37(4, 5, 6);
    EXPECT_EQ(PrimLib3D_pm4::instance(), packets);
    EXPECT_FALSE(packets->initialized) << "marked once only";
    EXPECT_EQ(ring_words(ring_at + 4, ring_at + 8), (std::vector<u32>{0xC0023700, 4, 5, 6}));
    EXPECT_EQ(plb_3d_current(), PrimLib3D_std::instance());
}

TEST_F(Selection, OpcodeThirtyTwoMakesThePacketObjectWithoutMarkingOrWaiting) {
    Primlib_3d::init();
    const u32 ring_at = FIFO_cfgptr->write_index;
    record();
    send_packet_opcode32(7, 8, 9);
    EXPECT_FALSE(PrimLib3D_pm4::instance()->initialized);
    EXPECT_EQ(reads_of(qrl_reg::CP_ME_CNTL), 0u);
    EXPECT_EQ(ring_words(ring_at, ring_at + 4), (std::vector<u32>{0xC0023200, 7, 8, 9}));
}

}  // namespace
