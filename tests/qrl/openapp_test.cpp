// Aperture opening, configuration switching, the second register window and
// the library close.
#include <cstring>

#include "tests/qrl/qrl_fixture.h"
#include "inc/zel_product.h"

using namespace qrl_reg;

namespace {
class OpenApp : public QrlTest {
  protected:
    void detected(const std::string& machine = "") {
        start(machine);
        ASSERT_EQ(detect(0), 1);
    }
    u32 config32(u8 reg) {
        u32 v = 0;
        pci_read_dword(qrl_cfg.bn, qrl_cfg.dn, reg, &v);
        return v;
    }
    // Nothing of the adapter is mapped: the first window the DPMI host hands
    // out is the start of its window space again.
    void expect_nothing_mapped() {
        EXPECT_EQ(qrl_cfg.reg_mapping, 0u);
        EXPECT_EQ(qrl_cfg.mem_mapping, 0u);
        EXPECT_EQ(qrl_cfg.reg_aper_used, 0);
        EXPECT_EQ(qrl_cfg.mem_aper_used, 0);
        const u32 probe = dpmi_map_physical(0xB0000000u, 0x1000);
        if (probe) {  // (a machine whose mappings all fail cannot be probed)
            EXPECT_EQ(probe, 0x40000000u);
            dpmi_unmap_physical(probe);
        }
    }
};

TEST_F(OpenApp, DefaultBoardOpensBothAperturesAndLaysOutTheRegions) {
    detected();
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    const QRL_CFG& c = qrl_cfg;
    EXPECT_EQ(c.rom_info_valid, 1);
    EXPECT_EQ(c.rom_info_a.cl, 8);  // the board's BIOS: 32 MB / 4
    EXPECT_EQ(+c.rom_info_b.dx, 2700);
    EXPECT_EQ(+c.rom_info_c.dx, 0xC000);
    EXPECT_EQ(c.mem_size, 32u << 20);
    EXPECT_EQ(c.reg_0_base, config32(0x18) & ~0xFu);
    EXPECT_EQ(c.reg_aper_size, board().reg_aperture_size());
    EXPECT_EQ(c.reg_1_base, c.reg_0_base + c.reg_aper_size);
    EXPECT_EQ(c.mem_0_base, config32(0x10) & ~0xFu);
    EXPECT_EQ(c.mem_aper_size, board().aperture_size());
    EXPECT_EQ(c.mem_1_base, c.mem_0_base + c.mem_aper_size);
    EXPECT_EQ(c.agp_aper_offset, c.mem_size);
    EXPECT_EQ(c.reg_aper_used, 1);
    EXPECT_EQ(c.mem_aper_used, 1);
    EXPECT_EQ(c.reg_aper_base, c.reg_0_base);
    EXPECT_NE(c.reg_mapping, 0u);
    EXPECT_EQ(c.reg_pointer, c.reg_mapping);
    EXPECT_EQ(c.fb_pointer, c.mem_mapping);
    EXPECT_EQ(reg(MC_FB_LOCATION), 0x01FF0000u);
    EXPECT_EQ(reg(MC_AGP_LOCATION), 0x03FF0200u);
    EXPECT_EQ(reg(AIC_LO_ADDR), 0x04000000u);
    EXPECT_EQ(reg(AIC_HI_ADDR), 0x06000000u);
    // The mappings reach the board: registers and video memory.
    EXPECT_EQ(QRL_regr32(CONFIG_MEMSIZE), 32u << 20);
    plat_poke32(c.fb_pointer + 0x100, 0xFEEDF00D);
    u32 v;
    std::memcpy(&v, board().vram() + 0x100, 4);
    EXPECT_EQ(v, 0xFEEDF00Du);
}

TEST_F(OpenApp, ApertureChoiceTable) {
    struct Case {
        i16 reg, mem, result;
        int reg_used, mem_used;
    } cases[] = {
        {1, 1, QRL_OPEN_OK, 1, 1},
        {2, 2, QRL_OPEN_OK, 2, 2},
        {0, 2, QRL_OPEN_OK, 1, 2},
        {3, 0, QRL_OPEN_NO_REG_APER, 0, 0},
        {-1, 0, QRL_OPEN_NO_REG_APER, 0, 0},
        {0, 3, QRL_OPEN_NO_MEM_APER, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.reg << "/" << k.mem);
        detected();
        EXPECT_EQ(QRL_openapp(k.reg, k.mem), k.result);
        EXPECT_EQ(qrl_cfg.reg_aper_used, k.reg_used);
        EXPECT_EQ(qrl_cfg.mem_aper_used, k.mem_used);
        if (k.reg_used == 2) {
            EXPECT_EQ(qrl_cfg.reg_aper_base, qrl_cfg.reg_1_base);
            EXPECT_EQ(qrl_cfg.mem_aper_base, qrl_cfg.mem_1_base);
            EXPECT_EQ(QRL_regr32(CONFIG_MEMSIZE), 32u << 20);  // the second aperture reaches the same registers
        }
        if (k.result != QRL_OPEN_OK) expect_nothing_mapped();
    }
}

TEST_F(OpenApp, MissingAperturesAndForcedValues) {
    detected("board1.reg_bar = no\n");
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_NO_REG_APER);
    expect_nothing_mapped();

