// Aperture opening, configuration switching, the second register window and
// the library close.
#include "qrl/openapp.h"

#include <cstring>

#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "qrl/pcilib.h"
#include "qrl/regaccess.h"
#include "qrl/rom.h"
#include "inc/zel_product.h"

using namespace qrl_reg;

namespace {
constexpr u32 MB = 0x100000;
constexpr u32 EXT_WINDOW_SIZE = 0x10000;

// Second register window: 0 not tried, 1 mapped, 2 none.
i16 ext_state = 0;
u32 ext_window = 0;
}  // namespace

// The window belonged to the machine the program ran on; nothing is unmapped.
void openapp_reset_state() {
    ext_state = 0;
    ext_window = 0;
}

namespace {

bool integrated() { return QRL_cap(is_igp1) || QRL_cap(is_igp2) || QRL_cap(is_igp3); }

// 0 or 1 selects aperture 1, 2 aperture 2; anything else none.
int aperture_choice(i16 request) {
    if (request == 0 || request == 1) return 1;
    if (request == 2) return 2;
    return 0;
}
// Whether step 10's regions for a memory of m bytes are disjoint: on
// discrete chips the frame buffer at 0, on integrated chips where the video
// BIOS put it; the AGP and GART regions after it.
bool chip_space_fits(u32 m) {
    const u32 fb = integrated() ? ioind_regr32(MC_FB_LOCATION) : QRL_rgn_location(0, m);
    const u32 f = fb << 16;
    return QRL_chip_space_layout_disjoint(fb, f + m, m, f + 2 * m, m) == QRL_TRUE;
}

// Maps one aperture in place of its old mapping; false when DPMI refuses.
bool map_aperture(u32& mapping, i16& used, u32 base, u32 size, int choice) {
    if (mapping) {
        dpmi_unmap_physical(mapping);
        mapping = 0;
        used = 0;
    }
    mapping = dpmi_map_physical(base, size);
    if (!mapping) return false;
    used = static_cast<i16>(choice);
    return true;
}
}  // namespace

i16 QRL_openapp(i16 reg_aperture, i16 mem_aperture) {
    QRL_CFG& c = *QRL_cfgptr;
    // 1. The three ROM information records.
    c.rom_info_valid = 0;
    std::memset(&c.rom_info_a, 0, sizeof c.rom_info_a);
    std::memset(&c.rom_info_b, 0, sizeof c.rom_info_b);
    std::memset(&c.rom_info_c, 0, sizeof c.rom_info_c);
    if (rom_services.query_info(c.rom_instance, &c.rom_info_a) != 1 ||
        rom_services.query_info_b(c.rom_instance, &c.rom_info_b) != 1 ||
        rom_services.query_info_c(c.rom_instance, &c.rom_info_c) != 1)
        return QRL_OPEN_ROM_QUERY;
    c.rom_info_valid = 1;

    // 2. Video memory size; integrated chips hold a size code.
    if (c.force_memsize) {
        c.mem_size = c.forced_memsize;
    } else {
        c.mem_size = ioind_regr32(CONFIG_MEMSIZE);
        if (integrated()) c.mem_size = (((c.mem_size & 0x1F000000u) >> 24) + 1) * 4 * MB;
    }
    c.clear_word = 0;
    if (c.mem_size == 0) c.mem_size = 8 * MB;
    // The operator's size is checked before anything is mapped; a size the
    // adapter reports meets the assertion of step 10.
    if (c.force_memsize && !chip_space_fits(c.mem_size)) return QRL_OPEN_FORCED_MEM_SIZE;

    // 3-5. Apertures and the AGP aperture offset.
    const u8 fn0 = static_cast<u8>(c.dn & ~7u);
    u32 bar = 0;
    if (c.force_regbase) {
        bar = c.forced_regbase;
    } else {
        pci_read_dword(c.bn, fn0, qrl_pcicfg::BASE_ADDRESS_2, &bar);
    }
    c.reg_0_base = bar & ~0xFu;
    c.reg_aper_size = c.force_regapsize ? c.forced_regapsize : ioind_regr32(CONFIG_REG_APER_SIZE);
    c.reg_1_base = c.reg_0_base + c.reg_aper_size;
    bar = 0;
    if (c.force_membase) {
        bar = c.forced_membase;
    } else {
        pci_read_dword(c.bn, c.dn, qrl_pcicfg::BASE_ADDRESS_0, &bar);
    }
    c.mem_0_base = bar & ~0xFu;
    c.mem_aper_size = c.force_memapsize ? c.forced_memapsize : ioind_regr32(CONFIG_APER_SIZE);
    c.mem_1_base = c.mem_0_base + c.mem_aper_size;
    c.agp_aper_offset = c.force_agpapoff ? c.forced_agpapoff : c.mem_size;

    // 6-7.
    if (c.reg_0_base == 0 || c.reg_1_base == 0 || c.reg_0_base == c.reg_1_base) return QRL_OPEN_NO_REG_APER;
    if (c.mem_0_base == 0 || c.mem_1_base == 0 || c.mem_0_base == c.mem_1_base) return QRL_OPEN_NO_MEM_APER;
    c.reg_aper_request = reg_aperture;
    const int reg_choice = aperture_choice(reg_aperture);
    if (!reg_choice) return QRL_OPEN_NO_REG_APER;
    c.reg_aper_base = reg_choice == 1 ? c.reg_0_base : c.reg_1_base;
    c.mem_aper_request = mem_aperture;
    const int mem_choice = aperture_choice(mem_aperture);
    if (!mem_choice) return QRL_OPEN_NO_MEM_APER;
    c.mem_aper_base = mem_choice == 1 ? c.mem_0_base : c.mem_1_base;

    // 8-9. Map them.
    if (!map_aperture(c.reg_mapping, c.reg_aper_used, c.reg_aper_base, c.reg_aper_size, reg_choice)) {
        QRL_unmap_apertures();
        return QRL_OPEN_REG_MAP;
    }
    c.reg_pointer = c.reg_mapping;
    if (!map_aperture(c.mem_mapping, c.mem_aper_used, c.mem_aper_base, c.mem_aper_size, mem_choice)) {
        QRL_unmap_apertures();
        return QRL_OPEN_MEM_MAP;
    }
    c.fb_pointer = c.mem_mapping;

    // 10. Chip-space regions.
    const u32 m = c.mem_size;
    if (!integrated()) {
        QRL_set_fb_rgn(0, m);
        QRL_set_agp_rgn(m, m);
        QRL_set_gart_rgn(2 * m, m);
    } else {
        const u32 f = QRL_fb_rgn_start();
        QRL_set_agp_rgn(f + m, m);
        QRL_set_gart_rgn(f + 2 * m, m);
    }
    QRL_assert(QRL_chip_space_rgns_disjoint() == QRL_TRUE, "QRL_chip_space_rgns_disjoint() == QRL_TRUE", "openapp",
               351);

    // 11. Register test through the aperture.
    const bool passed = c.force_regtest_skip || qrl_scratch_test_mm();

    // 12. Board strap of Hesper series 1.
    if (QRL_cap(is_hesper_s1)) {
        QRL_regw32(ZV_LCDPAD_MASK, QRL_regr32(ZV_LCDPAD_MASK) | (1u << 14));
        if (QRL_regr32(ZV_LCDPAD_Y) & (1u << 14)) c.caps[lcdpad_strap] = 1;
    }
    return passed ? QRL_OPEN_OK : QRL_OPEN_REG_TEST;
}

