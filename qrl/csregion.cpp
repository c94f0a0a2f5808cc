// Chip-space regions.
#include "qrl/csregion.h"

#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/regaccess.h"

using namespace qrl_reg;

namespace {
// The GART starts on a 4 KB boundary; a start inside a page moves down to the page's first byte.
u32 gart_low(u32 start) { return start & ~0xFFFu; }

// A region's first and last byte: from an MC location word (its top and
// bottom 64 KB in the high and low halves), or from the GART's two
// addresses.
struct Bounds {
    // Both ends are inclusive, as QRL_rgns_overlap expects.
    u32 start, end;
};
// 0x13FF1000 gives 0x10000000 to 0x13FFFFFF.
Bounds of_location(u32 word) { return {word << 16, word | 0xFFFFu}; }
// The high address is the first byte after the region, hence the - 1.
Bounds of_gart(u32 low, u32 high) { return {low, high - 1}; }

int disjoint(Bounds f, Bounds a, Bounds g) {
    if (QRL_rgns_overlap(f.start, f.end, a.start, a.end) || QRL_rgns_overlap(f.start, f.end, g.start, g.end) ||
        QRL_rgns_overlap(a.start, a.end, g.start, g.end))
        return QRL_FALSE;
    return QRL_TRUE;
}
}  // namespace

// The start moves down to a 4 MB boundary and the size is counted from there. Start 0x10000000
// with size 0x04000000 ends at 0x13FFFFFF and packs to 0x13FF1000.
u32 QRL_rgn_location(u32 start, u32 size) {
    const u32 s = start & ~0x3FFFFFu;
    return ((s + size - 1) >> 16) << 16 | (s >> 16);
}

void QRL_set_fb_rgn(u32 start, u32 size) { QRL_regw32(MC_FB_LOCATION, QRL_rgn_location(start, size)); }
void QRL_set_agp_rgn(u32 start, u32 size) { QRL_regw32(MC_AGP_LOCATION, QRL_rgn_location(start, size)); }
void QRL_set_gart_rgn(u32 start, u32 size) {
    const u32 l = gart_low(start);
    QRL_regw32(AIC_LO_ADDR, l);
    QRL_regw32(AIC_HI_ADDR, l + size);
}

u32 QRL_fb_rgn_start() { return of_location(QRL_regr32(MC_FB_LOCATION)).start; }
u32 QRL_fb_rgn_end() { return of_location(QRL_regr32(MC_FB_LOCATION)).end; }
u32 QRL_agp_rgn_start() { return of_location(QRL_regr32(MC_AGP_LOCATION)).start; }
u32 QRL_agp_rgn_end() { return of_location(QRL_regr32(MC_AGP_LOCATION)).end; }
u32 QRL_gart_rgn_start() { return QRL_regr32(AIC_LO_ADDR); }
u32 QRL_gart_rgn_end() { return QRL_regr32(AIC_HI_ADDR) - 1; }

// Regions that merely touch do not overlap: one ending at 0xFFFF and one starting at 0x10000 give
// 0.
int QRL_rgns_overlap(u32 a_start, u32 a_end, u32 b_start, u32 b_end) {
    return a_end >= b_start && b_end >= a_start ? 1 : 0;
}

int QRL_chip_space_rgns_disjoint() {
    return disjoint(of_location(QRL_regr32(MC_FB_LOCATION)), of_location(QRL_regr32(MC_AGP_LOCATION)),
                    of_gart(QRL_regr32(AIC_LO_ADDR), QRL_regr32(AIC_HI_ADDR)));
}

// Tests a planned layout without writing registers. It rounds the AGP and GART starts just as the
// setters do, so the answer holds for what they would write; the frame buffer comes as a ready
// location word.
int QRL_chip_space_layout_disjoint(u32 fb_location, u32 agp_start, u32 agp_size, u32 gart_start, u32 gart_size) {
    const u32 low = gart_low(gart_start);
    return disjoint(of_location(fb_location), of_location(QRL_rgn_location(agp_start, agp_size)),
                    of_gart(low, low + gart_size));
}

u32 QRL_fb_logical_base() { return QRL_cfgptr->mem_mapping; }

// Keeps the offset and swaps the base: with the region at 0x10000000 and the mapping at
// 0xE0000000, 0x10001000 becomes 0xE0001000. Only the lower bound is asserted, not the region's
// end.
u32 QRL_graph_to_logical(u32 chip_address) {
    const u32 chip_space_base = QRL_fb_rgn_start();
    QRL_assert(chip_address >= chip_space_base, "fb_graphaddr >= chip_space_base", "csregion", 377);
    return QRL_fb_logical_base() + chip_address - chip_space_base;
}

// The inverse of QRL_graph_to_logical, likewise asserting just the lower bound.
u32 QRL_logical_to_graph(u32 linear_address) {
    const u32 logical_base = QRL_fb_logical_base();
    QRL_assert(linear_address >= logical_base, "fb_logicaladdress >= logical_base", "csregion", 409);
    return QRL_fb_rgn_start() + linear_address - logical_base;
}
