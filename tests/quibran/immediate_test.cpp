// The immediate-mode vertex layer: vertex sizes and arrays by format, the
// current attributes, the vertex-area allocator, the modes, the packets it
// sends through the ring and the indirect buffers, the register writes of
// the register path, and the same pictures drawn by both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "primlib/pm4/korva4lib.h"
#include "primlib/plb_3d.h"
#include "primlib/plb_gui.h"
#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/fifo.h"
#include "qrl/pm4.h"
#include "qrl/regmap.h"
#include "quibran/tests3d/immediate.h"
#include "quibran/tests3d/matrixlib.h"
#include "quibran/tests3d/utils.h"
#include "tests/quibran/tests3d_fixture.h"

using namespace qrl_3d;

namespace {

// Drives the immediate-mode layer through begin, vertex and end, and checks what it leaves in host
// memory, in registers, in the ring or in an indirect buffer. The format, emit path and transform
// mode are set before a begin; the begin fixes the array layout and takes room in the vertex area,
// the vertices copy the current attributes, and the draw is sent according to the walk. Walks 1
// and 2 read vertices from that area, walk 3 carries them in the command itself. The picture tests
// then compare the pixels both emit paths produce.
constexpr u32 VERTEX_AT = 0x20000, VERTEX_BYTES = 0x10000;
constexpr u8 TRIANGLES = 4;

class ImmediateLayer : public Tests3dTest {
  protected:
    void SetUp() override {
        Tests3dTest::SetUp();
        give_vertex_area();
    }
    // A vertex area behind the command processor's buffer, in video memory.
    void give_vertex_area(u32 bytes = VERTEX_BYTES) {
        // An address already in place is kept, so a board opened with a ring does not lose its
        // buffer. Otherwise the host and chip addresses get the same BUFFER_AT offset, so that
        // both name the same memory.
        if (FIFO_cfgptr->pm4buf_laddress == 0) {
            FIFO_set_pm4buf_laddress(QRL_cfgptr->mem_mapping + BUFFER_AT);
            FIFO_set_pm4buf_gaddress(QRL_fb_rgn_start() + BUFFER_AT);
        }
        FIFO_set_vertex_buffer(VERTEX_AT, bytes);
    }
    // The chip address of the vertex area.
    static u32 area() { return FIFO_cfgptr->pm4buf_gaddress + VERTEX_AT; }
    void ring_board() {
        reopen_with_ring();
        give_vertex_area();
    }

    // The default corners form a right triangle with legs of 16 and 10 pixels. z is passed as 0.5
    // and w as 1, but they reach the output only if the vertex format includes them.
    static void triangle(u8 walk, const float (&xy)[3][2] = {{4, 6}, {20, 6}, {20, 16}}) {
        imm_begin(TRIANGLES, walk);
        for (const auto& v : xy) imm_vertex(v[0], v[1], 0.5f, 1);
        imm_end();
    }

    // The register writes to the draw's registers, in order.
    std::vector<Write> draw_writes() const {
        // Filtering by offset keeps unrelated register traffic out, so the tests can compare exact
        // sequences. The range after SE_VTX_AOS_ATTR01 takes in the array descriptors and
        // addresses.
        std::vector<Write> w;
        for (const Write& x : writes())
            if ((x.offset >= SE_PORT_DATA0 && x.offset <= SE_PORT_IDX0) || x.offset == SE_VTX_FMT_0 ||
                x.offset == SE_VTX_FMT_1 || x.offset == SE_VF_CNTL || x.offset == SE_VTX_NUM_ARRAYS ||
                (x.offset >= SE_VTX_AOS_ATTR01 && x.offset <= SE_VTX_AOS_ATTR01 + 0x40))
                w.push_back(x);
        return w;
    }

