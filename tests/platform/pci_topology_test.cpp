// The simulated PCI bus of the machine description: further functions with
// read-only and write-1-to-clear bits, phantom answers, the third integrated
// host bridge's hidden function, failing PCI BIOS calls, no PCI BIOS, the
// 50-line text screen and the DOS input status that leaves the key.
#include <gtest/gtest.h>

#include "qrl/pcilib.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"

using PciTopology = SimTest;

namespace {
const char* const DEVICE = "pci_device = 0 2 0 0x1111 0x2222 0x040100 0 0x0003\npci_byte = 0 2 0 7 0x21\n";

u8 rb(u8 devfn, u8 at) {
    u8 v = 0;
    EXPECT_EQ(pci_read_byte(0, devfn, at, &v), 0);
    return v;
}
}  // namespace

TEST_F(PciTopology, FurtherFunctionsKeepTheirIdentityAndClearStatusOnOne) {
    boot(DEVICE);
    EXPECT_EQ(pci_write_dword(0, 0x10, 0x00, 0), 0);  // vendor and device: read-only
    EXPECT_EQ(pci_write_byte(0, 0x10, 0x0B, 0), 0);   // class: read-only
    EXPECT_EQ(pci_write_word(0, 0x10, 0x04, 0x0000), 0);
    EXPECT_EQ(pci_write_word(0, 0x10, 0x06, 0x2000), 0);  // clears bit 13, keeps bit 8
    u32 id = 0;
    pci_read_dword(0, 0x10, 0x00, &id);
    EXPECT_EQ(id, 0x22221111u);
    EXPECT_EQ(rb(0x10, 0x0B), 0x04);
    EXPECT_EQ(rb(0x10, 0x04), 0x00);
    EXPECT_EQ(rb(0x10, 0x07), 0x01);
    EXPECT_EQ(pci_write_word(0, 0x10, 0x06, 0x0100), 0);
    EXPECT_EQ(rb(0x10, 0x07), 0x00);
}

TEST_F(PciTopology, PhantomAndCapabilityChain) {
    boot(std::string(DEVICE).append("pci_phantom = 0 2\npci_cap = 0 2 0 0x40 1\npci_cap = 0 2 0 0x48 5\n"));
    EXPECT_EQ(rb(0x11, 0x02), 0x22);  // function 1 answers with function 0's space
    u16 v = 0;
    EXPECT_EQ(pci_read_word(0, 0x12, 0x00, &v), 0);
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_EQ(rb(0x10, 0x06) & 0x10, 0x10);
    EXPECT_EQ(rb(0x10, 0x34), 0x40);
    EXPECT_EQ(rb(0x10, 0x41), 0x48);
    EXPECT_EQ(rb(0x10, 0x48), 0x05);
    EXPECT_EQ(rb(0x10, 0x49), 0x00);
}

TEST_F(PciTopology, IntegratedHostShowsFunctionOneWhileByte4CBitZeroIsSet) {
    boot("host = XF\n");
    u16 v = 0;
    pci_read_word(0, 0x01, 0x00, &v);
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_EQ(pci_write_byte(0, 0x00, 0x4C, 0x01), 0);
    pci_read_word(0, 0x01, 0x02, &v);
    EXPECT_EQ(v, 0x5946);  // 'Y' 'F'
    pci_write_byte(0, 0x00, 0x4C, 0x00);
    pci_read_word(0, 0x01, 0x00, &v);
    EXPECT_EQ(v, 0xFFFF);
    // Another host bridge has no such function.
    boot("host = XA\n");
    pci_write_byte(0, 0x00, 0x4C, 0x01);
    pci_read_word(0, 0x01, 0x00, &v);
    EXPECT_EQ(v, 0xFFFF);
}

TEST_F(PciTopology, WriteFaultsLeaveReadsAlone) {
    boot("fault = pci_write_fail 0 0 0 0x3C\n");
    u8 v = 0;
    EXPECT_EQ(pci_read_byte(0, 0, 0x3C, &v), 0);
    EXPECT_EQ(pci_write_byte(0, 0, 0x3C, 1), PCI_BAD_REGISTER_NUMBER);
    EXPECT_EQ(pci_write_byte(0, 0, 0x3D, 1), 0);
}

TEST_F(PciTopology, NoPciBiosAndTheFiftyLineScreen) {
    boot("pci_bios = no\ntext_rows = 50\n");
    EXPECT_EQ(pci_bios_present(), 0);
    EXPECT_EQ(plat_peek8(BDA_ROWS), 49);
    boot();
    EXPECT_EQ(pci_bios_present(), 1);
    EXPECT_EQ(plat_peek8(BDA_ROWS), 24);
}

TEST_F(PciTopology, DosInputStatusLeavesTheKeyAndNeverEndsTheRun) {
    boot("keys = a\n");
    REGS r{};
    for (int i = 0; i < 3; ++i) {
        r.h.ah = 0x0B;
        int386(0x21, &r, &r);
        EXPECT_EQ(r.h.al, 0xFF);
    }
    EXPECT_EQ(plat_getch(), 'a');
    // No key can come: polled far beyond the unbounded-wait guard, still 0.
    for (int i = 0; i < 300000; ++i) {
        r.h.ah = 0x0B;
        int386(0x21, &r, &r);
        ASSERT_EQ(r.h.al, 0x00);
    }
}
