// Stuck memory bits: whatever path writes the memory, the stuck bits show at
// the next translation or MMIO access, and a sync costs only what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/memfaults.h"
#include "tests/sim_fixture.h"

namespace {

class MemFaults : public SimTest {
  public:  // the write paths of the table reach these too
    sim::Adapter& board() { return *sim::current().boards()[0]; }
    sim::MemoryFaults& faults() { return *sim::current().memory_fault_state(); }
    // Physical address of the board's video memory (first aperture).
    u32 memory_bar() { return board().function(0).read32(0x10) & ~0xFu; }
    // A DPMI window onto video memory from offset 0.
    u32 map_vram(u32 size, u32 aperture_offset = 0) {
        const u32 lin = sim::current().map_physical(memory_bar() + aperture_offset, size);
        EXPECT_NE(lin, 0u);
        return lin;
    }
    u32 vram_dword(u32 off) {
        u32 v;
        std::memcpy(&v, board().vram() + off, 4);
        return v;
    }
};

// Two faults side by side: bit 16 of the dword at 0x1000 stuck at 1, the low
// byte of the dword at 0x1004 stuck at 0; the dword at 0x1008 is sound.
constexpr const char* TWO_STUCK_DWORDS =
    "fault = stuck_vram board1 0x1000 4 0x00010000 1\n"
    "fault = stuck_vram board1 0x1004 4 0x000000FF 0\n";

struct WritePath {
    const char* name;
    // Writes the byte value over video memory [0x1000, 0x100C); window is a
    // DPMI window onto video memory made after the fault was armed.
    std::function<void(MemFaults&, u32 window, u8 value)> write;
};

TEST_F(MemFaults, AStuckBitShowsWhicheverPathWroteTheMemory) {
    const WritePath paths[] = {
        {"memset over the page through a translated pointer",
         [](MemFaults&, u32 window, u8 v) { std::memset(plat_lin(window + 0x1000), v, 0x1000); }},
        {"MMIO calls",
         [](MemFaults&, u32 window, u8 v) {
             for (u32 o = 0x1000; o < 0x100C; o += 4) plat_mmio_write32(window + o, 0x01010101u * v);
         }},
        {"a second DPMI window",
         [](MemFaults& t, u32, u8 v) {
             const u32 second = t.map_vram(0x10000);
             std::memset(plat_lin(second + 0x1000), v, 12);
         }},
        {"a window onto the second aperture",
         [](MemFaults& t, u32, u8 v) {
             const u32 second = t.map_vram(0x10000, t.board().aperture_size());
             std::memset(plat_lin(second + 0x1000), v, 12);
         }},
        {"the board's own view (the video BIOS's)",
         [](MemFaults& t, u32, u8 v) { std::memset(t.board().vram() + 0x1000, v, 12); }},
    };
    for (const WritePath& path : paths) {
        SCOPED_TRACE(path.name);
        boot(TWO_STUCK_DWORDS);
        const u32 window = map_vram(0x10000);
        // Twice: the second write comes after a sync has guarded the page again.
        for (u8 v : {u8(0x5A), u8(0x00)}) {
            path.write(*this, window, v);
            const u32 written = 0x01010101u * v;
            EXPECT_EQ(plat_peek32(window + 0x1000), written | 0x00010000u);
            EXPECT_EQ(plat_peek32(window + 0x1004), written & ~0xFFu);
            EXPECT_EQ(plat_peek32(window + 0x1008), written) << "the next dword is sound";
            EXPECT_EQ(plat_mmio_read32(window + 0x1000), written | 0x00010000u);
            EXPECT_EQ(vram_dword(0x1004), written & ~0xFFu);
        }
        sim::shutdown();
    }
}

TEST_F(MemFaults, AFaultOverAllOfVideoMemoryShowsEverywhereAndOnlyThere) {
    boot("fault = stuck_vram board1 0 0x2000000 0x80000001 1\n");
    const u32 size = board().vram_size();
    ASSERT_EQ(size, 0x2000000u);
    const u32 window = map_vram(size + 0x1000);
    // Memory nobody wrote shows the stuck bits through every view.
    EXPECT_EQ(vram_dword(0x123454), 0x80000001u);
    EXPECT_EQ(plat_peek32(window + 0xABCDE0), 0x80000001u);
    EXPECT_EQ(plat_peek32(window + size), 0u) << "past the fault";
    std::memset(plat_lin(window), 0x00, size + 0x1000);
    for (u32 off : {0u, 0x4u, 0xFFFFFCu, size - 4}) {
        SCOPED_TRACE(off);
        EXPECT_EQ(plat_peek32(window + off), 0x80000001u);
        EXPECT_EQ(vram_dword(off), 0x80000001u);
    }
    EXPECT_EQ(plat_peek32(window + size), 0u);
}

TEST_F(MemFaults, ASyncCostsOnlyThePagesWrittenSinceTheLastOne) {
    boot("fault = stuck_vram board1 0 0x2000000 0x1 1\n");
    const sim::MemoryFaults::Stats& stats = faults().stats();
    EXPECT_EQ(stats.pages_forced, 0u) << "arming forces nothing before the memory is used";
    const u32 window = map_vram(0x100000);
    u8* p = plat_lin(window);
    EXPECT_EQ(stats.pages_synced, 0u);
    std::memset(p + 0x3000, 0, 3 * 0x1000);  // three pages
    p[0x8000] = 0;                             // and one more
    plat_lin(window);
    EXPECT_EQ(stats.pages_forced, 4u);
    EXPECT_EQ(stats.pages_synced, 4u);
    plat_lin(window);
    plat_mmio_read32(window + 0x3000);
    EXPECT_EQ(stats.pages_synced, 4u) << "nothing written since the last sync";
    EXPECT_EQ(plat_peek32(window + 0x5FFC), 1u);
    EXPECT_EQ(stats.pages_forced, 4u);
}

TEST_F(MemFaults, WritesThroughAnUnmappedWindowStillGetTheirStuckBits) {
    boot("fault = stuck_vram board1 0x2000 4 0x100 1\n");
    const u32 window = map_vram(0x10000);
    const u32 second = map_vram(0x10000);
    plat_peek32(window + 0x2000);  // the page is forced and guarded
    u8* q = plat_lin(second);
    std::memset(q + 0x2000, 0, 4);  // no sync before the unmap
    ASSERT_TRUE(sim::current().unmap_physical(second));
    EXPECT_EQ(plat_peek32(window + 0x2000), 0x100u);
    // A window made afterwards is guarded too.
    const u32 third = map_vram(0x10000);
    std::memset(plat_lin(third) + 0x2000, 0, 4);
    EXPECT_EQ(plat_peek32(window + 0x2000), 0x100u);
}

// A flaky dword reads wrong on its first reads only, through whichever view
// reads it; memory keeps what was written, and its neighbours read true.
TEST_F(MemFaults, AFlakyDwordReadsWrongOnItsFirstReadsOnly) {
    boot("fault = flaky_vram 0x3000 0x00000100 1 2\n");
    const u32 window = map_vram(0x10000);
    volatile u32* through_window = plat_lin_as<volatile u32>(window + 0x3000);
    through_window[0] = 0x12340000;
    through_window[1] = 0x56780000;
    EXPECT_EQ(through_window[1], 0x56780000u) << "a neighbour";
    EXPECT_EQ(through_window[0], 0x12340100u) << "first read";
    volatile const u32* through_board = reinterpret_cast<volatile const u32*>(board().vram() + 0x3000);
    EXPECT_EQ(*through_board, 0x12340100u) << "second read, through the board's own view";
    EXPECT_EQ(through_window[0], 0x12340000u) << "third read";
    EXPECT_EQ(vram_dword(0x3000), 0x12340000u);
    EXPECT_EQ(faults().stats().flaky_reads, 2u);
    through_window[0] = 0x9ABC0000;
    EXPECT_EQ(through_window[0], 0x9ABC0000u) << "reads used up";
}

TEST_F(MemFaults, StuckVgaBitsShowAfterTheBiosBlanksTextMemory) {
    boot("fault = stuck_vga 0xB8000 4 0x00008000 1\n");
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = 0x03;
    int386(0x10, &r, &r);
    EXPECT_EQ(plat_peek32(0xB8000), 0x07208720u);
    EXPECT_EQ(plat_peek32(0xB8004), 0x07200720u);
}

using MemFaultsDeathTest = MemFaults;

TEST_F(MemFaultsDeathTest, AStrayWriteStillCrashesWithFaultsArmed) {
    boot("fault = stuck_vram board1 0 0x2000000 0x1 1\n");
    const u32 window = map_vram(0x10000);
    ASSERT_TRUE(sim::current().unmap_physical(window));
    volatile u8* gone = plat_lin(window + 0x10);  // where the window was
    volatile u8* nowhere = sim::current().lin_base() + 0x7FF00000u;
    EXPECT_DEATH(*gone = 1, "");
    EXPECT_DEATH(*nowhere = 1, "");
}

}  // namespace
