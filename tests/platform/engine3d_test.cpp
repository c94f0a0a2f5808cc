// The simulated 3D engine's drawing side on its own: what each primitive
// type covers under the fill rule, pixel sizes, positions through the
// viewport, clipping, the draw packets of the command processor, the fold
// that colours each primitive and its cache, the memories, and the stuck-bit
// fault.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;
using namespace sim::setup_engine_reg;
using namespace engine3d_reg;
using namespace render_backend_reg;
using namespace sim::memories3d_reg;
using sim::Memory3d;
using Dwords = std::vector<u32>;
using Pixels = std::set<std::pair<int, int>>;

constexpr u32 BUFFER = 0x10000, PITCH = 64;  // chip address and pixels
constexpr u32 PACKED_COLOUR_0 = 1u << 11;    // SE_VTX_FMT_0: x, y, packed colour 0
constexpr u32 FORMAT_32 = 6, FORMAT_16 = 4, FORMAT_8 = 7;

struct Vertex {
    float x, y;
};

class Engine3dTest : public SimTest {
  protected:
    void start(const std::string& text = "") {
        boot(text);
        board_ = sim::current().boards()[0].get();
        w(MC_FB_LOCATION, 0x01FF0000);  // video memory from chip address 0
        w(RB3D_COLOROFFSET, BUFFER);
        w(RB3D_COLORPITCH, PITCH);
        format(FORMAT_32);
        w(RE_WIDTH_HEIGHT, 0x07FF07FF);
        w(SE_VTX_FMT_0, PACKED_COLOUR_0);
        w(SE_VTX_FMT_1, 0);
        w(SE_LINE_WIDTH, 16);
    }
    void w(u32 off, u32 v) { board_->regs().write(off, 4, v); }
    void format(u32 code) { w(RB3D_CNTL, COLOR_FORMAT.put(0, code)); }
    const sim::Engine3dState& e3() const { return board_->blocks().engine3d; }
    u32 entry(Memory3d m, u32 i) const { return sim::memory3d_read(board_->blocks().memories3d, m, i); }
    static u32 f(float v) { return std::bit_cast<u32>(v); }
    static u32 vf(u32 verts, u32 walk, u32 type) { return verts << 16 | walk << 4 | type; }
    static Dwords body(const std::vector<Vertex>& v, u32 colour) {
        Dwords d;
        for (const Vertex& p : v) d.insert(d.end(), {f(p.x), f(p.y), colour});
        return d;
    }
    // A primitive through the data port (walk 3): x, y and a packed colour.
    void draw(u32 type, const std::vector<Vertex>& v, u32 colour = 0x00A0B0C0) {
        w(SE_VF_CNTL, vf(u32(v.size()), 3, type));
        for (u32 d : body(v, colour)) w(SE_PORT_DATA0, d);
    }
    u32 pixel(int x, int y, u32 bytes = 4) const {
        u32 v = 0;
        std::memcpy(&v, board_->vram() + BUFFER + (u32(y) * PITCH + u32(x)) * bytes, bytes);
        return v;
    }
    // The pixels of the 64 x 64 buffer that are not 0.
    Pixels drawn() const {
        Pixels p;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (pixel(x, y) != 0) p.insert({x, y});
        return p;
    }
    static Pixels box(int x0, int y0, int x1, int y1) {
        Pixels p;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) p.insert({x, y});
        return p;
    }
    void clear() { std::memset(board_->vram() + BUFFER, 0, PITCH * 64 * 4); }
    // Type-3 packets through the primary queue in programmed-I/O mode.
    void queue_on() {
        load_microcode(board_->regs());
        w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    }
    void packet(u32 opcode, const Dwords& words) {
        w(CP_CSQ_APER_PRIMARY, 0xC0000000u | u32(words.size() - 1) << 16 | opcode << 8);
        for (u32 d : words) w(CP_CSQ_APER_PRIMARY, d);
    }
    sim::Adapter* board_ = nullptr;
};

