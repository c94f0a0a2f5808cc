// The PCI library over the simulated PCI BIOS.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/sim/adapter/adapter.h"
#include "inc/qrl.h"
#include "tests/sim_fixture.h"
#include "inc/zel_product.h"

using zel_product::VENDOR_ID;

// Boots a simulated machine from a configuration text, calls the pci_* functions and checks their
// status and outputs. Where the way to a result matters, the access log is switched on after the
// boot and cleared between steps, and config_reads reduces it to the functions that were visited.
// Tests that need a second machine shut the first down before booting again, since faults belong
// to the configuration they were booted with.
class PciLib : public SimTest {
  protected:
    // Buses and functions whose configuration space was read.
    static std::set<u32> config_reads(sim::Machine& m) {
        // Dropping the register byte leaves one key per function: bus 1, devfn 0x68 gives 0x168.
        // The set is ordered, so its last key belongs to the highest bus read.
        std::set<u32> s;
        for (const auto& a : m.access_log)
            if (a.kind == sim::AccessRecord::Config && !a.write) s.insert(a.addr >> 8);  // bus << 8 | devfn
        return s;
    }
};

TEST_F(PciLib, BiosIsPresent) {
    boot();
    EXPECT_EQ(pci_bios_present(), 1);
    pci_set_word_access(1);
    // Word access concerns how dwords are transferred and must not change the presence check.
    EXPECT_EQ(pci_bios_present(), 1);
    EXPECT_EQ(pci_version(), 0x102);
}

TEST_F(PciLib, ScanFindsTheAdapterByVendorDeviceAndIndex) {
    sim::Machine& m = boot("board1.functions = 2\nboard1.second_function_id = board\nboards = 2\nboard2.device = HA\n");
    // The low three bits of devfn are the function number, so b0 | 1 is the second function of the
    // first board.
    const u8 b0 = m.boards()[0]->devfn(), b1 = m.boards()[1]->devfn();
    struct Case {
        u16 device;
        int index;
        int status;
        u8 devfn;
    } cases[] = {
        {0, 0, 0, b0},                       // device 0 counts every function of the vendor
        {0, 1, 0, static_cast<u8>(b0 | 1)},  // the second function of board 1
        {0, 2, 0, b1},
        {0, 3, PCI_DEVICE_NOT_FOUND, 0},
        {zel_product::DEFAULT_DEVICE, 0, 0, b0},
        {zel_product::DEFAULT_DEVICE, 1, 0, static_cast<u8>(b0 | 1)},
        {zel_product::DEFAULT_DEVICE, 2, PCI_DEVICE_NOT_FOUND, 0},
        {zel_product::id2('H', 'A'), 0, 0, b1},
        {zel_product::id2('Z', 'Z'), 0, PCI_DEVICE_NOT_FOUND, 0},
    };
    // The index counts matches of the requested device: board 2 is index 2 among the vendor's
    // functions but index 0 when its own id is asked for.
    for (const Case& c : cases) {
        u8 bus = 0xEE, devfn = 0xEE;
        EXPECT_EQ(pci_scan_device(VENDOR_ID, c.device, c.index, &bus, &devfn, 8), c.status)
            << c.device << "/" << c.index;
        if (c.status == 0) {
            EXPECT_EQ(bus, 0);
            EXPECT_EQ(devfn, c.devfn) << c.device << "/" << c.index;
        } else {
            EXPECT_EQ(bus, 0xEE);  // untouched
        }
    }
}

TEST_F(PciLib, BusCountOutOfRangeScansEightBuses) {
    sim::Machine& m = boot();
    m.log_accesses = true;
    // 257 would become 1 if it were cut to a byte, which would scan a single bus instead of eight.
    for (int buses : {0, 300, 257, -1}) {
        m.access_log.clear();
        u8 bus, devfn;
        // No function has this device id, so the scan can't stop early and the log shows its full
        // reach.
        EXPECT_EQ(pci_scan_device(VENDOR_ID, 0x1234, 0, &bus, &devfn, buses), PCI_DEVICE_NOT_FOUND);
        std::set<u32> reads = config_reads(m);
        EXPECT_EQ(*reads.rbegin() >> 8, 7u) << buses;
    }
    m.access_log.clear();
    u8 bus, devfn;
    pci_scan_device(VENDOR_ID, 0x1234, 0, &bus, &devfn, 2);
    EXPECT_EQ(*config_reads(m).rbegin() >> 8, 1u);
}

TEST_F(PciLib, SingleFunctionDevicesAreNotProbedPastFunctionZero) {
    sim::Machine& m = boot();
    m.log_accesses = true;
    u8 bus, devfn;
    pci_scan_device(VENDOR_ID, 0x1234, 0, &bus, &devfn, 1);
    std::set<u32> reads = config_reads(m);
    const u32 board = m.boards()[0]->devfn();
    EXPECT_TRUE(reads.count(board));
    // A single-function device may answer at every function number, so probing further could count
    // one board several times.
    for (u32 fn = 1; fn < 8; ++fn) EXPECT_FALSE(reads.count(board | fn)) << fn;
    // An empty slot: all eight functions are examined.
    for (u32 fn = 0; fn < 8; ++fn) EXPECT_TRUE(reads.count((0x1F << 3) | fn)) << fn;
}

TEST_F(PciLib, FunctionZeroThatFailsStillHasItsOtherFunctionsExamined) {
    // The fault hits register 0 of function 0 on device 13, so that function's id can't be read
    // and index 0 falls to function 1.
    sim::Machine& m = boot("board1.functions = 2\nfault = pci_fail 0 13 0 0\n");
    u8 bus = 0, devfn = 0;
    ASSERT_EQ(pci_scan_device(VENDOR_ID, 0, 0, &bus, &devfn, 1), 0);
    EXPECT_EQ(devfn, m.boards()[0]->devfn() | 1);
}

