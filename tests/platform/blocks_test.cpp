// The simulated PC's blocks: each port device keeps its state in the struct
// that the machine exposes, and the services sit in the interrupt table from
// the moment the machine is built.
#include <gtest/gtest.h>

#include "platform/sim/adapter/adapter.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"

using Blocks = SimTest;

// Port numbers are written out here on purpose: a wrong entry in the
// simulated PC's register map fails these.
TEST_F(Blocks, PortDevicesKeepWhatIsWrittenInTheirState) {
    sim::Machine& m = boot("mono = yes\n");
    const sim::MotherboardPorts& p = m.ports();

    plat_outp(0x378, 0x5A);
    EXPECT_EQ(p.parallel.data, 0x5A);
    EXPECT_EQ(plat_inp(0x378), 0x5A);
    EXPECT_EQ(plat_inp(0x379), 0x7F);

    plat_outp(0x3B4, 0x0E);
    plat_outp(0x3B5, 0x21);
    EXPECT_EQ(p.mono_crtc.index, 0x0E);
    EXPECT_EQ(p.mono_crtc.regs[0x0E], 0x21);

    plat_outpw(0x3C4, 0x0F02);  // index 2, then data 0x0F
    EXPECT_EQ(p.vga.seq_index, 2);
    EXPECT_EQ(p.vga.seq[2], 0x0F);
    plat_outpw(0x3CE, 0x0304);
    EXPECT_EQ(p.vga.gc[4], 0x03);
    plat_outp(0x3D4, 0x13);
    plat_outp(0x3D5, 0x50);
    EXPECT_EQ(p.vga.crtc[0x13], 0x50);

    // The DAC walks red, green, blue and then the next entry.
    plat_outp(0x3C8, 7);
    for (u8 c : {1, 2, 3, 4}) plat_outp(0x3C9, c);
    EXPECT_EQ(p.vga.palette[7][0], 1);
    EXPECT_EQ(p.vga.palette[7][2], 3);
    EXPECT_EQ(p.vga.palette[8][0], 4);
    EXPECT_EQ(p.vga.dac_write, 8);

    plat_outp(0x43, 0x00);  // latch counter 0
    EXPECT_TRUE(p.pit.latched);
    plat_inp(0x40);
    plat_inp(0x40);
    EXPECT_FALSE(p.pit.latched);

    plat_outp(0x80, 0x42);
    EXPECT_EQ(p.post_card.codes, (std::vector<std::pair<int, u32>>{{1, 0x42}}));
}

TEST_F(Blocks, WithoutAMonochromeAdapterItsPortsKeepNothing) {
    sim::Machine& m = boot();
    plat_outp(0x3B4, 0x0E);
    plat_outp(0x3B5, 0x21);
    EXPECT_EQ(m.ports().mono_crtc.regs[0x0E], 0);
    EXPECT_EQ(plat_inp(0x3B5), 0xFF);
}

// The extended video BIOS belongs to the machine, not to its first board: it
// is there (and refuses) with no board at all, and answers for the board.
TEST_F(Blocks, TheVideoBiosIsInstalledWhenTheMachineIsBuilt) {
    struct Case {
        const char* machine;
        u8 ah;  // after AX = 0xA004 (ROM information A)
    } cases[] = {
        {"boards = 0\n", 0x01},
        {"fault = no_adapter\n", 0x01},
        {"", 0x00},
    };
    for (const Case& c : cases) {
        sim::Machine& m = boot(c.machine);
        EXPECT_TRUE(static_cast<bool>(m.interrupts().video_bios_extended)) << c.machine;
        REGS r{};
        r.w.ax = 0xA004;
        int386(0x10, &r, &r);
        EXPECT_EQ(r.h.ah, c.ah) << c.machine;
    }
}

TEST_F(Blocks, EveryServiceFamilyHasItsVector) {
    sim::Machine& m = boot();
    for (int no : {0x10, 0x11, 0x15, 0x16, 0x1A, 0x21, 0x2F, 0x31, 0x33})
        EXPECT_TRUE(static_cast<bool>(m.interrupts().vectors[no])) << std::hex << no;
    // An interrupt nobody answers leaves the registers as they were.
    REGS r{};
    r.x.eax = 0x12345678;
    int386(0x60, &r, &r);
    EXPECT_EQ(r.x.eax, 0x12345678u);
    EXPECT_EQ(r.x.cflag, 0u);
}

// A hung engine counts its busy reads down in the board's engine state.
TEST_F(Blocks, EngineStateCountsTheBusyReadsDown) {
    sim::Machine& m = boot("boards = 2\nfault = engine_busy board2 2\n");
    sim::Adapter& first = *m.boards()[0];
    sim::Adapter& second = *m.boards()[1];
    EXPECT_EQ(first.blocks().engine.busy_reads, 0u);
    EXPECT_EQ(second.blocks().engine.busy_reads, 2u);
    const u32 busy = second.regs().read(sim::mmio_reg::RBBM_STATUS, 4);
    EXPECT_EQ(busy, 0x80000000u);
    EXPECT_EQ(second.blocks().engine.busy_reads, 1u);
    second.regs().read(sim::mmio_reg::RBBM_STATUS, 4);
    EXPECT_EQ(second.regs().read(sim::mmio_reg::RBBM_STATUS, 4), 0x40u);
}