    detected();
    QRL_set_forced_membase(0);
    QRL_force_membase_on();
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_NO_MEM_APER);

    detected();
    QRL_set_forced_memsize(0);  // a size of 0 means 8 MB
    QRL_force_memsize_on();
    QRL_set_forced_agpapoff(0x00400000);
    QRL_force_agpapoff_on();
    QRL_set_forced_regapsize(0x8000);
    QRL_force_regapsize_on();
    QRL_set_forced_memapsize(0x02000000);
    QRL_force_memapsize_on();
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    EXPECT_EQ(qrl_cfg.mem_size, 8u << 20);
    EXPECT_EQ(qrl_cfg.agp_aper_offset, 0x00400000u);
    EXPECT_EQ(qrl_cfg.reg_1_base, qrl_cfg.reg_0_base + 0x8000);
    EXPECT_EQ(qrl_cfg.mem_1_base, qrl_cfg.mem_0_base + 0x02000000);
    EXPECT_EQ(reg(MC_FB_LOCATION), 0x007F0000u);

    detected();
    QRL_set_forced_regbase(0xB0000005);  // low four bits cleared
    QRL_force_regbase_on();
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    EXPECT_EQ(qrl_cfg.reg_0_base, 0xB0000000u);
}

// A forced memory size is the operator's: one whose chip-space regions would
// overlap is refused before anything is mapped, where the layout's assertion
// would end the program; a size whose regions fit opens and lays them out.
TEST_F(OpenApp, AForcedMemorySizeWhoseRegionsOverlapIsRefusedBeforeAnythingIsMapped) {
    const std::string integrated = "host = XA\nhost_revision = 0x10\nboard1.device = GA\nboard1.memory = 16M\n";
    struct Case {
        std::string machine;
        u32 size;
        i16 result;
    } cases[] = {
        {"", 1, QRL_OPEN_FORCED_MEM_SIZE},            // all three in the first 64 KB
        {"", 0x08000001, QRL_OPEN_FORCED_MEM_SIZE},   // the AGP region starts inside the frame buffer
        {"", 0x80000000, QRL_OPEN_FORCED_MEM_SIZE},   // the GART region wraps to 0
        {"", 0xFFFFFFFF, QRL_OPEN_FORCED_MEM_SIZE},
        {"", 0x08000000, QRL_OPEN_OK},
        {"", 0x55000000, QRL_OPEN_OK},                // the three end below 4 GB
        {integrated, 0x80000000, QRL_OPEN_FORCED_MEM_SIZE},  // after the BIOS's frame buffer at 256 MB
        {integrated, 0x08000000, QRL_OPEN_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.size << " " << c.machine);
        detected(c.machine);
        QRL_set_forced_memsize(c.size);
        QRL_force_memsize_on();
        EXPECT_EQ(QRL_openapp(0, 0), c.result);
        if (c.result == QRL_OPEN_OK) {
            EXPECT_EQ(QRL_chip_space_rgns_disjoint(), QRL_TRUE);
        } else {
            expect_nothing_mapped();
        }
    }
}

TEST_F(OpenApp, FailedMappingsLeaveNothingMapped) {
    detected("fault = dpmi_map_fail\n");
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_REG_MAP);
    expect_nothing_mapped();

    // Only the memory aperture fails: the register mapping is given back.
    detected("fault = dpmi_map_fail 0xC0000000 0xCFFFFFFF\n");
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_MEM_MAP);
    expect_nothing_mapped();
}

