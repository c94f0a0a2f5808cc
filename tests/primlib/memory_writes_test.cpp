// CPU writes into card memory: the card-address classification of
// write_block into video memory, AGP memory and the PCI ring block, the
// check that a block fits its space, solid fills, gradients, the AGP block
// copies and the withdrawn operations, on a board with AGP memory and a
// PCI-placed ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/primlib/packet_fixture.h"
#include "platform/platform.h"
#include "primlib/primlib.h"
#include "qrl/agp.h"
#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "tests/shell/agp_memory.h"
#include "shell/shell.h"

namespace {
using namespace qrl_reg;

constexpr u32 RING_BYTES = 0x10000;

// What a failing check may not have written: the bytes of one watched
// range, compared after the assertion.
u32 watched_at = 0, watched_bytes = 0;
bool watched_untouched() {
    const u8* p = plat_lin(watched_at);
    bool untouched = true;
    for (u32 i = 0; i < watched_bytes; ++i) untouched = untouched && p[i] == 0;
    return untouched;
}

class MemoryWrites : public PacketTest {
  protected:
    // The board opened with AGP memory (or with the AGP range switched off,
    // as the shell does while AGP is off) and a ring block in PCI memory
    // whose range follows video memory and the AGP range.
    void open_board(bool agp) {
        ASSERT_EQ(detect_and_open(agp ? AGP_MACHINE : ""), QRL_OPEN_OK);
        if (agp) configure_agp_memory();
        else QRL_regw32(MC_AGP_LOCATION, 0xFFFF);
        u32 ring = 0;
        ASSERT_EQ(FIFO_alloc_ring(RING_BYTES, &ring), 1);
        QRL_set_gart_rgn(pcigart_place(), RING_BYTES);
    }
    static u32 fb_start() { return QRL_fb_rgn_start(); }
    static u32 agp_start() { return QRL_agp_rgn_start(); }
    static u32 pci_start() { return QRL_gart_rgn_start(); }
    // Linear addresses of video memory, AGP memory and the ring block.
    static u32 vram(u32 offset) { return QRL_cfgptr->fb_pointer + offset; }
    static u32 agp_memory(u32 offset) { return cl.var.agp_mem_linear + offset; }
    static u32 ring(u32 offset) { return FIFO_cfgptr->ring_address + offset; }

