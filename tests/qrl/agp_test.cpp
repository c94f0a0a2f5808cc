// AGP in the library: aperture size codes, detection of both ends on the
// simulated AGP bridges, the adapter's AGP region, the GART translating
// aperture pages into system RAM, and the PCI GART's fill.
#include <gtest/gtest.h>

#include "platform/sim/pc/agp_bridge.h"
#include "qrl/agp.h"
#include "tests/qrl/qrl_fixture.h"

namespace {

// One GART entry covers one page of this size, so sizes and table offsets below are counted in it.
constexpr u32 PAGE = 4096;

// The board offers 8x, but no rate is given for the bridge, which then reports 4x alone. Bus 1
// puts the board behind the bridge; on bus 0 it would not count as an AGP card.
const char* const GENERIC_4X =
    "agp_bridge = yes\n"
    "board1.bus = 1\n"
    "board1.agp_rate = 8x\n";
const char* const I850 =
    "agp_bridge = yes\n"
    "agp_chipset = i850\n"
    "board1.bus = 1\n";

class AgpTest : public QrlTest {
  protected:
    // The adapter opened, then both AGP ends detected.
    i16 detect_both(const std::string& machine) {
        // A failed open gives -1, which differs from agp_detect()'s own 0 for "no pair", so a test
        // that asserts 1 stops in both cases and shows which one it was.
        if (detect_and_open(machine) != QRL_OPEN_OK) return -1;
        i16 card = 0, bridge = 0;
        return agp_detect(0, 0xFFFF, 0, &card, &bridge);
    }
};

TEST_F(AgpTest, ApertureSizeCodesHaveTheirBytesAndTexts) {
    // From 63 down, each further low bit cleared doubles the size: 63 is 4 MB, 62 is 8 MB, 60 is
    // 16 MB, down to 0 for 256 MB. Above that, bits from 256 up are added for 512 MB, 1 GB and 2
    // GB. A code outside the list counts as 4 MB but has the text "Unknown".
    struct Row {
        i16 code;
        u32 bytes;
        const char* text;
    } rows[] = {
        {63, 0x400000, "4MB"},      {62, 0x800000, "8MB"},        {60, 0x1000000, "16MB"},
        {56, 0x2000000, "32MB"},    {48, 0x4000000, "64MB"},      {32, 0x8000000, "128MB"},
        {0, 0x10000000, "256MB"},   {256, 0x20000000, "512MB"},   {768, 0x40000000, "1GB"},
        {1792, 0x80000000, "2GB"},  {1, 0x400000, "Unknown"},     {-1, 0x400000, "Unknown"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(agp_aperture_bytes(r.code), r.bytes);
        EXPECT_STREQ(agp_aperture_text(r.code), r.text);
    }
}

TEST_F(AgpTest, BothEndsAreFoundWithTheirChipsetModeAndRates) {
    // Rates are a bit set whose bits equal the speeds: 0x0C is 8x and 4x, 0x07 is 4x, 2x and 1x.
    // Each end reports its own set, so a 2x board lowers the master's to 0x03 and leaves the
    // target's at 0x07.
    struct Case {
        const char* name;
        std::string machine;
        i16 chipset;
        const char* chipset_name;
        u8 mode, master_rates, target_rates;
    } cases[] = {
        {"AGP 3.x bridge, 8x board", GENERIC_4X, -1, "AGP3.5 compliant", 3, 0x0C, 0x04},
        {"AGP 3.x bridge of 8x", std::string(GENERIC_4X).append("agp_bridge_rate = 8x\n"), -1, "AGP3.5 compliant", 3,
         0x0C, 0x0C},
        {"Intel i850", I850, INTEL_I850, "Intel i850 (P4)", 2, 0x07, 0x07},
        {"Intel i850, 2x board", std::string(I850).append("board1.agp_rate = 2x\n"), INTEL_I850, "Intel i850 (P4)", 2,
         0x03, 0x07},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(detect_both(k.machine), 1);
        const AGP_INFO& a = *agp_get_infoptr(0);
        // Chipset -1 is a real result here: it is the index of the generic table row that supplies
        // the name "AGP3.5 compliant".
        EXPECT_EQ(a.chipset, k.chipset);
        EXPECT_STREQ(a.chipset_name, k.chipset_name);
        EXPECT_EQ(a.card_bus, 1);
        AGP_STATUS_REC master{}, target{};
        agp_read_status(AGP_MASTER, &master);
        agp_read_status(AGP_TARGET, &target);
        EXPECT_EQ(master.mode, k.mode);
        EXPECT_EQ(target.mode, k.mode);
        EXPECT_EQ(master.rates, k.master_rates);
        EXPECT_EQ(target.rates, k.target_rates);
    }
}

TEST_F(AgpTest, AMachineWithoutAgpBridgeOrWithTheBoardOnBusZeroHasNoPair) {
    struct Case {
        const char* machine;
        i16 card, bridge;
    } cases[] = {
        {"", 0, 0},
        {"agp_bridge = yes\n", 0, 1},
        {"board1.bus = 1\n", 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        start(k.machine);
        // Starting from -1 proves that both outputs are written even when detection fails. They
        // tell which end was present while the result is 0.
        i16 card = -1, bridge = -1;
        EXPECT_EQ(agp_detect(0, 0xFFFF, 0, &card, &bridge), 0);
        EXPECT_EQ(card, k.card);
        EXPECT_EQ(bridge, k.bridge);
    }
}

TEST_F(AgpTest, RateCommandsUseTheAgp3EncodingInModeThreeAndAreWrittenOnlyOnChange) {
    ASSERT_EQ(detect_both(GENERIC_4X), 1);
    agp_set_rate(AGP_MASTER, 8);
    AGP_COMMAND_REC cmd{};
    // agp_read_command() translates the rate back to 8, so it can't show the encoding. The raw
    // byte is therefore also read from the card's configuration space, where 8x is the value 2.
    agp_read_command(AGP_MASTER, &cmd);
    EXPECT_EQ(cmd.rate, 8);
    u8 raw = 0;
    const AGP_INFO& a = *agp_get_infoptr(0);
    pci_read_byte(a.card_bus, a.card_devfn, static_cast<u8>(a.card_cap + qrl_agp::CAP_COMMAND), &raw);
    EXPECT_EQ(raw & 7, 2);  // 8x as AGP 3.0 writes it
    EXPECT_EQ(agp_cmd_writes_detected(), 1);
    // The count is cleared between two equal requests, so the 0 afterwards belongs to the second
    // one alone: a rate already in place causes no command write.
    agp_clear_cmd_writes();
    agp_set_rate(AGP_MASTER, 8);
    EXPECT_EQ(agp_cmd_writes_detected(), 0);
}

TEST_F(AgpTest, FastWriteNeedsBothEndsAndSetsTheBusInterfaceBit) {
    struct Case {
        const char* name;
        const char* extra;
        i16 result;
        u32 bus_cntl1_bit;
    } cases[] = {
        {"bridge without Fast Write", "board1.agp_fw = yes\n", 0, 0},
        {"board without Fast Write", "agp_bridge_fw = yes\n", 0, 0},
        {"both ends", "agp_bridge_fw = yes\nboard1.agp_fw = yes\n", 1, 0x10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(detect_both(std::string(GENERIC_4X) + k.extra), 1);
        // The request succeeds only if bridge and board both offer Fast Write. On refusal bit 0x10
        // must stay clear in BUS_CNTL1 and in the bridge's command, so that the two never
        // disagree.
        EXPECT_EQ(agp_set_fw(1), k.result);
        EXPECT_EQ(reg(qrl_reg::BUS_CNTL1) & 0x10, k.bus_cntl1_bit);
        const AGP_INFO& a = *agp_get_infoptr(0);
        u8 bridge_cmd = 0;
        pci_read_byte(a.bridge_bus, a.bridge_devfn, static_cast<u8>(a.bridge_cap + qrl_agp::CAP_COMMAND), &bridge_cmd);
        EXPECT_EQ(bridge_cmd & 0x10, k.bus_cntl1_bit);  // the bridge's command follows
    }
}

TEST_F(AgpTest, AdapterRegionTakesTheSizeAtAnAlignedStart) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    // The low half holds the region's start and the high half its last block, both in 64 KB units.
    // Start 0xE1000000 is not a multiple of 32 MB, so it moves up to 0xE2000000; the end is then
    // 0xE3FFFFFF, which gives 0xE3FFE200.
    set_reg(qrl_reg::MC_AGP_LOCATION, 0x0000E100);
    agp_set_aperture_size(1, 56);
    EXPECT_EQ(reg(qrl_reg::MC_AGP_LOCATION), 0xE3FFE200u);
    // The first argument selects the end: 1 is the adapter's region, 0 the bridge's aperture.
    EXPECT_EQ(agp_get_aperture_size(1), 56);
}

TEST_F(AgpTest, GenericBridgeProbesItsMinimumAndKeepsItsSize) {
    ASSERT_EQ(detect_both(std::string(GENERIC_4X).append("agp_aperture = 128M\n")), 1);
    // Code 32 is the 128 MB from the description. The probe for the minimum answers 63, that is 4
    // MB, and must not leave that size set, since the aperture may be in use.
    EXPECT_EQ(agp_get_aperture_size(0), 32);
    EXPECT_EQ(agp_min_aperture_size(0), 63);
    EXPECT_EQ(agp_get_aperture_size(0), 32);  // the probe puts the size back
    agp_set_aperture_size(0, 60);
    EXPECT_EQ(agp_get_aperture_size(0), 60);
    EXPECT_EQ(agp_get_aperture_base(0), 0xE0000000u);
}

// The AGP memory: system RAM pages that the GART lists for the aperture.
TEST_F(AgpTest, AWriteThroughTheApertureLandsInTheRamPageItsGartEntryNames) {
    for (const char* machine : {GENERIC_4X, I850}) {
        SCOPED_TRACE(machine);
        ASSERT_EQ(detect_both(machine), 1);
        // The size has to be chosen before agp_alloc_memory(), because the table is made to fit
        // it: 16 MB / 4 KB = 4096 entries.
        agp_set_aperture_size(0, 60);  // 16 MB
        ASSERT_EQ(agp_alloc_memory(), 1);
        // The reference is kept for the whole pass and sees later changes, such as aperture_linear
        // going to 0 after the memory is freed.
        const AGP_INFO& a = *agp_get_infoptr(0);
        EXPECT_EQ(a.gart_entries, 0x1000000u / PAGE);
        const u32 memory = 0x05000000;  // system RAM, 4 KB aligned
        // One byte over eight pages needs nine entries, 0 to 8. Entry 8 holds 0x05008000 with the
        // valid bit, and entry 9 stays zero.
        ASSERT_EQ(agp_build_gart(memory, 8 * PAGE + 1), 1);
        EXPECT_EQ(plat_peek32(a.gart_pointer + 4 * 8), (memory + 8 * PAGE) | 1);  // a partial page counts
        EXPECT_EQ(plat_peek32(a.gart_pointer + 4 * 9), 0u);

        // Offset 0x3010 in the aperture uses entry 3 and keeps the 0x10 within the page, so the
        // word lands at 0x05003010. The next pair checks the same path for reads.
        plat_mmio_write32(a.aperture_linear + 3 * PAGE + 0x10, 0xCAFEF00D);
        EXPECT_EQ(plat_peek32(memory + 3 * PAGE + 0x10), 0xCAFEF00Du);
        plat_poke32(memory + 5 * PAGE, 0x12345678);
        EXPECT_EQ(plat_mmio_read32(a.aperture_linear + 5 * PAGE), 0x12345678u);
        EXPECT_EQ(plat_mmio_read32(a.aperture_linear + 9 * PAGE), 0xFFFFFFFFu);  // no entry

        // An entry without its valid bit is no page, whatever address it
        // holds: reads give all ones and writes are dropped.  One with it
        // reaches its page, the first page of RAM too.
        plat_poke32(a.gart_pointer + 4 * 10, memory + 6 * PAGE);
        plat_poke32(memory + 6 * PAGE, 0x600D600D);
        EXPECT_EQ(plat_mmio_read32(a.aperture_linear + 10 * PAGE), 0xFFFFFFFFu);
        plat_mmio_write32(a.aperture_linear + 10 * PAGE, 0xBAD);
        EXPECT_EQ(plat_peek32(memory + 6 * PAGE), 0x600D600Du);
        // Page address 0 with the valid bit set tells a missing entry from one that names the
        // first page: the valid bit decides, not a nonzero address.
        plat_poke32(a.gart_pointer + 4 * 11, 0 | 1);
        EXPECT_EQ(plat_mmio_read32(a.aperture_linear + 11 * PAGE + 8), plat_peek32(8));

        // Freed: the GART is off and the aperture no longer reaches RAM.
        agp_free_memory();
        EXPECT_EQ(a.aperture_linear, 0u);
        // With aperture_linear gone there is no address left to read through, so the simulated
        // bridge is asked directly whether page 3 still translates.
        EXPECT_FALSE(sim::current().agp_aperture()->translate(3 * PAGE));
    }
}

TEST_F(AgpTest, TheGartIsNotBuiltWithoutRoomOrAMappedAperture) {
    ASSERT_EQ(detect_both(GENERIC_4X), 1);
    EXPECT_EQ(agp_build_gart(0x05000000, PAGE), 0);  // no aperture mapped
    // Code 63 is 4 MB, or 1024 entries, so 0x400000 + PAGE asks for one page more than there is
    // room for. A memory address of 0 and a size of 0 are refused too.
    agp_set_aperture_size(0, 63);
    ASSERT_EQ(agp_alloc_memory(), 1);
    EXPECT_EQ(agp_build_gart(0x05000000, 0x400000 + PAGE), 0);
    EXPECT_EQ(agp_build_gart(0, PAGE), 0);
    EXPECT_EQ(agp_build_gart(0x05000000, 0), 0);
    agp_free_memory();
}

TEST_F(AgpTest, PciGartFillsThePagesOfTheBufferAndZeroesTheRest) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    u32 table = 0, physical = 0;
    ASSERT_EQ(pcigart_alloc_table(&table, &physical), 1);
    EXPECT_EQ(table % PAGE, 0u);
    // pcigart_fill() works only while a ring address is recorded; the end of this test sets it to
    // 0 and gets a refusal.
    FIFO_cfgptr->ring_address = 0x05000000;
    // Entries left over from an earlier fill must go.
    for (u32 i = 0; i < PCIGART_ENTRIES; ++i) plat_poke32(table + 4 * i, 0xDEADBEEF);
    const u32 buffer = 0x05000000;
    u32 first = 0;
    // 0x104000 bytes are 260 pages. The table has 8192 entries, so 8192 - 260 = 7932 must be zero.
    // The two counts add up to the whole table, which leaves no place for an old 0xDEADBEEF.
    ASSERT_EQ(pcigart_fill(table, buffer, 0x104000, &first), 1);
    EXPECT_EQ(first, buffer);
    u32 filled = 0, zero = 0;
    for (u32 i = 0; i < PCIGART_ENTRIES; ++i) {
        const u32 e = plat_peek32(table + 4 * i);
        // Unlike the AGP GART's entries, these hold the bare page address with no valid bit.
        if (e == buffer + PAGE * i) ++filled;
        if (e == 0) ++zero;
    }
    EXPECT_EQ(filled, 260u);
    EXPECT_EQ(zero, 7932u);
    EXPECT_EQ(QRL_gart_rgn_start(), pcigart_place() & ~0xFFFu);

    // Too big for the table, or nothing recorded: nothing is filled.
    EXPECT_EQ(pcigart_fill(table, buffer, (PCIGART_ENTRIES + 1) * PAGE, &first), 0);
    FIFO_cfgptr->ring_address = 0;
    // A refused fill also sets the first address to 0, so a caller can't go on with the one from
    // the earlier success.
    EXPECT_EQ(pcigart_fill(table, buffer, PAGE, &first), 0);
    EXPECT_EQ(first, 0u);
    pcigart_free_table();
    EXPECT_EQ(FIFO_cfgptr->gart_laddress, 0u);
}

TEST_F(AgpTest, PciGartTableBaseIsPageAlignedAndEnablesOnlyWhenAsked) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    // The low 12 bits of the table address are dropped: 0x12345 becomes 0x12000. The second
    // argument switches translation on or off, and the later call with 0 must clear the enable
    // that this one set.
    pcigart_set_table(0x00012345, 1);
    EXPECT_EQ(reg(qrl_reg::AIC_PT_BASE), 0x00012000u);
    EXPECT_EQ(reg(qrl_reg::AIC_CTRL), 1u);
    pcigart_set_table(0x00034000, 0);
    EXPECT_EQ(reg(qrl_reg::AIC_CTRL), 0u);
}

TEST_F(AgpTest, ChipsetTableListsEveryRowInOrderAndEndsWithZeroIds) {
    const char* name = nullptr;
    i16 pmcode = -1;
    int rows = 0;
    // agp_chipset_row() returns false past the last row, which ends the loop. Each pmcode must
    // equal its row number, since detection results are used as indices into this table.
    while (agp_chipset_row(rows, &name, &pmcode)) {
        EXPECT_EQ(pmcode, rows);
        ++rows;
    }
    EXPECT_EQ(rows, AGP_CHIPSET_ROWS);
    // Row -1 is valid: the generic entry sits just before row 0 and matches the chipset -1 that
    // detection gives for an AGP 3.x bridge.
    EXPECT_STREQ(agp_chipset_table[-1].name, "AGP3.5 compliant");
    EXPECT_STREQ(agp_chipset_table[10].name, "VIA VT82C693/4");
    EXPECT_STREQ(agp_chipset_table[60].key, "INTEL_MONTARA");
    // The entry after the last row has vendor and device 0, so a search by ids can stop there
    // without knowing the row count.
    EXPECT_EQ(agp_chipset_table[AGP_CHIPSET_ROWS].vendor, 0);
    EXPECT_EQ(agp_chipset_table[AGP_CHIPSET_ROWS].device, 0);
}

}  // namespace