// Each type by the fill rule: centres inside, a left or top edge inclusive.
TEST_F(Engine3dTest, EachPrimitiveTypeCoversThePixelsOfItsFillRule) {
    struct Case {
        const char* name;
        u32 type;
        std::vector<Vertex> v;
        Pixels pixels;
    } cases[] = {
        {"rectangle: the box of its three vertices", 8, {{2, 3}, {6, 3}, {6, 5}}, box(2, 3, 6, 5)},
        {"rectangle on half pixels", 8, {{1.5f, 1.5f}, {3.5f, 1.5f}, {3.5f, 2.5f}}, box(1, 1, 3, 2)},
        {"two triangles share their diagonal", 4, {{0, 0}, {8, 0}, {8, 8}, {0, 0}, {8, 8}, {0, 8}}, box(0, 0, 8, 8)},
        {"fan of the same square", 5, {{0, 0}, {8, 0}, {8, 8}, {0, 8}}, box(0, 0, 8, 8)},
        {"strip of the same square", 6, {{0, 0}, {8, 0}, {0, 8}, {8, 8}}, box(0, 0, 8, 8)},
        {"points: the pixel that holds each", 1, {{4, 4}, {9.9f, 0.2f}}, {{4, 4}, {9, 0}}},
        {"a type of its own draws points", 9, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
        {"line one pixel wide", 2, {{0, 4}, {5, 4}}, box(0, 3, 5, 4)},
        {"line strip of three vertices: two lines", 3, {{0, 8}, {4, 8}, {4, 12}}, []() {
             Pixels p = box(0, 7, 4, 8);
             for (const auto& q : box(3, 8, 4, 12)) p.insert(q);
             return p;
         }()},
        {"an incomplete last triangle is left out", 4, {{0, 0}, {2, 0}, {2, 2}, {5, 5}, {6, 6}},
         {{0, 0}, {1, 0}, {1, 1}} /* the diagonal is a left edge */},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        const u64 before = e3().pixels_written;
        draw(c.type, c.v);
        EXPECT_EQ(drawn(), c.pixels);
        EXPECT_EQ(e3().pixels_written - before, c.pixels.size()) << "each pixel once";
    }
}

TEST_F(Engine3dTest, APrimitiveDrawsItsLastVertexColourXorTheFoldAtThePixelSize) {
    start();
    draw(8, {{0, 0}, {1, 0}, {1, 1}}, 0x11223344);
    EXPECT_EQ(e3().colour, 0x11223344u ^ e3().fold);
    EXPECT_EQ(pixel(0, 0), e3().colour);
    // Flat: the last vertex of each triangle gives its colour.
    clear();
    w(SE_VF_CNTL, vf(3, 3, 4));
    for (u32 d : Dwords{f(0), f(0), 0x1, f(4), f(0), 0x2, f(4), f(4), 0x3}) w(SE_PORT_DATA0, d);
    EXPECT_EQ(pixel(3, 1) ^ e3().fold, 0x3u);

    struct Size {
        u32 code, bytes;
    } sizes[] = {{FORMAT_8, 1}, {8, 1}, {9, 1}, {3, 2}, {FORMAT_16, 2}, {11, 2}, {12, 2}, {15, 2}, {FORMAT_32, 4}, {14, 4}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.code);
        clear();
        format(s.code);
        draw(8, {{0, 0}, {2, 0}, {2, 1}}, 0x11223344);
        const u32 mask = s.bytes == 4 ? 0xFFFFFFFFu : (1u << 8 * s.bytes) - 1;
        EXPECT_EQ(pixel(1, 0, s.bytes), e3().colour & mask);
        EXPECT_EQ(pixel(2, 0, s.bytes), 0u) << "the next pixel is left alone";
    }
    clear();
    format(5);
    draw(8, {{0, 0}, {2, 0}, {2, 1}});
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(e3().log.back(), "colour format 5 draws nothing");
}

TEST_F(Engine3dTest, FloatColoursAreClampedScaledAndTruncatedAndNoColourIsWhite) {
    start();
    w(SE_VTX_FMT_0, 2u << 11);  // colour 0 as three floats
    w(SE_VF_CNTL, vf(1, 3, 1));
    for (u32 d : Dwords{f(0), f(0), f(2.0f), f(0.5f), f(-1.0f)}) w(SE_PORT_DATA0, d);
    EXPECT_EQ(e3().colour ^ e3().fold, 0xFF007FFFu);
    w(SE_VTX_FMT_0, 3u << 11);  // four floats
    w(SE_VF_CNTL, vf(1, 3, 1));
    for (u32 d : Dwords{f(0), f(0), f(0), f(1), f(std::bit_cast<float>(0x7FC00000u)), f(0.25f)}) w(SE_PORT_DATA0, d);
    EXPECT_EQ(e3().colour ^ e3().fold, 0x3F00FF00u);
    w(SE_VTX_FMT_0, 0);
    w(SE_VF_CNTL, vf(1, 3, 1));
    w(SE_PORT_DATA0, f(0)), w(SE_PORT_DATA0, f(0));
    EXPECT_EQ(e3().colour ^ e3().fold, 0xFFFFFFFFu);
}