TEST_F(PciLib, WordAccessModeSplitsDwords) {
    sim::Machine& m = boot();
    const u8 df = m.boards()[0]->devfn();
    u32 direct = 0, split = 0;
    // Offset 0x13 is brought down to the dword at 0x10, in both access modes.
    ASSERT_EQ(pci_read_dword(0, df, 0x13, &direct), 0);
    EXPECT_EQ(direct, m.boards()[0]->function(0).read32(0x10));
    pci_set_word_access(1);
    m.log_accesses = true;
    ASSERT_EQ(pci_read_dword(0, df, 0x13, &split), 0);
    EXPECT_EQ(split, direct);
    ASSERT_EQ(m.access_log.size(), 2u);
    // The split read takes the low word at 0x10 first and then the high word at 0x12.
    EXPECT_EQ(m.access_log[0].width, 2);
    EXPECT_EQ(m.access_log[0].addr & 0xFF, 0x10u);
    EXPECT_EQ(m.access_log[1].addr & 0xFF, 0x12u);

    m.access_log.clear();
    ASSERT_EQ(pci_write_dword(0, df, 0x10, 0xFFFFFFFF), 0);
    ASSERT_EQ(m.access_log.size(), 2u);
    EXPECT_EQ(m.access_log[0].value, 0xFFFFu);
    EXPECT_EQ(m.access_log[1].addr & 0xFF, 0x12u);
    u32 sized = 0;
    pci_read_dword(0, df, 0x10, &sized);
    // After all ones are written, the address bits below the region's size read as 0. The region
    // is twice the aperture, so a 64 MB aperture would give 0xF8000000; the low four bits are
    // flags and are masked off.
    EXPECT_EQ(sized & 0xFFFFFFF0u, ~(2 * m.boards()[0]->aperture_size() - 1));  // BAR sizing
}

TEST_F(PciLib, WordAccessWithAFailingHalfGives0x87) {
    // Register 0x12 is the upper half of the dword at 0x10, so the low word succeeds and the call
    // must still report the failure. The dword at 0x14 is not affected.
    sim::Machine& m = boot("fault = pci_fail 0 13 0 0x12\n");
    const u8 df = m.boards()[0]->devfn();
    u32 v = 0;
    pci_set_word_access(1);
    EXPECT_EQ(pci_read_dword(0, df, 0x10, &v), PCI_BAD_REGISTER_NUMBER);
    EXPECT_EQ(pci_write_dword(0, df, 0x10, 0), PCI_BAD_REGISTER_NUMBER);
    EXPECT_EQ(pci_read_dword(0, df, 0x14, &v), 0);
}

TEST_F(PciLib, ReadSpaceStopsAtTheFirstFailingByte) {
    sim::Machine& m = boot("fault = pci_fail 0 13 0 0x40\n");
    const u8 df = m.boards()[0]->devfn();
    u8 buf[256];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(pci_read_space(0, df, buf), PCI_BAD_REGISTER_NUMBER);
    // Bytes read before the failure stay in the buffer, while 0x41 keeps its filler because
    // reading ends there instead of skipping the bad byte.
    EXPECT_EQ(buf[0] | buf[1] << 8, VENDOR_ID);
    EXPECT_EQ(buf[0x3F], m.boards()[0]->function(0).read8(0x3F));
    EXPECT_EQ(buf[0x41], 0xEE);

    sim::shutdown();
    boot();
    EXPECT_EQ(pci_read_space(0, df, buf), 0);
    // Offset 0x0B is the base class, and 0x03 means a display controller.
    EXPECT_EQ(buf[0x0B], 0x03);
}

TEST_F(PciLib, ConfigWritesKeepReadOnlyBits) {
    sim::Machine& m = boot();
    const u8 df = m.boards()[0]->devfn();
    u16 id = 0;
    // The write reports success although the vendor id is read-only, so the status alone doesn't
    // tell whether a value was taken.
    ASSERT_EQ(pci_write_word(0, df, 0x00, 0x1111), 0);
    pci_read_word(0, df, 0x00, &id);
    EXPECT_EQ(id, VENDOR_ID);
    u8 cmd = 0;
    pci_write_byte(0, df, 0x04, 0xFF);
    pci_read_byte(0, df, 0x04, &cmd);
    // Of the eight bits written, the three for I/O, memory and bus mastering stay set.
    EXPECT_EQ(cmd, 0x07);
}

TEST_F(PciLib, NoAdapterLeavesNoDisplayFunctionOfTheMaker) {
    boot("fault = no_adapter\n");
    u8 bus, devfn;
    EXPECT_EQ(pci_scan_device(VENDOR_ID, 0, 0, &bus, &devfn, 8), PCI_DEVICE_NOT_FOUND);
    EXPECT_EQ(pci_bios_present(), 1);  // the host bridge is still there
}

TEST_F(PciLib, WindowsCheck) {
    boot();
    EXPECT_EQ(pci_windows_check(), 0);
    sim::shutdown();
    boot("windows = yes\n");
    EXPECT_EQ(pci_windows_check(), 1);
}

TEST(ChipIdText, IsTheTwoLettersOfTheDeviceId) {
    // Filling the buffer with 1 shows that the terminator is written by the call; the returned
    // text is compared too.
    char buf[3] = {1, 1, 1};
    EXPECT_STREQ(QRL_chip_id_text(zel_product::id2('B', 'A'), buf), "BA");
    EXPECT_EQ(buf[2], 0);
}