    // The ring's words from `from` up to the write index.
    std::vector<u32> ring_since(u32 from) const { return ring_words(from, FIFO_cfgptr->write_index); }
    // The words of the packet whose header is the first `header` at or after
    // `from` in `words`, header included; empty when there is none.
    static std::vector<u32> packet(const std::vector<u32>& words, u32 header, size_t from = 0) {
        auto at = std::find(words.begin() + static_cast<long>(from), words.end(), header);
        if (at == words.end()) return {};
        // Bits 16 to 29 of the header hold the payload length minus one, so the whole packet is
        // that field plus 2. For 0xC0072900 the field is 7: eight payload words and the header,
        // nine in all.
        const size_t n = ((header >> 16) & 0x3FFF) + 2;
        // A packet cut off by the end of the words also counts as not found, which keeps the copy
        // below within bounds.
        if (static_cast<size_t>(words.end() - at) < n) return {};
        return {at, at + static_cast<long>(n)};
    }
};

u32 bits_of(float f) { return std::bit_cast<u32>(f); }

TEST_F(ImmediateLayer, VertexSizeAndArraysFollowTheFormat) {
    struct Case {
        const char* name;
        ImmFormatPair format;
        bool interleaved;
        u32 dwords;
        std::vector<u32> arrays;
    };
    // The dword count is the sum of the fields present. For 0x1001, x and y give 2, z gives 1 and
    // the float RGB colour 3, so 6. In the third case the coordinates of both texture units share
    // one array of 2 + 3 = 5 dwords, and the arrays add up to 18.
    const Case cases[] = {
        {"default: x and y", {0, 0}, false, 2, {1, 1}},
        {"z and float RGB colour 0", {0x1001, 0}, false, 6, {1, 1, 1, 3}},
        // w, two blend weights, normal, packed colour 0, RGBA colour 1,
        // two coordinates of unit 0 and three of unit 1.
        {"every array", {0x2 | 2 << 2 | 0x40 | 1 << 11 | 3 << 13, 2 | 3 << 3}, false, 18, {1, 1, 1, 2, 3, 1, 4, 5}},
        // Matrix select, point size, RGBA colour 2, the second position
        // and normal are counted but get no array.
        {"counted without arrays", {0x20 | 0x80 | 3u << 15 | 1u << 28 | 1u << 31, 0}, false, 13, {1, 1}},
        {"interleaved", {0x1001, 0}, true, 6, {6}},
    };
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imm_set_vertex_format(&c.format);
        imm_set_interleaved(c.interleaved);
        EXPECT_EQ(imm_vertex_dwords(), c.dwords);
        imm_begin(TRIANGLES, 0);
        const ImmState& s = imm_state();
        // The layout is known only after imm_begin, so it is read inside the primitive.
        // Interleaving merges the arrays into one whose size equals the whole vertex.
        EXPECT_EQ(std::vector<u32>(s.array_dwords, s.array_dwords + s.num_arrays), c.arrays);
        // Each array's host data follows the ones before it at full capacity.
        for (u32 i = 1; i < s.num_arrays; ++i)
            EXPECT_EQ(s.array_host[i] - s.array_host[i - 1], static_cast<long>(s.array_dwords[i - 1] * 128));
        imm_end();
    }
}

