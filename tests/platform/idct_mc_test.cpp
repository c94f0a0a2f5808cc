// The simulated IDCT and motion-compensation unit on its own: a packet
// through the command processor builds the same macroblock as the register
// path, and no register values make it reach outside video memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;
using namespace idct_mc_reg;
using namespace render_backend_reg;

constexpr u32 IDCT_PITCH = 256;

class IdctMcTest : public SimTest {
  protected:
    sim::Adapter& start() {
        boot();
        board_ = sim::current().boards()[0].get();
        w(MC_FB_LOCATION, 0x01FF0000);
        w(RB3D_COLORPITCH, IDCT_PITCH);
        w(RB3D_COLOROFFSET, 0);
        w(PP_SRC_OFFSET_0, 0);
        w(PP_SRC_OFFSET_1, 32);
        for (u32 y = 0; y < 17; ++y)
            for (u32 x = 0; x < 17; ++x) {
                board_->vram()[y * IDCT_PITCH + x] = static_cast<u8>(3 * x + y);
                board_->vram()[y * IDCT_PITCH + 32 + x] = static_cast<u8>(x + 5 * y + 7);
            }
        return *board_;
    }
    void w(u32 off, u32 v) { board_->regs().write(off, 4, v); }
    // One luminance block with a DC level and one AC coefficient, the
    // other five empty; then one 16 x 16 op and two chroma ops.
    void direct(u32 dst_area) {
        w(IDCT_CONTROL, 0x100);
        for (int b = 0; b < 6; ++b) {
            if (b == 1) {
                w(IDCT_RUNS, 0x00013F3F);
                w(IDCT_LEVELS, 0x0040FFF0);
                w(IDCT_LEVELS, 0xFFF0FFF0);
            }
            w(IDCT_RUNS, IDCT_BLOCK_END);
        }
        for (const auto& op : ops(dst_area)) {
            w(SE_MC_SRC2_CNTL, op[0]);
            w(SE_MC_SRC1_CNTL, op[1]);
            w(SE_MC_DST_CNTL, op[2]);
            w(SE_MC_CNTL_START, op[3]);
        }
    }
    static std::vector<std::array<u32, 4>> ops(u32 area) {
        return {{0x10001, 0x30000001, 0x300000 | area << 5, 0xCA000000},
                {0x1, 0x30000000, 0x300010 | area << 5, 0x2A000000},
                {0x100010, 0x30110010, 0x380010 | area << 5, 0x2A000000}};
    }
    std::vector<u32> packet(u32 area) {
        std::vector<u32> p = {0xC0003100, 0x100};
        for (const auto& op : ops(area)) p.insert(p.end(), {2, op[0], op[1], op[2], op[3]});
        for (int b = 0; b < 6; ++b) {
            if (b == 1) p.insert(p.end(), {1, 0x00013F3F, 0xFFF0FFF0, 0x0040FFF0});
            p.push_back(0);
        }
        p[0] |= static_cast<u32>(p.size() - 2) << 16;
        return p;
    }
    std::vector<u8> macroblock(u32 area) {
        std::vector<u8> out;
        for (u32 y = 0; y < 24; ++y)
            out.insert(out.end(), board_->vram() + (32 * area + y) * IDCT_PITCH + 48, board_->vram() + (32 * area + y) * IDCT_PITCH + 64);
        return out;
    }
    sim::Adapter* board_ = nullptr;
};

TEST_F(IdctMcTest, PacketBuildsTheSameMacroblockAsRegisters) {
    start();
    direct(1);
    // The command processor in programmed-I/O mode with its code loaded.
    load_microcode(board_->regs());
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    for (u32 word : packet(2)) w(CP_CSQ_APER_PRIMARY, word);
    const std::vector<u8> a = macroblock(1), b = macroblock(2);
    EXPECT_EQ(a, b);
    // The residual shows: the block-1 quarter differs from a prediction alone.
    EXPECT_NE(a[8], 0);
    EXPECT_EQ(board_->blocks().idct_mc.operations, 6u);
    EXPECT_EQ(board_->blocks().idct_mc.blocks, 12u);
    EXPECT_TRUE(board_->blocks().idct_mc.log.empty());
}

// The destination pixel (column, row) of area 2, macroblock 0.
constexpr u32 AREA2 = 2;
u8 area2_pixel(sim::Adapter& b, u32 column, u32 row) { return b.vram()[(32 * AREA2 + row) * IDCT_PITCH + column]; }