    // The range the failing statement may not write, zeroed.
    static void watch(u32 linear, u32 bytes) {
        std::memset(plat_lin(linear), 0, bytes);
        watched_at = linear;
        watched_bytes = bytes;
    }
};

const u8 DATA[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
const u8 TWO_ROWS[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST_F(MemoryWrites, WriteBlockFindsTheSpaceOfTheCardAddress) {
    open_board(true);
    struct Case {
        const char* name;
        u32 address;
        u32 lands_at;  // linear address of the first byte
    } cases[] = {
        {"AGP range start", agp_start(), agp_memory(0)},
        {"inside the AGP range", agp_start() + 0x2340, agp_memory(0x2340)},
        {"PCI range start", pci_start(), ring(0)},
        {"last dwords of the ring block", pci_start() + RING_BYTES - 8, ring(RING_BYTES - 8)},
        {"frame buffer", fb_start() + 0x1000, vram(0x1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(plat_lin(c.lands_at), 0, 8);
        Primlib::write_block(c.address, 2, 0u, 0u, 2, 1, 8, DATA, 2, 0);
        EXPECT_EQ(std::memcmp(plat_lin(c.lands_at), DATA, 8), 0);
    }
    // The AGP range starts at AGP_BASE in AGP memory.
    QRL_regw32(AGP_BASE, QRL_regr32(AGP_BASE) + 0x1000);
    Primlib::write_block(agp_start() + 0x10, 2, 0u, 0u, 2, 1, 8, DATA, 2, 0);
    EXPECT_EQ(std::memcmp(plat_lin(agp_memory(0x1010)), DATA, 8), 0);
}

TEST_F(MemoryWrites, ABlockPastTheEndOfItsSpaceFailsAndWritesNothing) {
    open_board(true);
    const u32 mem = QRL_cfgptr->mem_size, agp = cl.var.agp_size;
    // Two rows of two dwords, pitch 4: 24 bytes from the first to the last.
    struct Case {
        const char* name;
        u32 address;
        u32 first_row;  // linear address of the row that would fit
    } cases[] = {
        {"video memory", fb_start() + mem - 23, vram(mem - 23)},
        {"AGP memory", agp_start() + agp - 23, agp_memory(agp - 23)},
        {"ring block", pci_start() + RING_BYTES - 23, ring(RING_BYTES - 23)},
        // Start + size is past the ring block: the address is taken as the
        // frame buffer's, far beyond video memory.
        {"the end of the PCI range", pci_start() + RING_BYTES, vram(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watch(c.first_row, 8);
        EXPECT_ASSERTION(Primlib::write_block(c.address, 4, 0u, 0u, 2, 2, 8, TWO_ROWS, 4, 0),
                         "Assertion failed: block fits its memory space");
        EXPECT_TRUE(watched_untouched()) << "written before the assertion";
        // One byte less fits.
        if (c.address != pci_start() + RING_BYTES)
            Primlib::write_block(c.address - 1, 4, 0u, 0u, 2, 2, 8, TWO_ROWS, 4, 0);
    }
}

TEST_F(MemoryWrites, WithoutAgpMemoryTheAgpSpaceTakesNothing) {
    open_board(false);
    watch(0, 16);
    EXPECT_ASSERTION(Primlib::fill_solid(MEMS_AGP, 0, 4, 0, 0, 4, 1, 8, 0x12345678),
                     "Assertion failed: block fits its memory space");
    EXPECT_TRUE(watched_untouched()) << "written before the assertion";
    // The AGP range is off: a low card address is the frame buffer's.
    Primlib::write_block(fb_start() + 0x10, 2, 0u, 0u, 2, 1, 8, DATA, 2, 0);
    EXPECT_EQ(std::memcmp(plat_lin(vram(0x10)), DATA, 8), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AGP_writeblock(DATA, 0x100, 8), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AGP_writeblock:  Error NULL pointer. \n");
}

TEST_F(MemoryWrites, SolidFillsStoreThePixelSizeOfTheFormat) {
    open_board(true);
    struct Case {
        const char* name;
        u8 space;
        u8 format;
        u32 pixel_bytes;
        u32 stored;
    } cases[] = {
        {"16 bits, low word", MEMS_FB, 5, 2, 0x5678},
        {"8 bits, low byte", MEMS_FB, 2, 1, 0x78},
        {"24 bits as 4 bytes", MEMS_FB, 7, 4, 0x12345678},
        {"32 bits in AGP memory", MEMS_AGP, 8, 4, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 3 x 2 pixels at (1, 1) of a surface 4 pixels wide at 0x100.
        const u32 surface = c.space == MEMS_FB ? vram(0x100) : agp_memory(0x100);
        std::memset(plat_lin(surface), 0, 12 * c.pixel_bytes);
        Primlib::fill_solid(c.space, 0x100, 4, 1, 1, 3, 2, c.format, 0x12345678);
        for (u32 p = 0; p < 12; ++p) {
            u32 v = 0;
            std::memcpy(&v, plat_lin(surface + p * c.pixel_bytes), c.pixel_bytes);
            const bool inside = p / 4 >= 1 && p % 4 >= 1;
            EXPECT_EQ(v, inside ? c.stored : 0u) << "pixel " << p;
        }
    }
}

TEST_F(MemoryWrites, SignedOverloadsFoldANegativePositionIntoTheBase) {
    open_board(true);
    std::memset(plat_lin(vram(0x1000)), 0, 0x100);
    // (-2, -1) from 0x1000 + one row of 8 pixels + 2 pixels: 0x1000.
    Primlib::fill_solid_fb(0x1000 + 8 * 4 + 2 * 4, 8, -2, -1, 2, 1, 8, 0xAABBCCDD);
    EXPECT_EQ(plat_peek32(vram(0x1000)), 0xAABBCCDDu);
    EXPECT_EQ(plat_peek32(vram(0x1004)), 0xAABBCCDDu);
    EXPECT_EQ(plat_peek32(vram(0x1008)), 0u);
    Primlib::write_block(fb_start() + 0x1000 + 8 * 4 + 4, 8, -1, -1, 2, 1, 8, DATA, 2, 0);
    EXPECT_EQ(std::memcmp(plat_lin(vram(0x1000)), DATA, 8), 0);
}

// ---------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------

TEST_F(MemoryWrites, FillGradientStepsItsChannelsAcrossAndDown) {
    open_board(true);
    Primlib::fill_gradient(fb_start() + 0x2000, 16, 0u, 0u, 16, 16, 8, 0xFF00, 0, 0x1000, -0x1000, 0, 0, 0, -0x1000,
                           0);
    EXPECT_EQ(plat_peek32(vram(0x2000)), 0x0000FF00u);
    EXPECT_EQ(plat_peek32(vram(0x2004)), 0x0010EF00u);
    EXPECT_EQ(plat_peek32(vram(0x2000 + 16 * 4)), 0x0000EF00u);
    // Format 9: red in bits 24-31, alpha in 0-7.
    Primlib::fill_gradient(fb_start() + 0x3000, 1, 0u, 0u, 1, 1, 9, 0x80400000, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(plat_peek32(vram(0x3000)), 0x40000080u);
    EXPECT_ASSERTION(Primlib::fill_gradient(0, 4, 0u, 0u, 8, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                "Assertion failed: pitch >= width");
    EXPECT_ASSERTION(Primlib::fill_gradient(0, 8, 0u, 0u, 8, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                "Assertion failed: 0");
}

TEST(GradientToBuffer, AFallingChannelStepsByTheSignedQuotient) {
    // Red from 0xC8 down to 0x00 over 100 pixels: -0xC800 / 100 = -512 a pixel.
    u32 row[100] = {};
    Primlib::gradient_to_buffer(nullptr, nullptr, row, 100, 1, 8, 0x00C80000, 0x00000000, 0x00C80000);
    EXPECT_EQ(row[0], 0x00C80000u);
    EXPECT_EQ(row[1], 0x00C60000u);
    EXPECT_EQ(row[99], 0x00020000u);
    // 16 bits: green rising down the rows, the other buffers untouched.
    u16 words[4] = {};
    u8 bytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
    u32 dwords[1] = {0xCDCDCDCD};
    Primlib::gradient_to_buffer(bytes, words, dwords, 1, 4, 5, 0x00000000, 0x00000000, 0x0000FC00);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0x01E0);
    EXPECT_EQ(words[2], 0x03E0);
    EXPECT_EQ(bytes[0], 0xCD);
    EXPECT_EQ(dwords[0], 0xCDCDCDCDu);
}

TEST(GradientToBuffer, AnEmptyRectangleStoresNothing) {
    u32 row[4] = {7, 7, 7, 7};
    Primlib::gradient_to_buffer(nullptr, nullptr, row, 0, 4, 8, 0x11111111, 0x22222222, 0x33333333);
    Primlib::gradient_to_buffer(nullptr, nullptr, row, 4, 0, 8, 0x11111111, 0x22222222, 0x33333333);
    for (u32 v : row) EXPECT_EQ(v, 7u);
}

// ---------------------------------------------------------------------------
// AGP copies, single bytes and the withdrawn operations
// ---------------------------------------------------------------------------

TEST_F(MemoryWrites, AgpWriteBlockCopiesDwordsThenBytes) {
    open_board(true);
    std::memset(plat_lin(agp_memory(0x40)), 0, 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AGP_writeblock(DATA, 0x40, 6), 1);
    EXPECT_EQ(AGP_writeblock(DATA, 0x40, 0), 0);
    EXPECT_EQ(AGP_writeblock(nullptr, 0x40, 4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AGP_writeblock:  Error NULL pointer. \n");
    const u8 expected[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0};
    EXPECT_EQ(std::memcmp(plat_lin(agp_memory(0x40)), expected, 8), 0);
    u8 back[6] = {};
    EXPECT_EQ(AGP_readblock(back, 0x40, 6), 1);
    EXPECT_EQ(std::memcmp(back, DATA, 6), 0);
    EXPECT_EQ(Primlib::read_byte(MEMS_AGP, 0x45), 0x66);
}

TEST_F(MemoryWrites, ReadByteAndTheRefusedSpacesTraceTheirLines) {
    open_board(true);
    trace_on();
    const size_t heading = trace().size();
    plat_poke8(vram(0x77), 0x5A);
    EXPECT_EQ(Primlib::read_byte_fb(0x77), 0x5A);
    EXPECT_EQ(Primlib::read_byte(MEMS_PCI, ring(0)), 0);
    EXPECT_EQ(trace().substr(heading), "fill_data MEMS_PCI - not supported\n");
    // The child's lines join the same trace before the assertion ends it.
    EXPECT_ASSERTION(set_AGP_space(), "Assertion failed: 0, file primlib");
    EXPECT_NE(trace().find("\n\nERROR - set_AGP_space is no longer supported in PrimLib.....\n"), std::string::npos);
    EXPECT_ASSERTION(Primlib::fill_solid(MEMS_PCI, 0, 4, 0, 0, 1, 1, 8, 0),
                "Assertion failed: 0, file primlib");
    EXPECT_NE(trace().find("fill_solid error\n"), std::string::npos);
}

}  // namespace
