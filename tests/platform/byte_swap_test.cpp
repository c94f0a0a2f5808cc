// Byte swapping in the simulated memory aperture: what each swap field does
// to a dword the processor reads, which setting decides inside and outside
// a surface, and a board without swapping.  Offsets are written out here on
// purpose: a wrong entry in the simulated PC's register map fails these.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {

constexpr u32 SURFACE_CNTL = 0xB00;
constexpr u32 SURFACE0_LOWER = 0xB04;
constexpr u32 SURFACE0_UPPER = 0xB08;
constexpr u32 SURFACE0_INFO = 0xB0C;
constexpr u32 RAW = 0x11223344;

class ByteSwap : public SimTest {
  protected:
    sim::Adapter* board = nullptr;
    void write(u32 off, u32 v) { board->regs().write(off, 4, v); }
    u32 seen(u32 at) {
        u32 v;
        std::memcpy(&v, board->vram() + at, 4);
        return v;
    }
    void put(u32 at, u32 v) { std::memcpy(board->vram() + at, &v, 4); }
};

TEST_F(ByteSwap, TheApertureFieldSwapsWhatTheProcessorSees) {
    struct Case {
        u32 cntl;
        u32 seen;
    } cases[] = {
        {0x000000, RAW},
        {0x100000, 0x22114433},  // bytes exchanged in each 16-bit half
        {0x200000, 0x44332211},  // all four reversed
        {0x300000, 0x33441122},  // both: the halves exchanged
        {0x300100, 0x33441122},  // translation off keeps aperture 0's field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cntl);
        boot();
        board = sim::current().boards()[0].get();
        put(0x100, RAW);
        write(SURFACE_CNTL, c.cntl);
        EXPECT_EQ(seen(0x100), c.seen);
        // A write under the swap lands in memory swapped: turning the swap
        // off shows the raw bytes the processor's value became.
        put(0x104, c.seen);
        write(SURFACE_CNTL, 0x100);
        EXPECT_EQ(seen(0x100), RAW);
        EXPECT_EQ(seen(0x104), RAW);
    }
}

TEST_F(ByteSwap, InsideADefinedSurfaceTheSurfaceDecides) {
    boot();
    board = sim::current().boards()[0].get();
    put(0x0FFC, RAW);
    put(0x1000, RAW);
    put(0x2000, RAW);
    put(0x2004, RAW);
    write(SURFACE0_LOWER, 0x1000);
    write(SURFACE0_UPPER, 0x2003);
    write(SURFACE0_INFO, 0x200040);   // 32-bit swap, pitch set
    write(SURFACE_CNTL, 0x100000);    // translation on, aperture 16-bit swap
    EXPECT_EQ(seen(0x0FFC), 0x22114433u);
    EXPECT_EQ(seen(0x1000), 0x44332211u);
    EXPECT_EQ(seen(0x2000), 0x44332211u);
    EXPECT_EQ(seen(0x2004), 0x22114433u);
    write(SURFACE_CNTL, 0x100100);  // translation off: the surface no longer counts
    EXPECT_EQ(seen(0x1000), 0x22114433u);
    write(SURFACE0_INFO, 0);
    write(SURFACE_CNTL, 0x100);
    for (u32 at : {0x0FFCu, 0x1000u, 0x2000u, 0x2004u}) EXPECT_EQ(seen(at), RAW) << at;
}

TEST_F(ByteSwap, ABoardWithoutSwappingStaysRaw) {
    boot("fault = no_byte_swap\n");
    board = sim::current().boards()[0].get();
    put(0x100, RAW);
    write(SURFACE_CNTL, 0x200000);
    EXPECT_EQ(seen(0x100), RAW);
    EXPECT_EQ(board->regs().peek(SURFACE_CNTL), 0x200000u) << "the register itself still holds";
    EXPECT_EQ(board->blocks().byte_swap.bytes_converted, 0u);
}

TEST_F(ByteSwap, OnlyWhatChangesIsConverted) {
    boot();
    board = sim::current().boards()[0].get();
    write(SURFACE0_LOWER, 0);
    write(SURFACE0_UPPER, 0xFFF);
    write(SURFACE0_INFO, 0x40);
    EXPECT_EQ(board->blocks().byte_swap.bytes_converted, 0u);
    write(SURFACE_CNTL, 0);
    write(SURFACE0_INFO, 0x100040);
    EXPECT_EQ(board->blocks().byte_swap.bytes_converted, 0x1000u) << "one surface's 4 KB, not the aperture";
}

}  // namespace