TEST_F(Engine3dTest, ViewportScaleAndOffsetApplyByTheirControlBits) {
    start();
    w(SE_VPORT_XSCALE, f(2)), w(SE_VPORT_XOFFSET, f(10)), w(SE_VPORT_YSCALE, f(3)), w(SE_VPORT_YOFFSET, f(20));
    struct Case {
        u32 vte;
        std::pair<int, int> at;
    } cases[] = {{0x0, {1, 1}}, {0x1, {2, 1}}, {0x3, {12, 1}}, {0x4, {1, 3}}, {0xF, {12, 23}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vte);
        clear();
        w(SE_VTE_CNTL, c.vte);
        draw(1, {{1.25f, 1.25f}});
        EXPECT_EQ(drawn(), Pixels{c.at});
    }
}

TEST_F(Engine3dTest, PixelsStayInsideTheWindowTheEnabledScissorsAndVideoMemory) {
    start();
    const std::vector<Vertex> big = {{0, 0}, {40, 0}, {40, 40}};
    w(RE_TOP_LEFT, 2 << 16 | 4);
    w(RE_WIDTH_HEIGHT, 20 << 16 | 30);
    draw(8, big);
    EXPECT_EQ(drawn(), box(4, 2, 31, 21)) << "window corners inclusive";
    clear();
    w(RE_SCISSOR_TL_0 + SCISSOR_STEP, 5 << 16 | 6);
    w(RE_SCISSOR_TL_0 + SCISSOR_STEP + 4, 9 << 16 | 12);
    w(RE_AUX_SCISSOR_CNTL, 1u << 25);  // folded only: no clipping
    draw(8, big);
    EXPECT_EQ(drawn(), box(4, 2, 31, 21));
    clear();
    w(RE_AUX_SCISSOR_CNTL, 1u << 29);
    draw(4, {{0, 0}, {40, 0}, {0, 40}});
    EXPECT_EQ(drawn(), box(6, 5, 13, 10)) << "a triangle crossing scissor 1 draws only inside it";

    // A buffer whose rows run off the end of video memory.
    const u32 end = board_->vram_size();
    w(RE_TOP_LEFT, 0), w(RE_WIDTH_HEIGHT, 0x07FF07FF), w(RE_AUX_SCISSOR_CNTL, 0);
    w(RB3D_COLOROFFSET, end - 2 * PITCH * 4);
    std::vector<u8> tail(board_->vram() + end - 4096, board_->vram() + end);
    draw(8, {{0, 0}, {PITCH, 0}, {PITCH, 4}});
    EXPECT_EQ(e3().clipped_writes, 2 * PITCH);
    const u8* now = board_->vram() + end - 2 * PITCH * 4;
    for (u32 i = 0; i < 2 * PITCH * 4; ++i) ASSERT_NE(now[i] | tail[4096 - 2 * PITCH * 4 + i], 0) << i;
    // A buffer that starts outside video memory draws nothing.
    w(RB3D_COLOROFFSET, 0x04000000);
    draw(1, {{0, 0}});
    EXPECT_EQ(e3().log.back(), "colour buffer at 04000000 outside video memory, not drawn");
}

