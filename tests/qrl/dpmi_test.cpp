// DPMI and DOS memory over the simulated host.
#include <gtest/gtest.h>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "inc/qrl.h"
#include "tests/sim_fixture.h"

using Dpmi = SimTest;

// Writes go both ways between the mapped linear window and the adapter's own memory, to prove that
// both are the same bytes.
TEST_F(Dpmi, MappedMemoryBarReachesVideoMemory) {
    sim::Machine& m = boot();
    u32 bar = 0;
    ASSERT_EQ(pci_read_dword(0, m.boards()[0]->devfn(), qrl_pcicfg::BASE_ADDRESS_0, &bar), 0);
    // The low four bits of a memory base address register are flags, so they are cleared before
    // the value serves as an address.
    bar &= ~0xFu;
    // The mapping starts 0x1000 into the aperture, so index 5 here is video memory offset 0x1005;
    // lin2 below starts at offset 0 and needs the full 0x1005.
    const u32 lin = dpmi_map_physical(bar + 0x1000, 0x100000);
    ASSERT_NE(lin, 0u);
    EXPECT_NE(lin, bar + 0x1000);  // linear is not physical
    plat_lin(lin)[5] = 0x5A;
    EXPECT_EQ(m.boards()[0]->vram()[0x1005], 0x5A);
    m.boards()[0]->vram()[0x1006] = 0xA5;
    EXPECT_EQ(plat_lin(lin)[6], 0xA5);
    // The second aperture shows the same memory.
    const u32 lin2 = dpmi_map_physical(bar + m.boards()[0]->aperture_size(), 0x10000);
    ASSERT_NE(lin2, 0u);
    EXPECT_EQ(plat_lin(lin2)[0x1005], 0x5A);
    EXPECT_EQ(dpmi_unmap_physical(lin), 1);
    EXPECT_EQ(dpmi_unmap_physical(lin2), 1);
    // An address can be unmapped once; a repeat reports 0.
    EXPECT_EQ(dpmi_unmap_physical(lin2), 0);
}

TEST_F(Dpmi, MappedRegisterBarReachesRegisters) {
    sim::Machine& m = boot();
    u32 bar = 0;
    pci_read_dword(0, m.boards()[0]->devfn(), qrl_pcicfg::BASE_ADDRESS_2, &bar);
    const u32 lin = dpmi_map_physical(bar & ~0xFu, 0x10000);
    ASSERT_NE(lin, 0u);
    // Written through memory and read back through the I/O ports, which reach the same register.
    plat_mmio_write32(lin + 0x10, 0xCAFEF00D);
    EXPECT_EQ(plat_inpd(static_cast<u16>(m.boards()[0]->io_base() + 0x10)), 0xCAFEF00Du);
    EXPECT_EQ(plat_mmio_read32(lin + 0xF8), 32u << 20);
    // Bytes are little-endian: 0xCAFEF00D is stored as 0D F0 FE CA, so offset 2 within the
    // register holds FE.
    EXPECT_EQ(plat_mmio_read8(lin + 0x12), 0xFE);
}

TEST_F(Dpmi, DescribedMappingFailureReturnsZero) {
    sim::Machine& m = boot("fault = dpmi_map_fail\n");
    u32 bar = 0;
    pci_read_dword(0, m.boards()[0]->devfn(), qrl_pcicfg::BASE_ADDRESS_0, &bar);
    EXPECT_EQ(dpmi_map_physical(bar & ~0xFu, 0x1000), 0u);
}

TEST_F(Dpmi, DosMemoryAllocateAndFree) {
    boot();
    u16 seg = 0, sel = 0, seg2 = 0, sel2 = 0;
    ASSERT_EQ(QRL_dos_alloc(16, &seg, &sel), 1);
    ASSERT_EQ(QRL_dos_alloc(2, &seg2, &sel2), 1);
    EXPECT_NE(seg, 0);
    EXPECT_NE(sel, sel2);
    EXPECT_GE(seg2, seg + 16);  // blocks do not overlap
    // A real-mode segment times 16 is its linear address, and 16 paragraphs are 256 bytes, so
    // index 255 is the block's last byte.
    plat_lin(static_cast<u32>(seg) << 4)[255] = 7;
    EXPECT_EQ(QRL_dos_free(sel), 1);
    EXPECT_EQ(QRL_dos_free(sel), 0);  // freed already
    EXPECT_EQ(QRL_dos_free(sel2), 1);
    EXPECT_EQ(QRL_dos_alloc(0xFFFF, &seg, &sel), 0);  // more than conventional memory holds

    sim::shutdown();
    boot("fault = no_dos_memory\n");
    EXPECT_EQ(QRL_dos_alloc(1, &seg, &sel), 0);
}

TEST_F(Dpmi, MemoryBlocksAreZeroedAndDistinct) {
    boot();
    u32 a = 0, ha = 0, b = 0, hb = 0;
    ASSERT_EQ(dpmi_alloc_block(0x20000, &a, &ha), 1);
    ASSERT_EQ(dpmi_alloc_block(0x1000, &b, &hb), 1);
    // Either block may lie lower; only an overlap is wrong.
    EXPECT_TRUE(b >= a + 0x20000 || b + 0x1000 <= a);
    EXPECT_EQ(plat_lin(a)[0x1FFFF], 0);
    // Blocks are freed by handle, not by linear address.
    EXPECT_EQ(dpmi_free_block(ha), 1);
    EXPECT_EQ(dpmi_free_block(ha), 0);
    EXPECT_EQ(dpmi_free_block(hb), 1);
}

TEST_F(Dpmi, SimulatedRealModeInterruptAndSelectors) {
    boot();
    RMREGS rm{};
    // The function number 0x0F goes in AH; the mode returns in AL and the column count in AH.
    rm.eax = 0x0F00;  // get video mode
    ASSERT_EQ(dpmi_simulate_int(0x10, &rm), 1);
    EXPECT_EQ(rm.eax & 0xFF, 3u);
    EXPECT_EQ((rm.eax >> 8) & 0xFF, 80u);
    u16 s1 = 0, s2 = 0;
    ASSERT_EQ(dpmi_seg_to_sel(0xB800, &s1), 1);
    ASSERT_EQ(dpmi_seg_to_sel(0xB800, &s2), 1);
    // Asking again for the same segment yields the same selector instead of using up another
    // descriptor.
    EXPECT_EQ(s1, s2);
    EXPECT_ASSERTION(dpmi_seg_to_sel(0xB800, nullptr), "Assertion failed: mapped_selector != NULL, file dpmi002, line 47");
}

TEST_F(Dpmi, ProcessorStateForThePageWalk) {
    boot();
    EXPECT_EQ(QRL_get_cr0() & 0x80000000u, 0u);  // paging off: linear RAM is physical
    EXPECT_EQ(QRL_selector_base(QRL_get_ds()), 0u);
    u32 in[2] = {0x12, 0x345}, out[2] = {};
    QRL_write_msr(0x2FF, in);
    QRL_read_msr(0x2FF, out);
    EXPECT_EQ(out[0], 0x12u);
    EXPECT_EQ(out[1], 0x345u);
}