TEST_F(ImmediateLayer, AttributesGoToTheirArraysAndColoursPackRedLow) {
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    imm_set_transform_mode(IMM_XFORM_NONE);
    // z, a packed colour 0 and two texture coordinates of unit 0.
    const ImmFormatPair f{0x1 | 1 << 11, 2};
    imm_set_vertex_format(&f);
    // Colour and texture coordinates are current state: imm_vertex copies whatever was set last.
    // The colour change between the two vertices must therefore affect the second one only. The
    // two 9s must not be stored, as the format asks for two coordinates.
    imm_color(0, 1, 0, 0, 1);
    imm_tex_coord(0, 0.25f, 0.75f, 9, 9);
    imm_begin(TRIANGLES, IMM_WALK_LIST);
    imm_vertex(1, 2, 3, 1);
    imm_color(0, 0, 1, 0, 0.5f);
    imm_vertex(4, 5, 6, 1);
    const ImmState& s = imm_state();
    // The first index is the array (x, y, z, colour, coordinates) and the second a dword within
    // it. For the one-dword arrays that is the vertex number, so [0][1] is the second vertex's x.
    EXPECT_EQ(s.array_host[0][1], bits_of(4));
    EXPECT_EQ(s.array_host[1][0], bits_of(2));
    EXPECT_EQ(s.array_host[2][1], bits_of(6));
    EXPECT_EQ(s.array_host[3][0], 0xFF0000FFu);
    // Alpha 0.5 scales to 127.5 and is cut to 0x7F, not rounded up. Alpha sits in the top byte and
    // red in the lowest.
    EXPECT_EQ(s.array_host[3][1], 0x7F00FF00u);
    // This array has two dwords per vertex, so index 1 is still the first vertex's second
    // coordinate.
    EXPECT_EQ(s.array_host[4][1], bits_of(0.75f));
    EXPECT_EQ(s.draw_control & 0x40, 0x40u) << "colour order";
    imm_end();
    // The same vertices interleaved: one after the other.
    imm_set_interleaved(true);
    imm_begin(TRIANGLES, IMM_WALK_LIST);
    imm_vertex(1, 2, 3, 1);
    // The green colour and the coordinates were set for the previous primitive; finding them here
    // shows that imm_end keeps the current attributes.
    EXPECT_EQ(std::vector<u32>(s.host, s.host + 6),
              (std::vector<u32>{bits_of(1), bits_of(2), bits_of(3), 0x7F00FF00u, bits_of(0.25f), bits_of(0.75f)}));
    imm_end();
}

