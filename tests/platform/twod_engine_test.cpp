// The simulated 2D engine moves or fills a rectangle's rows at once when
// every pixel is the source alone or one value.  Each rectangle must come
// out as drawing it pixel by pixel in the engine's walk would: a copy onto
// its own source against the walk repeats pixels, the scissors and the end
// of video memory cut it, and the pixel counts agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "qrl/regmap.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::engine2d_reg;

constexpr u32 MEMORY = 4u << 20;
constexpr u32 PITCH = 4096;  // bytes per line of source and destination
constexpr u32 BRUSH = 0x5A3C96E1;
constexpr u32 COPY = 0xCC, FILL = 0xF0, BRUSH_XOR_DST = 0x5A;

struct Case {
    const char* name;
    u32 bpp;         // bytes per pixel
    u32 rop;
    bool ltr, ttb;   // walk directions; the coordinates name the edge the walk starts at
    i32 sx, sy, dx, dy, w, h;
    u32 right = 0x3FFF, bottom = 0x3FFF;  // the scissors, exclusive
    u32 offset = 0;                       // of source and destination
    const char* fault = "";
};

// What the engine does, one pixel at a time in its walk.
struct Reference {
    std::vector<u8> memory;
    u64 written = 0, clipped = 0;

    u32 load(u64 at, u32 bpp) const {
        u32 v = 0;
        std::memcpy(&v, &memory[at], bpp);
        return v;
    }
    void draw(const Case& c, bool rop_inverted) {
        const u32 mask = c.bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * c.bpp)) - 1;
        for (i32 j = 0; j < c.h; ++j)
            for (i32 i = 0; i < c.w; ++i) {
                const i32 ox = c.ltr ? i : -i, oy = c.ttb ? j : -j;
                const i32 x = c.dx + ox, y = c.dy + oy;
                if (x < 0 || y < 0 || x >= i32(c.right) || y >= i32(c.bottom)) continue;
                const u64 at = c.offset + u64(y) * PITCH + u64(x) * c.bpp;
                if (at + c.bpp > MEMORY) {
                    ++clipped;
                    continue;
                }
                const i32 sx = c.sx + ox, sy = c.sy + oy;
                const u64 from = c.offset + u64(sy) * PITCH + u64(sx) * c.bpp;
                const u32 s = sx >= 0 && sy >= 0 && from + c.bpp <= MEMORY ? load(from, c.bpp) : 0;
                u32 r = c.rop == COPY ? s : c.rop == FILL ? BRUSH : BRUSH ^ load(at, c.bpp);
                if (rop_inverted) r = ~r;
                r &= mask;
                std::memcpy(&memory[at], &r, c.bpp);
                ++written;
            }
    }
};

class TwoDEngine : public SimTest {
  protected:
    void draw(const Case& c) {
        sim::Machine& m = boot("board1.memory = 4M\n" + std::string(c.fault));
        sim::Adapter& b = *m.boards()[0];
        static const std::vector<u8> pattern = [] {
            std::vector<u8> p(MEMORY);
            for (u32 i = 0; i < MEMORY; ++i) p[i] = static_cast<u8>(i * 131 ^ i >> 9);
            return p;
        }();
        std::memcpy(b.vram(), pattern.data(), MEMORY);
        Reference ref{pattern};
        ref.draw(c, std::string(c.fault).find("rop_wrong") != std::string::npos);

        sim::RegisterFile& r = b.regs();
        const u32 datatype = c.bpp == 4 ? 6 : c.bpp == 2 ? 4 : 2;
        const u32 select = c.rop == COPY ? 2 : 0;
        for (const auto& [off, v] : std::vector<std::pair<u32, u32>>{
                 {DP_DATATYPE, datatype}, {DP_MIX, c.rop << 16 | select << 8}, {DP_BRUSH_FRGD_CLR, BRUSH},
                 {DP_WRITE_MSK, 0xFFFFFFFF}, {CLR_CMP_CNTL, 0}, {DP_CNTL, u32(c.ltr) | u32(c.ttb) << 1},
                 {SC_TOP_LEFT, 0}, {SC_BOTTOM_RIGHT, c.bottom << 16 | c.right},
                 {DEFAULT_SC_BOTTOM_RIGHT, 0x3FFF3FFF}, {DST_OFFSET, c.offset}, {SRC_OFFSET, c.offset},
                 {DST_PITCH, PITCH}, {SRC_PITCH, PITCH}, {SRC_Y_X, u32(c.sy) << 16 | u32(c.sx)},
                 {DST_Y_X, u32(c.dy) << 16 | u32(c.dx)}, {DST_HEIGHT_WIDTH, u32(c.h) << 16 | u32(c.w)}})
            r.write(off, 4, v);

        if (std::memcmp(ref.memory.data(), b.vram(), MEMORY) != 0) {
            const auto wrong = std::mismatch(ref.memory.begin(), ref.memory.end(), b.vram()).first;
            ADD_FAILURE() << c.name << ": first wrong byte at " << (wrong - ref.memory.begin());
        }
        EXPECT_EQ(b.blocks().engine2d.pixels_written, ref.written) << c.name;
        EXPECT_EQ(b.blocks().engine2d.clipped_writes, ref.clipped) << c.name;
    }
};

