// The VGA memory behind the graphics window, as the suite reaches it through
// the video BIOS mode set, the sequencer / graphics ports and plat_mmio_*.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/sim_fixture.h"
#include "platform/sim/adapter/vga.h"

namespace {

void set_mode(u8 mode) {
    REGS r{};
    r.w.ax = mode;
    int386(0x10, &r, &r);
}
u8 current_mode() {
    REGS r{};
    r.w.ax = 0x0F00;
    int386(0x10, &r, &r);
    return r.h.al;
}
void map_mask(u8 m) {
    plat_outp(0x3C4, 2);
    plat_outp(0x3C5, m);
}
void read_map(u8 m) {
    plat_outp(0x3CE, 4);
    plat_outp(0x3CF, m);
}

class Vga : public SimTest {};

TEST_F(Vga, PlanarWritesFollowTheMapMaskAndReadsTheReadMap) {
    boot();
    set_mode(0x10);
    EXPECT_EQ(current_mode(), 0x10);
    // The mode set leaves every plane writable and map 0 readable.
    plat_outp(0x3C4, 2);
    EXPECT_EQ(plat_inp(0x3C5), 0x0F);
    plat_outp(0x3CE, 4);
    EXPECT_EQ(plat_inp(0x3CF), 0x00);

    for (u8 p = 0; p < 4; ++p) {
        map_mask(static_cast<u8>(1 << p));
        plat_mmio_write32(0xA0010, 0x01010101u * (0x10u + p));
    }
    map_mask(0x05);  // planes 0 and 2 together
    plat_mmio_write8(0xA0013, 0xEE);
    for (u8 p = 0; p < 4; ++p) {
        read_map(p);
        const u32 expect_low = 0x010101u * (0x10u + p);
        const u32 top = (p == 0 || p == 2) ? 0xEEu : 0x10u + p;
        EXPECT_EQ(plat_mmio_read32(0xA0010), expect_low | top << 24) << "map " << int(p);
    }
    // Width does not matter: a word read sees the same bytes.
    read_map(3);
    EXPECT_EQ(plat_mmio_read16(0xA0012), 0x1313);
}

TEST_F(Vga, Mode13IsLinearAndThePlanesKeepItAcrossModeSets) {
    sim::Machine& m = boot();
    set_mode(0x13);
    EXPECT_EQ(current_mode(), 0x13);
    plat_mmio_write32(0xA0000, 0x44332211);
    plat_mmio_write16(0xA0004, 0x6655);
    plat_mmio_write8(0xA0006, 0x77);
    EXPECT_EQ(plat_mmio_read32(0xA0000), 0x44332211u);
    EXPECT_EQ(plat_mmio_read32(0xA0003), 0x77665544u);
    EXPECT_EQ(plat_mmio_read8(0xA0006), 0x77);
    // The four bytes of the first dword lie in planes 0-3.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(m.vga_memory().plane(p, 0), 0x11 * (p + 1));

    // Through a text mode and the planar mode the bytes stay.
    set_mode(0x03);
    set_mode(0x10);
    read_map(1);
    EXPECT_EQ(plat_mmio_read8(0xA0000), 0x22);
    read_map(2);
    EXPECT_EQ(plat_mmio_read8(0xA0001), 0x77);
    set_mode(0x13);
    EXPECT_EQ(plat_mmio_read32(0xA0003), 0x77665544u);
}

TEST_F(Vga, StuckBitsActOnEveryPlaneAndAddressingOfTheirAddress) {
    boot("fault = stuck_vga 0xA0100 4 0x00000800 1\n"
         "fault = stuck_vga 0xA0200 4 0x000000FF 0\n");
    set_mode(0x10);
    for (u8 p = 0; p < 4; ++p) {
        map_mask(static_cast<u8>(1 << p));
        plat_mmio_write32(0xA0100, 0);
        plat_mmio_write32(0xA0104, 0);
        plat_mmio_write32(0xA0200, 0xFFFFFFFF);
    }
    for (u8 p = 0; p < 4; ++p) {
        read_map(p);
        EXPECT_EQ(plat_mmio_read32(0xA0100), 0x00000800u) << "map " << int(p);
        EXPECT_EQ(plat_mmio_read8(0xA0101), 0x08);
        EXPECT_EQ(plat_mmio_read32(0xA0104), 0u) << "the next dword is sound";
        EXPECT_EQ(plat_mmio_read32(0xA0200), 0xFFFFFF00u);
    }
    set_mode(0x13);
    plat_mmio_write32(0xA0100, 0);
    EXPECT_EQ(plat_mmio_read32(0xA0100), 0x00000800u);
}

TEST_F(Vga, TextMemoryStaysPlainMemoryWithItsFaults) {
    boot("fault = stuck_vga 0xB8000 4 0x00000001 1\n");
    set_mode(0x03);
    plat_mmio_write32(0xB8000, 0x12345678);
    plat_mmio_write32(0xB8004, 0x12345678);
    EXPECT_EQ(plat_mmio_read32(0xB8000), 0x12345679u);
    EXPECT_EQ(plat_mmio_read32(0xB8004), 0x12345678u);
    // Writing the graphics window leaves text memory alone.
    plat_mmio_write32(0xA0000, 0xDEADBEEF);
    EXPECT_EQ(plat_mmio_read32(0xB8004), 0x12345678u);
}

}  // namespace
