// Chip-space regions.
#include "qrl/csregion.h"

#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/regaccess.h"

using namespace qrl_reg;

namespace {
u32 location(u32 start, u32 size) {
    const u32 s = start & ~0x3FFFFFu;
    return ((s + size - 1) >> 16) << 16 | (s >> 16);
}
}  // namespace

void QRL_set_fb_rgn(u32 start, u32 size) { QRL_regw32(MC_FB_LOCATION, location(start, size)); }
void QRL_set_agp_rgn(u32 start, u32 size) { QRL_regw32(MC_AGP_LOCATION, location(start, size)); }
void QRL_set_gart_rgn(u32 start, u32 size) {
    const u32 l = start & ~0xFFFu;
    QRL_regw32(AIC_LO_ADDR, l);
    QRL_regw32(AIC_HI_ADDR, l + size);
}

u32 QRL_fb_rgn_start() { return QRL_regr32(MC_FB_LOCATION) << 16; }
u32 QRL_fb_rgn_end() { return QRL_regr32(MC_FB_LOCATION) | 0xFFFFu; }
u32 QRL_agp_rgn_start() { return QRL_regr32(MC_AGP_LOCATION) << 16; }
u32 QRL_agp_rgn_end() { return QRL_regr32(MC_AGP_LOCATION) | 0xFFFFu; }
u32 QRL_gart_rgn_start() { return QRL_regr32(AIC_LO_ADDR); }
u32 QRL_gart_rgn_end() { return QRL_regr32(AIC_HI_ADDR) - 1; }

int QRL_rgns_overlap(u32 a_start, u32 a_end, u32 b_start, u32 b_end) {
    return a_end >= b_start && b_end >= a_start ? 1 : 0;
}

int QRL_chip_space_rgns_disjoint() {
    const u32 fs = QRL_fb_rgn_start(), fe = QRL_fb_rgn_end();
    const u32 as = QRL_agp_rgn_start(), ae = QRL_agp_rgn_end();
    const u32 gs = QRL_gart_rgn_start(), ge = QRL_gart_rgn_end();
    if (QRL_rgns_overlap(fs, fe, as, ae) || QRL_rgns_overlap(fs, fe, gs, ge) || QRL_rgns_overlap(as, ae, gs, ge))
        return QRL_FALSE;
    return QRL_TRUE;
}

u32 QRL_fb_logical_base() { return QRL_cfgptr->mem_mapping; }

u32 QRL_graph_to_logical(u32 chip_address) {
    const u32 chip_space_base = QRL_fb_rgn_start();
    QRL_assert(chip_address >= chip_space_base, "fb_graphaddr >= chip_space_base", "csregion", 377);
    return QRL_fb_logical_base() + chip_address - chip_space_base;
}

u32 QRL_logical_to_graph(u32 linear_address) {
    const u32 logical_base = QRL_fb_logical_base();
    QRL_assert(linear_address >= logical_base, "fb_logicaladdress >= logical_base", "csregion", 409);
    return QRL_fb_rgn_start() + linear_address - logical_base;
}