TEST_F(ImmediateLayer, TextureCoordinatesAreStoredByTheUnitsMode) {
    struct Case {
        u8 mode;
        float stored[4];
    };
    // The input is 1, 2, 3, 4. Mode 0 swaps the last two, mode 1 keeps the order, and modes 2 and
    // 3 store the first and third and clear the rest.
    const Case cases[] = {{0, {1, 2, 4, 3}}, {1, {1, 2, 3, 4}}, {2, {1, 3, 0, 0}}, {3, {1, 3, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        imm_tex_coord_mode(1, c.mode);
        imm_tex_coord(1, 1, 2, 3, 4);
        EXPECT_EQ(std::vector<float>(imm_state().tex[1], imm_state().tex[1] + 4),
                  std::vector<float>(c.stored, c.stored + 4));
    }
    // The mode lands in RE_CNTL bits 16 + 2·unit by a read-modify-write.
    set_reg(RE_CNTL, 0x00C00021);
    // Unit 2's field starts at bit 16 + 2·2 = 20, so mode 3 adds 0x00300000. The bits already set
    // at 22, 23 and in the low byte must survive.
    imm_tex_coord_mode(2, 3);
    EXPECT_EQ(reg(RE_CNTL), 0x00F00021u);
    imm_tex_coord_mode(6, 3);  // not a unit: ignored
    EXPECT_EQ(reg(RE_CNTL), 0x00F00021u);
    // Unlike a unit out of range, a mode that needs more than two bits ends the program: 4 >> 2 is
    // 1, not 0.
    EXPECT_MODULE_ASSERTION(imm_tex_coord_mode(0, 4), "((value_scratch) >> (0x02)) == 0", "utils");
}

TEST_F(ImmediateLayer, RegisterPathWritesFormatsArraysAndTheDraw) {
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    imm_set_transform_mode(IMM_XFORM_NONE);
    const ImmFormatPair f{0x1, 0};
    imm_set_vertex_format(&f);
    record();
    triangle(IMM_WALK_INDEXED);
    const u32 a = area();
    // Three arrays of one dword start 128 · 4 = 512 bytes apart, room for the full capacity and
    // not just the three vertices used. The draw control 0x00030054 is the count 3 in the high
    // half, 0x40 for the colour order, walk 1 in bits 4 and 5, and type 4. Indices go two to a
    // word, low half first; the odd count leaves a 3 in the last high half. The control must come
    // before the indices.
    EXPECT_EQ(draw_writes(), (std::vector<Write>{{SE_VTX_FMT_0, 1},
                                                  {SE_VTX_FMT_1, 0},
                                                  {SE_VTX_NUM_ARRAYS, 3},
                                                  {SE_VTX_AOS_ATTR01, 0x01010101},
                                                  {SE_VTX_AOS_ATTR01 + 4, a},
                                                  {SE_VTX_AOS_ATTR01 + 8, a + 128 * 4},
                                                  {SE_VTX_AOS_ATTR01 + 12, 0x00000101},
                                                  {SE_VTX_AOS_ATTR01 + 16, a + 2 * 128 * 4},
                                                  {SE_VF_CNTL, 0x00030054},
                                                  {SE_PORT_IDX0, 0x00010000},
                                                  {SE_PORT_IDX0, 0x00030002}}));
    // Walk 3: the formats, the draw control and the vertex data.
    record();
    triangle(IMM_WALK_DATA);
    const std::vector<Write> w = draw_writes();
    // Two formats and the draw control make 3 writes, and three vertices of x, y and z make 9. No
    // array register is written. Index 3 is thus the first x and index 11 the last z.
    ASSERT_EQ(w.size(), 3u + 9u);
    EXPECT_EQ(w[2], (Write{SE_VF_CNTL, 0x00030074}));
    EXPECT_EQ(w[3], (Write{SE_PORT_DATA0, bits_of(4)}));
    EXPECT_EQ(w[11], (Write{SE_PORT_DATA0, bits_of(0.5f)}));
    // Walk 0 writes the formats only.
    record();
    triangle(0);
    EXPECT_EQ(draw_writes().size(), 2u);
}

TEST_F(ImmediateLayer, APrimitiveThatDoesNotFitWaitsAndStartsAtTheAreasStart) {
    give_vertex_area(0x1000);
    imm_set_emit_path(IMM_EMIT_REGISTERS);
    // Room is reserved by capacity, not by the vertices given, so even the empty primitives below
    // take 128 · 2 · 4 = 0x400 bytes and four of them fill the area.
    imm_set_vertex_capacity(128);  // 2 dwords x 128 = 1 KB a primitive
    int idle_waits = 0;
    // A lambda stored in the hook table cannot capture, so it reaches the local count through this
    // static pointer, which is set anew on each run.
    static int* counter;
    counter = &idle_waits;
    ScopedOverride<FIFO_WAITS> waits(fifo_waits);
    fifo_waits.waitforidle = [] {
        ++*counter;
        return i16{1};
    };
    std::vector<u32> at;
    for (int i = 0; i < 5; ++i) {
        imm_begin(TRIANGLES, IMM_WALK_LIST);
        // The start address is read between begin and end because the begin does the allocation.
        at.push_back(imm_state().alloc_current);
        const int waits_before = idle_waits;
        imm_end();
        EXPECT_EQ(idle_waits, waits_before) << "no wait in the draw itself";
    }
    const u32 a = area();
    // The fifth primitive goes back to the start, where the chip may still be reading older
    // vertices. That is why exactly one idle wait is expected, and the check in the loop places it
    // in the begin.
    EXPECT_EQ(at, (std::vector<u32>{a, a + 0x400, a + 0x800, a + 0xC00, a}));
    EXPECT_EQ(idle_waits, 1);
    // Walk 3 takes no room in the area.
    imm_begin(TRIANGLES, IMM_WALK_DATA);
    imm_end();
    // alloc_end still marks the end of the fifth primitive, so the walk 3 begin moved nothing.
    EXPECT_EQ(imm_state().alloc_end, a + 0x400);
}

TEST_F(ImmediateLayer, ModesAndTheSoftwareTransform) {
    // No indirect-buffer memory: the ring.
    FIFO_set_indirect_buffer(0, 0);
    // The request for the indirect buffer is not an error when its size is 0; the layer falls back
    // to the ring. The getter therefore has to be asked for the buffer really in use.
    imm_set_packet_buffer(IMM_BUFFER_IB);
    EXPECT_EQ(imm_get_packet_buffer(), IMM_BUFFER_RING);
    FIFO_set_indirect_buffer(0x10000, 0x10000);
    imm_set_packet_buffer(IMM_BUFFER_IB2);
    EXPECT_EQ(imm_get_packet_buffer(), IMM_BUFFER_IB2);

    imm_set_emit_path(IMM_EMIT_REGISTERS);
    imm_set_transform_mode(IMM_XFORM_TCL);
    EXPECT_EQ(reg(SE_VAP_CNTL) & 1, 1u) << "TCL enabled";
    imm_begin(TRIANGLES, IMM_WALK_DATA);
    // The TCL mode shows in two places: bit 0 of SE_VAP_CNTL, changed at once by the mode call,
    // and bit 0x200 of the draw control, seen after a begin.
    EXPECT_EQ(imm_state().draw_control & 0x200, 0x200u);
    imm_end();
    imm_set_transform_mode(IMM_XFORM_SOFTWARE);
    EXPECT_EQ(reg(SE_VAP_CNTL) & 1, 0u);

    // Model-view leaves w = 2; with w in the format x, y, z are divided by it.
    matrix_mode(0);
    float m[16];
    mat_identity(m);
    // Element 15 is the bottom right one, so an input w of 1 comes out as 2 while x, y and z stay
    // as they are.
    m[15] = 2;
    matrix_stack(0).multiply(m);
    for (u32 with_w : {0u, 1u}) {
        SCOPED_TRACE(with_w);
        const ImmFormatPair f{0x1 | with_w << 1, 0};
        imm_set_vertex_format(&f);
        imm_begin(TRIANGLES, IMM_WALK_DATA);
        imm_vertex(1, 2, 3, 1);
        const float scale = with_w != 0 ? 0.5f : 1.0f;
        // Walk 3 puts a vertex's dwords one after the other even though interleaving was not asked
        // for, so x, y, z and w are read as v[0] to v[3].
        const u32* v = imm_state().host;
        EXPECT_EQ(v[0], bits_of(1 * scale));
        EXPECT_EQ(v[1], bits_of(2 * scale));
        EXPECT_EQ(v[2], bits_of(3 * scale));
        if (with_w != 0) {
            // The stored w is the transformed 2 itself, not its reciprocal.
            EXPECT_EQ(v[3], bits_of(2));
        }
        imm_end();
    }
}

TEST_F(ImmediateLayer, RingPacketsOfTheThreeWalks) {
    ring_board();
    imm_set_emit_path(IMM_EMIT_PACKETS);
    imm_set_transform_mode(IMM_XFORM_SOFTWARE);
    const u32 start = FIFO_cfgptr->write_index;
    triangle(IMM_WALK_DATA);
    const std::vector<u32> words = ring_since(start);
    // The field of 1 in this header means two payload words, one for each format register; both
    // are 0 for the default format.
    const std::vector<u32> formats = packet(words, 0x00010822);
    EXPECT_EQ(formats, (std::vector<u32>{0x00010822, 0, 0}));
    const std::vector<u32> draw = packet(words, 0xC0072900);
    // Eight payload words: a zero, the draw control, and x and y of three vertices. The z of 0.5
    // is dropped because the default format has no z.
    ASSERT_EQ(draw.size(), 9u);
    EXPECT_EQ(draw[1], 0u);
    EXPECT_EQ(draw[2], 0x00030074u);

    const u32 a = area();
    const u32 list_start = FIFO_cfgptr->write_index;
    triangle(IMM_WALK_LIST);
    const std::vector<u32> list = ring_since(list_start);
    // The payload is the number of arrays, one word describing both, and their addresses. The walk
    // 3 draw before it took no room, so the arrays begin at the start of the area.
    EXPECT_EQ(packet(list, 0xC0032F00), (std::vector<u32>{0xC0032F00, 2, 0x01010101, a, a + 128 * 4}));
    EXPECT_EQ(packet(list, 0xC0012800), (std::vector<u32>{0xC0012800, 0, 0x00030064}));

    const u32 indexed_start = FIFO_cfgptr->write_index;
    triangle(IMM_WALK_INDEXED);
    const std::vector<u32> indexed = ring_since(indexed_start);
    // Only the presence of the array packet is checked, since the list draw has already taken the
    // start of the area and these addresses differ.
    EXPECT_FALSE(packet(indexed, 0xC0032F00).empty());
    EXPECT_EQ(packet(indexed, 0xC0032A00), (std::vector<u32>{0xC0032A00, 0, 0x00030054, 0x00010000, 0x00030002}));
}

TEST_F(ImmediateLayer, IndirectBuffersTakeThePacketsClosedWithTrace) {
    ring_board();
    trace_on();
    imm_set_emit_path(IMM_EMIT_PACKETS);
    imm_set_transform_mode(IMM_XFORM_NONE);
    struct Case {
        u8 buffer;
        // A pointer to member lets the same loop body read the host copy of either indirect
        // buffer.
        const std::vector<u32>& (Korva4Lib::*host)() const;
        const char* closing;
    };
    const Case cases[] = {{IMM_BUFFER_IB, &Korva4Lib::ib_host, "Closing Indirect Packet Type 3 of 11 words.\n"},
                          {IMM_BUFFER_IB2, &Korva4Lib::ib2_host, "Closing Indirect 2 Packet Type 3 of 11 words.\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buffer));
        imm_set_packet_buffer(c.buffer);
        ASSERT_EQ(imm_get_packet_buffer(), c.buffer);
        const u32 ring_before = FIFO_cfgptr->write_index;
        triangle(IMM_WALK_DATA);
        const std::vector<u32>& host = (Korva4Lib::instance()->*c.host)();
        EXPECT_EQ(std::vector<u32>(host.begin(), host.begin() + 3), (std::vector<u32>{0x00010822, 0, 0}));
        EXPECT_TRUE(packet(ring_since(ring_before), 0xC0072900).empty()) << "nothing drawn from the ring";
        // The search starts at word 3, just past the format packet checked above. Together with
        // the ring check this shows that the draw went to the indirect buffer and nowhere else.
        EXPECT_FALSE(packet(host, 0xC0072900, 3).empty());
        EXPECT_NE(trace().find(c.closing), std::string::npos);
    }
}

// The pictures of the three walks are the same by packets and by register
// writes; with the first array's address stuck, walks 1 and 2 draw
// something else by either path.
class ImmediatePicture : public ImmediateLayer {
  protected:
    static constexpr i16 XRES = 64, YRES = 48;

    // Builds one picture from scratch: state is reset and the board reopened, so nothing carries
    // over from the picture before, and the vertex area must be given again. The machine text can
    // add a fault. The register path opens the board without a ring and marks plb as initialized
    // itself.
    std::vector<u32> picture(u8 path, u8 walk, const std::string& machine = "") {
        reset_state();
        if (path == IMM_EMIT_PACKETS)
            reopen_with_ring(machine);
        else
            open(machine), plb.setInitialized();
        give_vertex_area();
        qrl_cfg.xres = XRES, qrl_cfg.yres = YRES, qrl_cfg.depth = 32, qrl_cfg.pitch = XRES;
        u32* fb = plat_lin_as<u32>(qrl_cfg.fb_pointer);
        // Clearing to 0 first lets lit() count drawn pixels as the nonzero ones.
        std::fill(fb, fb + XRES * YRES, 0u);
        init_primlib_3d();
        set_color_buffer(0, XRES, 8);
        set_viewport_xy_enable(0);
        imm_set_emit_path(path);
        imm_set_transform_mode(IMM_XFORM_NONE);
        triangle(walk);
        // The pixels may be read only once the engine is idle; wait_gui_idle returns true on a
        // time-out.
        EXPECT_FALSE(wait_gui_idle()) << "no time-out";
        return std::vector<u32>(fb, fb + XRES * YRES);
    }
    static size_t lit(const std::vector<u32>& p) {
        return static_cast<size_t>(std::count_if(p.begin(), p.end(), [](u32 x) { return x != 0; }));
    }
};

TEST_F(ImmediatePicture, BothPathsDrawTheSamePicture) {
    for (u8 walk : {IMM_WALK_INDEXED, IMM_WALK_LIST, IMM_WALK_DATA}) {
        SCOPED_TRACE(static_cast<int>(walk));
        const std::vector<u32> by_packets = picture(IMM_EMIT_PACKETS, walk);
        const std::vector<u32> by_registers = picture(IMM_EMIT_REGISTERS, walk);
        // The triangle covers about 16 · 10 / 2 = 80 pixels, so the floor of 50 rules out two
        // equal but empty pictures.
        EXPECT_GT(lit(by_packets), 50u);
        EXPECT_TRUE(by_packets == by_registers);
    }
}

TEST_F(ImmediatePicture, AStuckArrayAddressChangesThePictureOnBothPaths) {
    const std::string stuck = "fault = stuck_register board1 0x20C8\n";
    for (u8 path : {IMM_EMIT_PACKETS, IMM_EMIT_REGISTERS})
        for (u8 walk : {IMM_WALK_INDEXED, IMM_WALK_LIST}) {
            SCOPED_TRACE(std::to_string(path) + " " + std::to_string(walk));
            const std::vector<u32> clean = picture(path, walk);
            // Walk 3 is left out of the loop because it reads no arrays, so an array address has
            // no effect on it.
            EXPECT_FALSE(picture(path, walk, stuck) == clean);
        }
}

TEST_F(ImmediateLayer, MisuseEndsTheProgramBeforeAnythingIsWritten) {
    const AssertionCase cases[] = {
        {"vertex past the capacity",
         [] {
             // With room for two vertices, the third call finds the count at 2 and fails the
             // strict comparison.
             imm_set_vertex_capacity(2);
             imm_begin(TRIANGLES, IMM_WALK_DATA);
             for (int i = 0; i < 3; ++i) imm_vertex(0, 0, 0, 1);
         },
         "vertexCount < vertex_capacity"},
        {"second begin",
         [] {
             imm_begin(TRIANGLES, IMM_WALK_DATA);
             imm_begin(TRIANGLES, IMM_WALK_DATA);
         },
         "!betweenBeginEnd"},
        {"type 16", [] { imm_begin(16, IMM_WALK_DATA); }, "((value_scratch) >> (0x04)) == 0"},
        {"walk 4", [] { imm_begin(TRIANGLES, 4); }, "((value_scratch) >> (0x02)) == 0"},
        {"primitive larger than the area",
         [] {
             // VERTEX_BYTES / 8 vertices of two dwords need exactly VERTEX_BYTES. The comparison
             // is strict, so a primitive that would just fill the area is refused too.
             imm_set_vertex_capacity(VERTEX_BYTES / 8);
             imm_begin(TRIANGLES, IMM_WALK_LIST);
         },
         "FIFO_cfgptr->vertex_memsize > vertBufSizeBytes"},
        {"vertex outside a primitive", [] { imm_vertex(0, 0, 0, 1); }, "betweenBeginEnd"},
    };
    expect_assertions(cases, "utils", [] { imm_set_emit_path(IMM_EMIT_REGISTERS); });
}

}  // namespace