void QRL_unmap_apertures() {
    QRL_CFG& c = *QRL_cfgptr;
    if (c.reg_mapping) dpmi_unmap_physical(c.reg_mapping);
    if (c.mem_mapping) dpmi_unmap_physical(c.mem_mapping);
    c.reg_mapping = 0;
    c.mem_mapping = 0;
    c.reg_aper_used = 0;
    c.mem_aper_used = 0;
}

void QRL_close() {
    QRL_unmap_apertures();
    QRL_CFG& c = *QRL_cfgptr;
    if (c.saved_state_valid != 1) return;
    c.saved_state_valid = 0;
    QRL_iow8(BUS_CNTL, c.saved_bus_cntl);
    ioind_regw32(DMA_VIPH_CHUNK_0, c.saved_dma_viph_chunk_0);
    ioind_regw32(DMA_VIPH_CHUNK_1_VAL, c.saved_dma_viph_chunk_1_val);
}

void QRL_copy_cfg(QRL_CFG* destination) { std::memcpy(destination, &qrl_cfg, sizeof qrl_cfg); }

QRL_CFG* QRL_get_cfgptr(u16 which) { return which == 1 ? &qrl_cfg : QRL_cfgptr; }

void QRL_set_cfgptr(QRL_CFG* record) { QRL_cfgptr = record; }

// ---------------------------------------------------------------------------
// The second register window.  A window whose mapping fails counts as none.
namespace {
bool map_ext_window(u32 physical) {
    const u32 linear = dpmi_map_physical(physical, EXT_WINDOW_SIZE);
    if (!linear) return false;
    ext_window = linear;
    ext_state = 1;
    return true;
}
}  // namespace

i16 QRL_map_ext_regs() {
    if (ext_state == 1) return 1;
    if (ext_state == 2) return 0;
    const QRL_CFG& c = *QRL_cfgptr;
    u32 base = 0;
    if (pci_read_dword(c.bn, c.dn, qrl_pcicfg::BASE_ADDRESS_4, &base) != PCI_SUCCESSFUL) base = 0;
    if (base != 0) {
        if (map_ext_window(base)) return 1;
    } else {
        // The maker's PCI-to-PCI bridge in front of the adapter.
        for (u32 bus = 1; bus < c.bn; ++bus) {
            const u8 b = static_cast<u8>(bus);
            u16 vendor = 0, cls = 0;
            u8 secondary = 0;
            u32 window = 0;
            if (pci_read_word(b, c.dn, qrl_pcicfg::VENDOR, &vendor) != PCI_SUCCESSFUL || vendor != zel_product::VENDOR_ID) continue;
            pci_read_word(b, c.dn, qrl_pcicfg::SUBCLASS, &cls);
            pci_read_byte(b, c.dn, qrl_pcicfg::SECONDARY_BUS, &secondary);
            pci_read_dword(b, c.dn, qrl_pcicfg::BASE_ADDRESS_1, &window);
            if (cls != 0x0604 || secondary != c.bn || window == 0) continue;
            if (map_ext_window(window)) return 1;
            break;
        }
    }
    ext_state = 2;
    ext_window = 0;
    return 0;
}

u32 QRL_ext_regr32(u32 offset) {
    if (!QRL_map_ext_regs()) return 0xFFFFFFFFu;
    return plat_mmio_read32(ext_window + (offset & ~3u));
}

void QRL_ext_regw32(u32 offset, u32 value) {
    if (!QRL_map_ext_regs()) return;
    plat_mmio_write32(ext_window + (offset & ~3u), value);
}

void QRL_reset_ext_regs() {
    if (ext_state == 1 && ext_window) dpmi_unmap_physical(ext_window);
    ext_state = 0;
    ext_window = 0;
}