// The draw packets: arrays then a vertex list, indices, vertex data short
// by a dword, and SE_VF_CNTL holding the packet's value afterwards.
TEST_F(Engine3dTest, DrawPacketsDrawWhatTheRegisterPathDraws) {
    start();
    // Two arrays in video memory: x, y in array 0, the colour in array 1.
    const Dwords xy = {f(0), f(0), f(8), f(0), f(8), f(8)}, colours = {0x5, 0x6, 0x7};
    std::memcpy(board_->vram() + 0x1000, xy.data(), 4 * xy.size());
    std::memcpy(board_->vram() + 0x2000, colours.data(), 4 * colours.size());
    const u32 attr = 1u << 24 | 1u << 16 | 2u << 8 | 2u;
    w(SE_VTX_NUM_ARRAYS, 2), w(SE_VTX_AOS_ATTR01, attr), w(SE_VTX_AOS_ADDR0, 0x1000), w(SE_VTX_AOS_ADDR0 + 4, 0x2000);
    w(RB3D_COLOROFFSET, BUFFER);  // the fold starts again
    w(SE_VF_CNTL, vf(3, 2, 4));
    const Pixels by_registers = drawn();
    const u32 colour = e3().colour;
    ASSERT_FALSE(by_registers.empty());

    clear();
    w(SE_VTX_NUM_ARRAYS, 0), w(SE_VTX_AOS_ATTR01, 0);
    queue_on();
    packet(ARRAYS_OPCODE, {2, attr, 0x1000, 0x2000});
    w(RB3D_COLOROFFSET, BUFFER);
    packet(LIST_OPCODE, {0, vf(3, 2, 4)});
    EXPECT_EQ(drawn(), by_registers);
    EXPECT_EQ(e3().colour, colour) << "same state, same fold";

    clear();
    packet(INDICES_OPCODE, {0, vf(3, 1, 4), 0 | 1u << 16, 2});
    EXPECT_EQ(drawn(), by_registers);

    // Seven vertices of a line strip as walk-3 data: six lines.
    clear();
    const u64 lines_before = e3().pixels_written;
    std::vector<Vertex> zigzag;
    for (int i = 0; i < 7; ++i) zigzag.push_back({float(4 * i), float(8 + 4 * (i % 2))});
    Dwords data = {0, vf(7, 3, 3)};
    for (u32 d : body(zigzag, 0x9)) data.push_back(d);
    packet(VERTICES_OPCODE, data);
    EXPECT_EQ(e3().pixels_written - lines_before, 6u * 4) << "six lines of four pixels";
    EXPECT_EQ(board_->regs().read(SE_VF_CNTL, 4), vf(7, 3, 3));

    // One dword short: the two whole vertices of three are drawn, the rest logged.
    clear();
    const auto& se = board_->blocks().setup_engine;
    data = {0, vf(3, 3, 1)};
    for (u32 d : body({{1, 1}, {2, 2}, {3, 3}}, 0x9)) data.push_back(d);
    data.pop_back();
    packet(VERTICES_OPCODE, data);
    EXPECT_EQ(drawn(), (Pixels{{1, 1}, {2, 2}}));
    EXPECT_EQ(se.log.back(), "packet 29 ends before its primitive: 2 of 3 vertices drawn");
    EXPECT_EQ(board_->regs().read(SE_VF_CNTL, 4), vf(3, 3, 1));
    EXPECT_FALSE(se.open);
}