// Half-pel predictions round up: sums that do not divide evenly show a unit
// that truncates, even ones a unit that adds its rounding twice.
TEST_F(IdctMcTest, HalfPelAveragesRoundUp) {
    struct Case {
        const char* name;
        u8 a, b, c, d;  // picture 1 at (0, 0), (1, 0), (0, 1), (1, 1)
        u32 hx, hy;     // half-pel position in picture 1
        bool mean;      // with picture 2's (0, 0), 13
        int expected;
    } cases[] = {
        {"whole pixel", 10, 99, 99, 99, 0, 0, false, 10},
        {"horizontal, odd sum", 10, 13, 99, 99, 1, 0, false, 12},
        {"horizontal, even sum", 10, 12, 99, 99, 1, 0, false, 11},
        {"vertical, odd sum", 10, 99, 13, 99, 0, 1, false, 12},
        {"vertical, even sum", 10, 99, 12, 99, 0, 1, false, 11},
        {"four-way, sum 5", 1, 1, 1, 2, 1, 1, false, 2},
        {"four-way, sum 6", 1, 1, 2, 2, 1, 1, false, 2},
        {"mean, odd sum", 10, 99, 99, 99, 0, 0, true, 12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::Adapter& b = start();
        u8* picture1 = b.vram();
        picture1[0] = k.a, picture1[1] = k.b, picture1[IDCT_PITCH] = k.c, picture1[IDCT_PITCH + 1] = k.d;
        b.vram()[32] = 13;  // picture 2 at (0, 0)
        w(SE_MC_SRC2_CNTL, 0);
        w(SE_MC_SRC1_CNTL, k.hy << 16 | k.hx);
        w(SE_MC_DST_CNTL, AREA2 << 5);
        w(SE_MC_CNTL_START, k.mean ? 1u << 27 : 1u << 29);  // 8 x 8, no residual
        EXPECT_EQ(area2_pixel(b, 0, 0), k.expected);
    }
}

// A start word of 0 runs no operation: zeroing the registers draws nothing.
TEST_F(IdctMcTest, AStartWordOfZeroStartsNothing) {
    sim::Adapter& b = start();
    b.vram()[0] = 77;
    const u8 before = area2_pixel(b, 0, 0);
    ASSERT_NE(before, 77);
    w(SE_MC_SRC2_CNTL, 0);
    w(SE_MC_SRC1_CNTL, 0);
    w(SE_MC_DST_CNTL, AREA2 << 5);
    w(SE_MC_CNTL_START, 0);
    EXPECT_EQ(b.blocks().idct_mc.operations, 0u);
    EXPECT_EQ(area2_pixel(b, 0, 0), before);
    w(SE_MC_CNTL_START, 1u << 29);
    EXPECT_EQ(b.blocks().idct_mc.operations, 1u);
    EXPECT_EQ(area2_pixel(b, 0, 0), 77);
}

// One coefficient at a time, added to a flat prediction of 128: each level
// sits where one more or one less changes a pixel (16 and 15, 20 and 21).
TEST_F(IdctMcTest, SingleCoefficientsGiveTheirBasisPatterns) {
    const int RAMP_16[8] = {3, 2, 2, 1, -1, -2, -2, -3};  // 15 gives 1 in the third place
    const int RAMP_20[8] = {3, 3, 2, 1, -1, -2, -3, -3};  // 21 gives 4 in the first
    struct Case {
        const char* name;
        u32 position;  // in the zig-zag scan: 1 is across the rows, 2 down the columns
        i16 level;
        const int* ramp;
        int sign;
        bool down;
    } cases[] = {
        {"across, 16", 1, 16, RAMP_16, 1, false},
        {"across, 20", 1, 20, RAMP_20, 1, false},
        {"down, -20", 2, -20, RAMP_20, -1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::Adapter& b = start();
        for (u32 y = 0; y < 8; ++y) std::memset(b.vram() + y * IDCT_PITCH, 128, 8);
        w(IDCT_CONTROL, 0x100);
        w(IDCT_RUNS, k.position << 24 | 0x3F3F3F);
        w(IDCT_LEVELS, static_cast<u32>(static_cast<u16>(k.level)) << 16);
        w(IDCT_LEVELS, 0);
        w(IDCT_RUNS, IDCT_BLOCK_END);
        w(SE_MC_SRC2_CNTL, 0);
        w(SE_MC_SRC1_CNTL, 0);
        w(SE_MC_DST_CNTL, AREA2 << 5);
        w(SE_MC_CNTL_START, 1u << 29 | 1u << 25);  // 8 x 8, adding the residual
        for (u32 row = 0; row < 8; ++row)
            for (u32 column = 0; column < 8; ++column)
                EXPECT_EQ(area2_pixel(b, column, row), 128 + k.sign * k.ramp[k.down ? row : column])
                    << "column " << column << ", row " << row;
    }
}

// Random register values, and offsets and pitches near the end of video
// memory: every access outside it is dropped.
TEST_F(IdctMcTest, RandomRegistersNeverReachOutsideVideoMemory) {
    sim::Adapter& a = start();
    std::mt19937 rng(23);
    const u32 size = a.vram_size();
    auto near_end = [&] { return size - (rng() & 0xFFFF); };
    for (int n = 0; n < 400; ++n) {
        w(RB3D_COLORPITCH, rng() % 3 == 0 ? 0x3FFF : rng());
        w(RB3D_COLOROFFSET, rng() % 2 ? near_end() : rng());
        w(PP_SRC_OFFSET_0, rng() % 2 ? near_end() : rng());
        w(PP_SRC_OFFSET_1, rng());
        w(IDCT_RUNS, rng());
        w(IDCT_LEVELS, rng());
        w(IDCT_LEVELS, rng());
        if (n % 3 == 0) w(IDCT_RUNS, IDCT_BLOCK_END);
        w(SE_MC_SRC2_CNTL, rng());
        w(SE_MC_SRC1_CNTL, rng());
        w(SE_MC_DST_CNTL, rng());
        w(SE_MC_CNTL_START, rng());
    }
    EXPECT_GT(a.blocks().idct_mc.dropped_accesses, 0u);
    EXPECT_GT(a.blocks().idct_mc.pixels_written, 0u);
    EXPECT_LT(a.blocks().idct_mc.highest_write, size);
    EXPECT_GT(a.blocks().idct_mc.highest_write, size - 0x10000u);
}

}  // namespace