TEST_F(OpenApp, RomQueriesStopAtTheFirstFailure) {
    detected();
    static int calls;
    calls = 0;
    rom_services.query_info = [](i16, ROM_INFO_A*) -> i16 { return ++calls, 1; };
    rom_services.query_info_b = [](i16, ROM_INFO_B*) -> i16 { return ++calls, 0; };
    rom_services.query_info_c = [](i16, ROM_INFO_C*) -> i16 { return ++calls, 1; };
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_ROM_QUERY);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(qrl_cfg.rom_info_valid, 0);

    // With the stubs the queries succeed and the records stay zero.
    detected();
    QRL_set_rom_services(1);
    qrl_cfg.rom_info_a.cl = 0x33;
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    EXPECT_EQ(qrl_cfg.rom_info_valid, 1);
    EXPECT_EQ(qrl_cfg.rom_info_a.cl, 0);
}

// The scratch register reads 0 through the aperture.
u32 broken_read(u32 offset) { return offset == BIOS_0_SCRATCH ? 0 : mmreg_regr32(offset); }

TEST_F(OpenApp, RegisterTestThroughTheApertureAndItsSkip) {
    detected();
    reg_access.regr32 = broken_read;
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_REG_TEST);
    EXPECT_NE(qrl_cfg.reg_mapping, 0u);  // the apertures stay open

    detected();
    reg_access.regr32 = broken_read;
    QRL_force_regtest_skip_on();
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
}

TEST_F(OpenApp, IntegratedChipKeepsTheBiosFrameBufferAndReadsASizeCode) {
    detected("host = XA\nhost_revision = 0x10\nboard1.device = GA\nboard1.memory = 16M\n");
    ASSERT_EQ(qrl_cfg.caps[is_igp1], 1);
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    EXPECT_EQ(qrl_cfg.mem_size, 16u << 20);
    EXPECT_EQ(QRL_fb_rgn_start(), 0x10000000u);
    EXPECT_EQ(QRL_agp_rgn_start(), 0x11000000u);
    EXPECT_EQ(QRL_agp_rgn_end(), 0x11FFFFFFu);
    EXPECT_EQ(QRL_gart_rgn_start(), 0x12000000u);
    EXPECT_EQ(QRL_gart_rgn_end(), 0x12FFFFFFu);
}

TEST_F(OpenApp, HesperSeries1ReadsTheBoardStrap) {
    for (bool strap : {false, true}) {
        detected("board1.device = HB\n");
        if (strap) set_reg(ZV_LCDPAD_Y, 1u << 14);
        ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
        EXPECT_EQ(reg(ZV_LCDPAD_MASK) & (1u << 14), 1u << 14);
        EXPECT_EQ(qrl_cfg.caps[lcdpad_strap], strap ? 1 : 0);
    }
}

TEST_F(OpenApp, OpeningAgainReplacesTheMappings) {
    detected();
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    ASSERT_EQ(QRL_openapp(2, 2), QRL_OPEN_OK);
    QRL_unmap_apertures();
    expect_nothing_mapped();
    EXPECT_NE(qrl_cfg.reg_pointer, 0u);  // kept, not to be used
}

TEST_F(OpenApp, CloseRestoresTheSavedRegistersOnce) {
    start();
    set_reg(BUS_CNTL, 0x000000C5);
    set_reg(DMA_VIPH_CHUNK_0, 0x11223344);
    set_reg(DMA_VIPH_CHUNK_1_VAL, 0x55667788);
    ASSERT_EQ(detect(0), 1);
    ASSERT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    QRL_close();
    EXPECT_EQ(reg(BUS_CNTL), 0xC5u);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_0), 0x11223344u);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_1_VAL), 0x55667788u);
    EXPECT_EQ(qrl_cfg.saved_state_valid, 0);
    EXPECT_EQ(qrl_cfg.reg_mapping, 0u);
    set_reg(BUS_CNTL, 0x01);
    set_reg(DMA_VIPH_CHUNK_0, 0x99);
    QRL_close();
    EXPECT_EQ(reg(BUS_CNTL), 0x01u);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_0), 0x99u);
}

TEST_F(OpenApp, ConfigurationSwitchingAndCopy) {
    detected();
    QRL_CFG other{};
    other.mem_size = 0x1234;
    EXPECT_EQ(QRL_get_cfgptr(1), &qrl_cfg);
    QRL_set_cfgptr(&other);
    EXPECT_EQ(QRL_get_cfgptr(0), &other);
    EXPECT_EQ(QRL_get_cfgptr(1), &qrl_cfg);
    QRL_CFG copy{};
    QRL_copy_cfg(&copy);
    EXPECT_EQ(std::memcmp(&copy, &qrl_cfg, sizeof copy), 0);
    EXPECT_EQ(copy.chip_type, qrl_cfg.chip_type);
}