TEST_F(TwoDEngine, RowsDrawnAtOnceComeOutAsPixelByPixel) {
    const Case cases[] = {
        {"copy apart", 4, COPY, true, true, 0, 0, 40, 30, 32, 20},
        {"copy onto its right, walked from the right", 4, COPY, false, true, 41, 5, 45, 5, 32, 20},
        {"copy onto its right, walked from the left", 4, COPY, true, true, 10, 5, 14, 5, 32, 20},
        {"copy onto its left, walked from the right", 4, COPY, false, true, 45, 5, 41, 5, 32, 20},
        {"copy onto its left, walked from the left", 2, COPY, true, true, 14, 5, 10, 5, 32, 20},
        {"copy onto the line below, walked up", 4, COPY, true, false, 0, 22, 0, 25, 32, 20},
        {"copy onto the line below, walked down", 4, COPY, true, true, 0, 3, 0, 6, 32, 20},
        {"copy one pixel on, 16 bpp", 2, COPY, true, true, 0, 0, 1, 0, 300, 3},
        {"copy at 8 bpp", 1, COPY, false, false, 99, 49, 130, 60, 100, 50},
        {"copy cut by the scissors", 4, COPY, true, true, 0, 0, 30, 30, 40, 40, 50, 45},
        {"copy past the end of memory", 4, COPY, true, true, 0, 0, 10, 1019, 40, 10, 0x3FFF, 0x3FFF, 4016},
        {"copy from past the end of memory", 4, COPY, true, true, 10, 1020, 10, 0, 40, 10},
        {"copy from left of the first column", 4, COPY, false, true, 5, 0, 20, 30, 10, 3},
        {"fill", 4, FILL, true, true, 0, 0, 3, 7, 200, 30},
        {"fill at 16 bpp, walked up and left", 2, FILL, false, false, 0, 0, 300, 40, 150, 30},
        {"fill at 8 bpp cut by the scissors", 1, FILL, true, true, 0, 0, 5, 5, 100, 100, 60, 50},
        {"fill past the end of memory", 4, FILL, true, true, 0, 0, 1000, 1020, 100, 10},
        {"fill with its raster operation inverted", 4, FILL, true, true, 0, 0, 3, 7, 20, 5, 0x3FFF, 0x3FFF, 0,
         "fault = rop_wrong 0xF0\n"},
        {"brush against the destination", 4, BRUSH_XOR_DST, true, true, 0, 0, 3, 7, 20, 5},
    };
    for (const Case& c : cases) draw(c);
}

// DP_GUI_MASTER_CNTL carries the fields of DP_DATATYPE (destination type,
// brush type, source type with its bit 2 apart in bit 27, monochrome bit
// order) and of DP_MIX (source select, ROP3); a write sets them there and
// keeps those registers' other bits.
TEST_F(TwoDEngine, TheMasterControlSetsItsFieldsInDatatypeAndMix) {
    sim::Adapter& b = *boot().boards()[0];
    sim::RegisterFile& r = b.regs();
    r.write(DP_DATATYPE, 4, 0x8000F0F0);
    r.write(DP_MIX, 4, 0xFF0000FF);
    // Brush 3, destination 6, source type 3 + bit 2, LSB first, ROP 0x5A, select 2.
    r.write(DP_GUI_MASTER_CNTL, 4, 0x0A5A7630);
    EXPECT_EQ(r.peek(DP_DATATYPE), 0xC007F3F6u);
    EXPECT_EQ(r.peek(DP_MIX), 0xFF5A02FFu);
}
}  // namespace
