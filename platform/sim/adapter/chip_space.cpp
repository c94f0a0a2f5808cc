// The one chip-space translation of the simulated engines (chip_space.h).
#include "platform/sim/adapter/chip_space.h"

#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/agp_bridge.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"

namespace sim {

namespace {
// Turns an engine's address into a host pointer, with null for a range that does not map. The
// constructor copies the region bounds out of the registers, so later register writes do not reach
// an existing object. at() picks one region for the whole range, and that region's answer is
// final: a null from it is not retried elsewhere.
constexpr u32 PAGE = 4096;
// MC_FB_LOCATION and MC_AGP_LOCATION: the first and last 64 KB units of a
// region in the low and high halves.
constexpr Field REGION_FIRST{0, 16}, REGION_LAST{16, 16};
constexpr u32 UNIT_SHIFT = 16, UNIT_LAST_BYTE = 0xFFFF;
constexpr u32 PCI_GART_ON = 1;  // AIC_CTRL
}  // namespace

ChipSpace::ChipSpace(Machine& m, Adapter& board, const RegisterFile& regs) : m_(m), board_(board) {
    using namespace mmio_reg;
    const u32 agp = regs.peek(MC_AGP_LOCATION), fb = regs.peek(MC_FB_LOCATION);
    agp_start_ = u64(REGION_FIRST.get(agp)) << UNIT_SHIFT;
    // Filling the low 16 bits makes the end inclusive: a register value of 0x1FFF1000 gives
    // 0x10000000 to 0x1FFFFFFF.
    agp_end_ = u64(REGION_LAST.get(agp)) << UNIT_SHIFT | UNIT_LAST_BYTE;
    agp_base_ = regs.peek(engine2d_reg::AGP_BASE);
    gart_on_ = (regs.peek(AIC_CTRL) & PCI_GART_ON) != 0;
    gart_lo_ = regs.peek(AIC_LO_ADDR), gart_hi_ = regs.peek(AIC_HI_ADDR), gart_table_ = regs.peek(AIC_PT_BASE);
    fb_start_ = u64(REGION_FIRST.get(fb)) << UNIT_SHIFT;
    fb_end_ = u64(REGION_LAST.get(fb)) << UNIT_SHIFT | UNIT_LAST_BYTE;
}

// Needs a bridge aperture; at() checks for one before calling.
u8* ChipSpace::agp(u64 address, u32 bytes) const {
    AgpAperture* aperture = m_.agp_aperture();
    const u64 bus = agp_base_ + (address - agp_start_);
    // Without this test the unsigned subtraction below would wrap.
    if (bus < aperture->base()) return nullptr;
    const std::optional<u32> ram = aperture->translate(static_cast<u32>(bus - aperture->base()));
    return ram && u64(*ram) + bytes <= Machine::RAM_TOP ? m_.lin_base() + *ram : nullptr;
}

u8* ChipSpace::pci_gart(u64 address, u32 bytes) const {
    // Table entries are 4 bytes, one per page: an address 0x2034 past a page-aligned gart_lo_
    // reads the entry at gart_table_ + 8 and keeps offset 0x34.
    const u64 entry_at = gart_table_ + 4 * ((address - gart_lo_) / PAGE);
    if (entry_at + 4 > Machine::RAM_TOP) return nullptr;
    u32 entry = 0;
    std::memcpy(&entry, m_.lin_base() + entry_at, 4);
    const u64 ram = (entry & ~(PAGE - 1)) + (address & (PAGE - 1));
    return entry != 0 && ram + bytes <= Machine::RAM_TOP ? m_.lin_base() + ram : nullptr;
}

u8* ChipSpace::at(u64 address, u32 bytes) const {
    const u64 last = address + bytes - 1;
    if (m_.agp_aperture() != nullptr && address >= agp_start_ && last <= agp_end_) return agp(address, bytes);
    // gart_hi_ is exclusive, hence < here but <= for the AGP end.
    if (gart_on_ && address >= gart_lo_ && last < gart_hi_) return pci_gart(address, bytes);
    return video(address, bytes);
}

u8* ChipSpace::video(u64 address, u64 bytes) const {
    if (address < fb_start_ || address + bytes - 1 > fb_end_) return nullptr;
    const u64 offset = address - fb_start_;
    // The region can be larger than the memory fitted, so the offset is checked too.
    return offset + bytes <= board_.vram_size() ? board_.vram() + offset : nullptr;
}

}  // namespace sim