TEST_F(OpenApp, SecondRegisterWindow) {
    // No window base and the adapter on bus 0: none, for the rest of the run.
    detected();
    EXPECT_EQ(QRL_map_ext_regs(), 0);
    EXPECT_EQ(QRL_ext_regr32(0x10), 0xFFFFFFFFu);
    QRL_ext_regw32(0x10, 1);  // does nothing

    // A window base in the adapter's configuration space.
    detected();
    board().function(0).set32(0x20, 0xB0000000u);
    ASSERT_EQ(QRL_map_ext_regs(), 1);
    QRL_ext_regw32(0x13, 0xABCD0123);  // offset AND NOT 3
    EXPECT_EQ(reg(BIOS_0_SCRATCH), 0xABCD0123u);
    EXPECT_EQ(QRL_ext_regr32(BIOS_0_SCRATCH), 0xABCD0123u);

    // Its mapping fails: no window, never the physical address as a pointer.
    detected("fault = dpmi_map_fail 0xB0000000 0xB0000000\n");
    board().function(0).set32(0x20, 0xB0000000u);
    EXPECT_EQ(QRL_map_ext_regs(), 0);
    EXPECT_EQ(QRL_ext_regr32(BIOS_0_SCRATCH), 0xFFFFFFFFu);
    QRL_ext_regw32(BIOS_0_SCRATCH, 5);
    EXPECT_EQ(reg(BIOS_0_SCRATCH), 0u);
}

TEST_F(OpenApp, AdapterOnBus1WithoutAWindowBaseExaminesNoBridge) {
    detected("board1.bus = 1\n");
    ASSERT_EQ(qrl_cfg.bn, 1);
    // The function on bus 0 with the adapter's device/function number would
    // qualify as the maker's bridge to bus 1 with a window, were bus 0 looked at.
    sim::PciFunction* decoy = sim::current().pci().find(0, qrl_cfg.dn);
    ASSERT_NE(decoy, nullptr);
    decoy->set16(0x00, zel_product::VENDOR_ID);
    decoy->set16(0x0A, 0x0604);
    decoy->set8(0x19, 1);
    decoy->set32(0x14, 0xB0000000u);

    sim::Machine& m = sim::current();
    m.access_log.clear();
    m.log_accesses = true;
    EXPECT_EQ(QRL_map_ext_regs(), 0);
    m.log_accesses = false;
    // One configuration access: the adapter's own window base.
    std::vector<u32> config;
    for (const sim::AccessRecord& a : m.access_log)
        if (a.kind == sim::AccessRecord::Config) config.push_back(a.addr);
    EXPECT_EQ(config, (std::vector<u32>{1u << 16 | static_cast<u32>(qrl_cfg.dn) << 8 | 0x20}));
    EXPECT_EQ(QRL_ext_regr32(BIOS_0_SCRATCH), 0xFFFFFFFFu);
}

TEST_F(OpenApp, SecondWindowThroughTheMakersBridge) {
    detected();
    // The adapter as if it sat on bus 2 behind a bridge on bus 1 with the
    // adapter's device/function number.
    qrl_cfg.bn = 2;
    sim::current().pci().add(2, qrl_cfg.dn);  // its configuration space: no window base
    sim::PciFunction& br = sim::current().pci().add(1, qrl_cfg.dn);
    br.set16(0x00, zel_product::VENDOR_ID);
    br.set16(0x0A, 0x0604);
    br.set8(0x19, 2);
    br.set32(0x14, 0xB0000000u);
    set_reg(BIOS_1_SCRATCH, 0x0C000);
    ASSERT_EQ(QRL_map_ext_regs(), 1);
    EXPECT_EQ(QRL_ext_regr32(BIOS_1_SCRATCH), 0x0C000u);

    // A bridge to another bus does not qualify.
    detected();
    qrl_cfg.bn = 2;
    sim::current().pci().add(2, qrl_cfg.dn);
    sim::PciFunction& other = sim::current().pci().add(1, qrl_cfg.dn);
    other.set16(0x00, zel_product::VENDOR_ID);
    other.set16(0x0A, 0x0604);
    other.set8(0x19, 3);
    other.set32(0x14, 0xB0000000u);
    EXPECT_EQ(QRL_map_ext_regs(), 0);
}
}  // namespace
