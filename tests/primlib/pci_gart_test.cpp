// The packet library's PCI GART window on a simulated board with the ring in
// the frame buffer: the registers it programs once and in what order, the
// report of the memory ranges, the reverse mapping and the tear-down.
#include <gtest/gtest.h>

#include "platform/sim/adapter/adapter.h"
#include "primlib/pm4/pci_gart.h"
#include "qrl/regmap.h"
#include "tests/primlib/packet_fixture.h"

namespace {
using namespace qrl_reg;

class PciGart : public PacketTest {
  protected:
    void SetUp() override {
        start_cp();
        lib();
        trace_on();
        sim::current().log_accesses = true;
        sim::current().access_log.clear();
        // A one-entry FIFO wait leaves its mark among the accesses.
        fifo_waits.waitforfifo = [](u32 entries) -> i16 {
            sim::current().access_log.push_back({sim::AccessRecord::Config, false, 0, WAIT_MARK, entries});
            return 1;
        };
    }
    void TearDown() override {
        fifo_waits = saved_waits_;
        PacketTest::TearDown();
    }
    static constexpr u32 WAIT_MARK = 0xFFFFFFFF;
    FIFO_WAITS saved_waits_ = fifo_waits;

    // The register writes since the last call; a write that no one-entry
    // FIFO wait came before since the last write is marked.
    std::vector<std::pair<u32, u32>> writes() {
        std::vector<std::pair<u32, u32>> out;
        bool waited = false;
        for (const sim::AccessRecord& a : sim::current().access_log) {
            if (a.kind == sim::AccessRecord::Config && a.addr == WAIT_MARK) waited = waited || a.value == 1;
            if (a.kind != sim::AccessRecord::Mmio || !a.write) continue;
            const u32 off = a.addr & 0xFFFF;
            out.push_back({waited ? off : off | 0x80000000, a.value});
            waited = false;
        }
        sim::current().access_log.clear();
        return out;
    }
};

TEST_F(PciGart, TheWindowIsProgrammedOnceAndReported) {
    ASSERT_TRUE(setup_pci_gart_aperture());
    EXPECT_EQ(writes(), (std::vector<std::pair<u32, u32>>{
                            {AIC_CTRL, 1}, {AIC_HI_ADDR, 0x24400000}, {AIC_LO_ADDR, 0x22400000}, {AIC_PT_BASE, 0x20000000}}));
    EXPECT_EQ(trace().substr(trace().find("PCI ranges")),
              "PCI ranges: bot0=536870912, top0=805306367 ; bot1=4294967295, top1=4294967295 ; bot2=4294967295, "
              "top2=4294967295\n"
              "PCI Gart Ranges: bot=574619648, top=608174080\n"
              "AGP ranges: bot=0, top=65535 enable=0\n"
              "FB  ranges: bot=0, top=65535\n");

    // Refused while set up; a false flag tears nothing down, a true one
    // finds the window there.
    EXPECT_FALSE(setup_pci_gart_aperture());
    lib().set_pci_gart(false);
    EXPECT_FALSE(lib().pci_gart());
    lib().set_pci_gart(true);
    EXPECT_TRUE(lib().pci_gart());
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(pci_gart_window_end(), 0x24400000u);
}

TEST_F(PciGart, AddressesInsideTheWindowMapBackToItsTarget) {
    setup_pci_gart_aperture();
    const std::pair<u32, u32> cases[] = {
        {0x22400010, 0x20400010}, {0x243FFFFC, 0x223FFFFC}, {0x24400000, 0x24400000},
        {0x223FFFFF, 0x223FFFFF}, {0x1000, 0x1000},
    };
    for (const auto& [address, mapped] : cases) EXPECT_EQ(pci_gart_translate(address), mapped) << std::hex << address;
}

TEST_F(PciGart, ATornDownWindowIsEmptyAndCanBePlacedAgain) {
    setup_pci_gart_aperture();
    writes();
    teardown_pci_gart_aperture();
    EXPECT_EQ(writes(), (std::vector<std::pair<u32, u32>>{{AIC_HI_ADDR, 0x22400000}, {AIC_CTRL, 0}}));
    EXPECT_EQ(pci_gart_window_end(), pci_gart_window_start());
    EXPECT_EQ(pci_gart_translate(0x22400010), 0x22400010u);
    ASSERT_TRUE(pci_gart_aperture_for_size(1));
    EXPECT_EQ(pci_gart_window_start(), 0x20401000u);
    EXPECT_EQ(pci_gart_window_end(), 0x20402000u);
}
}  // namespace
