// A board's ROM window over the VGA window, the ROM initialisation a DPMI far
// call runs from a DOS-memory copy of the ROM, and the card slot that the
// parallel port's data latch powers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "qrl/pcilib.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"

using RomAndSlot = SimTest;

namespace {
// Written out on purpose: a wrong entry in the simulated PC's map fails these.
constexpr u8 ROM_BASE = 0x30, COMMAND = 0x04, SUBSYSTEM_COPY = 0x4C;
constexpr u32 WINDOW = 0xA0000;
constexpr u16 LPT_DATA = 0x378;
constexpr u8 BOARD_DEVFN = 0x68;

sim::PciFunction* board_function() { return sim::current().pci().find(0, BOARD_DEVFN); }

u16 config_word(u8 bus, u8 devfn, u8 at) {
    u16 v = 0;
    pci_read_word(bus, devfn, at, &v);
    return v;
}

// DPMI 0301h to segment:offset with AX; true when the carry stayed clear.
bool far_call(u16 segment, u16 offset, u16 ax) {
    RMREGS rm{};
    rm.cs = segment;
    rm.ip = offset;
    rm.eax = ax;
    return dpmi_real_mode(0x0301, 0, rm);
}
}  // namespace

TEST_F(RomAndSlot, TheRomWindowShowsThe64KImageWhileItsBaseIsEnabled) {
    sim::Machine& m = boot("board1.rom_logos = 0x100,0x9000\n");
    sim::PciFunction& f = *board_function();
    plat_mmio_write8(WINDOW, 0x5A);  // the VGA's own memory, in text mode's plane 0
    const u32 vga = plat_mmio_read32(WINDOW);
    f.write32(ROM_BASE, 0x000A0001);
    EXPECT_EQ(f.read32(ROM_BASE), 0x000A0001u);
    EXPECT_EQ(plat_mmio_read16(WINDOW), 0xAA55);
    const u32 through_dpmi = m.map_physical(WINDOW, 0x10000);
    EXPECT_EQ(plat_mmio_read32(through_dpmi + 0x100), 0x4F474F4Cu);  // "LOGO"
    EXPECT_EQ(plat_mmio_read32(through_dpmi + 0x9000), 0x4F474F4Cu);
    EXPECT_EQ(plat_mmio_read32(through_dpmi + 0xA000), 0xFFFFFFFFu);  // past the 32K ROM, not a marker here
    EXPECT_EQ(plat_mmio_read8(WINDOW + 0x30), 'Z');                     // the signature
    plat_mmio_write32(WINDOW, 0);                                        // a ROM keeps nothing
    EXPECT_EQ(plat_mmio_read16(WINDOW), 0xAA55);
    f.write32(ROM_BASE, 0x000A0000);
    EXPECT_EQ(plat_mmio_read32(WINDOW), vga);
    // Elsewhere than 0xA0000 it does not cover the VGA window.
    f.write32(ROM_BASE, 0x000B0001);
    EXPECT_EQ(plat_mmio_read32(WINDOW), vga);
    // The subsystem-id copy takes writes.
    f.write32(SUBSYSTEM_COPY, 0x12345678);
    EXPECT_EQ(f.read32(SUBSYSTEM_COPY), 0x12345678u);
}

TEST_F(RomAndSlot, TheRomInitialisationRunsFromACopyOfTheBoardsOwnRom) {
    sim::Machine& m = boot();
    sim::Adapter& board = *m.boards()[0];
    const std::vector<u8>& image = board.rom_window_image();
    constexpr u16 SEGMENT = 0x2000;
    std::memcpy(plat_lin(SEGMENT << 4), image.data(), image.size());
    std::memcpy(plat_lin((SEGMENT << 4) + 0x9000), "    ", 4);  // a blanked logo is still the board's ROM
    struct Case {
        const char* name;
        u16 segment, offset, ax;
        bool runs;
    } cases[] = {
        {"another bus", SEGMENT, 3, 0x0168, false},
        {"another device", SEGMENT, 3, 0x0070, false},
        {"not the entry", SEGMENT, 0, 0x0068, false},
        {"no copy there", 0x3000, 3, 0x0068, false},
        {"above conventional memory", 0x9800, 3, 0x0068, false},
        {"the board", SEGMENT, 3, 0x0068, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(far_call(k.segment, k.offset, k.ax), k.runs);
        EXPECT_EQ(board.initialised(), k.runs);
    }
    ASSERT_EQ(m.dpmi().rom_inits.size(), 1u);
    EXPECT_EQ(m.dpmi().rom_inits[0].segment, SEGMENT);
    EXPECT_EQ(m.dpmi().rom_inits[0].devfn, BOARD_DEVFN);
    // A damaged byte below 0x8000 is not the board's ROM.
    plat_lin(SEGMENT << 4)[0x40] ^= 1;
    EXPECT_FALSE(far_call(SEGMENT, 3, 0x0068));
}

TEST_F(RomAndSlot, TheSlotPowersOffAndComesBackAsANewCard) {
    struct Case {
        const char* machine;
        u8 bus, devfn;
        bool comes_back;
    } cases[] = {
        {"", 0, BOARD_DEVFN, true},
        {"boards = 2\nboard2.bus = 1\npower_slot = board2\n", 1, 0x08, true},
        {"fault = slot_dead\n", 0, BOARD_DEVFN, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        sim::Machine& m = boot(k.machine);
        sim::PciFunction& f = *m.pci().find(k.bus, k.devfn);
        const std::vector<u8> power_on(f.cfg, f.cfg + 256);
        f.write16(COMMAND, 0);
        f.write32(SUBSYSTEM_COPY, 0x12345678);
        plat_ticks();
        plat_outp(LPT_DATA, 0x11);
        EXPECT_EQ(config_word(k.bus, k.devfn, 0), 0xFFFF);
        EXPECT_EQ(m.pci().find(k.bus, k.devfn), nullptr);
        // A write to a missing function is lost but reported as done.
        EXPECT_EQ(pci_write_word(k.bus, k.devfn, COMMAND, 3), 0);
        for (int i = 0; i < 3; ++i) plat_ticks();
        plat_outp(LPT_DATA, 0x01);
        if (k.comes_back) {
            ASSERT_NE(m.pci().find(k.bus, k.devfn), nullptr);
            EXPECT_EQ(std::vector<u8>(f.cfg, f.cfg + 256), power_on);
        } else {
            EXPECT_EQ(config_word(k.bus, k.devfn, 0), 0xFFFF);
        }
        // Other boards keep answering; every latch write is kept with its tick.
        EXPECT_NE(config_word(0, 0, 0), 0xFFFF);
        const auto& writes = m.ports().parallel.writes;
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].first, 0x11);
        EXPECT_EQ(writes[1].first, 0x01);
        EXPECT_GE(writes[1].second, writes[0].second);
    }
}
