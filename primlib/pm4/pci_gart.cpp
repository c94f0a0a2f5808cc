// The packet library's PCI GART window (pci_gart.h).
#include "primlib/pm4/pci_gart.h"

#include "primlib/primlib.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

constexpr u32 PAGE = 4096;
constexpr u32 PAGE_TABLE = 0x20000000;
constexpr u32 WINDOW_TARGET = 0x20400000;
constexpr u32 WINDOW_SIZE = 0x2000000;  // 32 MB
constexpr u32 GART_ENABLE = 1;          // AIC_CTRL bit 0
// The library's fixed PCI ranges: the first one, the other two not in use.
constexpr u32 PCI_RANGE0_BOTTOM = 0x20000000, PCI_RANGE0_TOP = 0x2FFFFFFF, PCI_RANGE_UNUSED = 0xFFFFFFFF;
// MC_AGP_LOCATION and MC_FB_LOCATION: the first and last 64 KB unit of a
// region in the low and high halves; the AGP control's enable in bit 8.
constexpr u32 UNIT_SHIFT = 16, UNIT_LAST_BYTE = 0xFFFF, AGP_ENABLE_SHIFT = 8;

struct GartWindow {
    bool set_up = false;
    u32 page_table = 0, target = 0, start = 0, end = 0;
    u32 aic_ctrl = 0;  // the shadow of AIC_CTRL
    // Copies of the memory controller's map for the report; nothing in the
    // program fills them, so the report shows them at 0.
    u32 agp_location = 0, fb_location = 0, agp_cntl = 0;
};
GartWindow window;

void write(u32 reg, u32 value) {
    FIFO_waitforfifo(1);
    QRL_regw32(reg, value);
}

u32 region_bottom(u32 location) { return (location & 0xFFFF) << UNIT_SHIFT; }
u32 region_top(u32 location) { return (location >> 16) << UNIT_SHIFT | UNIT_LAST_BYTE; }
}  // namespace

bool setup_pci_gart_aperture() { return pci_gart_aperture_for_size(WINDOW_SIZE); }

bool pci_gart_aperture_for_size(u32 size) {
    const u32 bytes = (size + PAGE - 1) / PAGE * PAGE;
    return pci_gart_program_aperture(PAGE_TABLE, WINDOW_TARGET, WINDOW_TARGET + bytes, WINDOW_TARGET + 2 * bytes);
}

// The end first, then the start: the window never covers more than the
// new one while it is being placed.
bool pci_gart_program_aperture(u32 page_table, u32 target, u32 start, u32 end) {
    if (window.set_up) return false;
    window.set_up = true;
    window.page_table = page_table;
    window.target = target;
    window.start = start;
    window.end = end;
    window.aic_ctrl |= GART_ENABLE;
    write(AIC_CTRL, window.aic_ctrl);
    write(AIC_HI_ADDR, end);
    write(AIC_LO_ADDR, start);
    write(AIC_PT_BASE, page_table);
    report_memory_ranges();
    return true;
}

u32 pci_gart_window_start() { return window.start; }
u32 pci_gart_window_end() { return window.end; }

u32 pci_gart_translate(u32 address) {
    if (address < window.start || address >= window.end) return address;
    return window.target + ((address >> 12) - (window.start >> 12)) * PAGE + (address & (PAGE - 1));
}

void teardown_pci_gart_aperture() {
    window.end = window.start;
    write(AIC_HI_ADDR, window.end);
    window.aic_ctrl &= ~GART_ENABLE;
    write(AIC_CTRL, window.aic_ctrl);
    window.set_up = false;
}

void report_memory_ranges() {
    Primlib::print("PCI ranges: bot0=%u, top0=%u ; bot1=%u, top1=%u ; bot2=%u, top2=%u\n", PCI_RANGE0_BOTTOM,
                   PCI_RANGE0_TOP, PCI_RANGE_UNUSED, PCI_RANGE_UNUSED, PCI_RANGE_UNUSED, PCI_RANGE_UNUSED);
    Primlib::print("PCI Gart Ranges: bot=%u, top=%u\n", window.start, window.end);
    Primlib::print("AGP ranges: bot=%u, top=%u enable=%d\n", region_bottom(window.agp_location),
                   region_top(window.agp_location), static_cast<int>(window.agp_cntl >> AGP_ENABLE_SHIFT & 1));
    Primlib::print("FB  ranges: bot=%u, top=%u\n", region_bottom(window.fb_location), region_top(window.fb_location));
}

void pci_gart_reset_state() { window = GartWindow{}; }