// What the fold covers: the previous fold, the vertices, covered registers
// and enabled memories; not the excluded registers nor a disabled memory.
TEST_F(Engine3dTest, TheFoldFollowsWhatItCoversAndNothingElse) {
    start();
    auto colour_after = [&](const std::function<void()>& change) {
        w(RB3D_COLOROFFSET, BUFFER);  // the fold starts again
        change();
        draw(8, {{0, 0}, {1, 0}, {1, 1}}, 0x11223344);
        return e3().colour;
    };
    const u32 plain = colour_after([] {});
    EXPECT_EQ(colour_after([] {}), plain) << "the same state folds the same";
    struct Case {
        const char* name;
        std::function<void()> change;
        bool changes;
    } cases[] = {
        {"a covered register", [&] { w(0x1C20, 0x1); }, true},
        {"ISYNC_CNTL", [&] { w(ISYNC_CNTL, 0x1); }, true},
        {"an array address", [&] { w(SE_VTX_AOS_ADDR0, 0x4000); }, false},
        {"a state-index register", [&] { w(0x2188, 0x4); }, false},
        {"a stream control", [&] { w(SE_PROG_STREAM_CNTL_0, 0x4); }, false},
        {"the destination-cache control", [&] { w(0x325C, 0x1); }, false},
        {"a fog-table load with fog off", [&] { w(PP_FOG_TABLE_INDEX, 3), w(PP_FOG_TABLE_DATA, 0x77); }, false},
        {"a TCL register with TCL off", [&] { w(0x2250, 0x7); }, false},
        {"texture 1's format with texture 1 off", [&] { w(TEXTURE_UNITS[1].format, 0x7); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        EXPECT_EQ(colour_after(c.change) != plain, c.changes);
    }
    // The memories fold while enabled: the fog table with PP_CNTL bit 22.
    start();
    w(PP_CNTL, 1u << 22);
    const u32 fog_on = colour_after([] {});
    EXPECT_NE(colour_after([&] { w(PP_FOG_TABLE_INDEX, 3), w(PP_FOG_TABLE_DATA, 0x77); }), fog_on);
    EXPECT_EQ(entry(Memory3d::Fog, 3), 0x77u);
    // The previous primitive's fold: a second identical draw differs.
    const u32 first = colour_after([] {});
    draw(8, {{0, 0}, {1, 0}, {1, 1}}, 0x11223344);
    EXPECT_NE(e3().colour, first);
    // The vertices.
    EXPECT_NE(colour_after([&] {}), [&] {
        w(RB3D_COLOROFFSET, BUFFER);
        draw(8, {{0, 0}, {1, 0}, {1, 2}}, 0x11223344);
        return e3().colour;
    }());
}

TEST_F(Engine3dTest, TheCoverIsBuiltAgainOnlyAfterAWriteToWhatItCovers) {
    start();
    draw(1, {{0, 0}});
    const u64 built = e3().covers;
    for (int i = 0; i < 5; ++i) draw(1, {{float(i), 0}});
    w(SE_VTX_AOS_ADDR0, 0x1234);  // not covered
    draw(1, {{0, 0}});
    EXPECT_EQ(e3().covers, built);
    w(RB3D_ZSTENCILCNTL, 1u << 31);
    draw(1, {{0, 0}});
    EXPECT_EQ(e3().covers, built + 1);
    w(RB3D_ZMASK_WRINDEX, ZMASK_INDEX.put(0, 5));
    w(RB3D_ZMASK_DWORD, 0xAB);
    draw(1, {{0, 0}});
    EXPECT_EQ(e3().covers, built + 2) << "a Z-mask write while the mask is in use";
    EXPECT_EQ(entry(Memory3d::Zmask, 5), 0xABu);
}

// The TCL unit's memories fold while SE_VAP_CNTL bit 0 is set, and a load
// through a packet makes the cover stale as the host's write does.
TEST_F(Engine3dTest, TheTclMemoriesFoldWhileTheUnitIsOnWhicheverPathLoadsThem) {
    start();
    auto colour_after = [&](const std::function<void()>& change) {
        w(RB3D_COLOROFFSET, BUFFER);
        change();
        draw(1, {{0, 0}}, 0x11223344);
        return e3().colour;
    };
    auto vector = [&](u32 v) { w(SE_TCL_VECTOR_INDX_REG, 0), w(SE_TCL_VECTOR_DATA_REG, v); };
    auto scalar = [&](u32 v) { w(SE_TCL_SCALAR_INDX_REG, 0), w(SE_TCL_SCALAR_DATA_REG, v); };
    const u32 off = colour_after([] {});
    EXPECT_EQ(colour_after([&] { vector(0x3F800000); }), off) << "TCL off";
    w(SE_VAP_CNTL, 1);
    const u32 on = colour_after([] {});
    EXPECT_NE(on, off);
    EXPECT_NE(colour_after([&] { vector(0x40000000); }), on) << "a vector entry";
    const u32 before_scalar = colour_after([] {});
    EXPECT_NE(colour_after([&] { scalar(7); }), before_scalar) << "a scalar entry";
    // A data write makes the cover stale without a covered register's
    // write: through the host and through the command processor's packets.
    load_microcode(board_->regs());
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    auto packet = [&](u32 reg, u32 v) {
        w(CP_CSQ_APER_PRIMARY, reg / 4);
        w(CP_CSQ_APER_PRIMARY, v);
    };
    draw(1, {{0, 0}});
    u64 built = e3().covers;
    vector(0x40400000);
    draw(1, {{0, 0}});
    EXPECT_EQ(e3().covers, built + 1) << "a host write";
    built = e3().covers;
    packet(SE_TCL_SCALAR_INDX_REG, 1), packet(SE_TCL_SCALAR_DATA_REG, 9);
    draw(1, {{0, 0}});
    EXPECT_EQ(e3().covers, built + 1) << "a packet";
    EXPECT_EQ(entry(Memory3d::Scalar, 1), 9u);
}

// A stuck memory entry changes the fold: the engine reads what the host reads.
TEST_F(Engine3dTest, AStuckMemoryEntryChangesTheColour) {
    auto colour = [&](const std::string& text) {
        start(text);
        w(RE_MISC, 1u << 16);  // stipple on
        draw(1, {{0, 0}}, 0x11223344);
        return e3().colour;
    };
    EXPECT_NE(colour("fault = stuck_3d_memory stipple 3 0x1 1\n"), colour(""));
}

TEST_F(Engine3dTest, TheStuckBitFaultForcesBitsOfEveryDwordItWrites) {
    start("fault = engine3d_stuck_bit 0x00010001 1\n");
    format(FORMAT_8);
    draw(8, {{0, 0}, {1, 0}, {1, 1}}, 0);
    u32 dword = 0;
    std::memcpy(&dword, board_->vram() + BUFFER, 4);
    EXPECT_EQ(dword & 0x00010001u, 0x00010001u);
    EXPECT_EQ(board_->blocks().engine2d.stuck_mask, 0u) << "the 2D engine's fault is its own";
}

}  // namespace
