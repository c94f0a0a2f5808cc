// The AGP host bridge at 0:0.0 and its aperture.  The generic AGP 3.x
// bridge keeps its aperture size and GART in its capability; the Intel i850
// keeps them in chipset registers.  The GART is a table of dwords in system
// RAM, one per 4 KB aperture page: the page address with bit 0 valid.
#include "platform/sim/pc/agp_bridge.h"

#include <cstring>

#include "platform/sim/regmap.h"
#include "inc/zel_product.h"

namespace sim {
namespace {
using namespace agp_host;
constexpr u32 PAGE = 0x1000;

// The bridges' size codes, smallest first: 4 MB << i.
constexpr u16 SIZE_CODES[] = {63, 62, 60, 56, 48, 32, 0, 256, 768, 1792};

u16 size_code(u32 bytes) {
    for (int i = 0; i < 10; ++i)
        if (0x400000u << i == bytes) return SIZE_CODES[i];
    return 48;
}
u32 size_bytes(u16 code) {
    for (int i = 0; i < 10; ++i)
        if (SIZE_CODES[i] == code) return 0x400000u << i;
    return 0x400000u;
}
}  // namespace

u32 agp_status_word(bool mode3, u8 rate, bool sba, bool fw) {
    u32 rates = 0;
    if (mode3)
        rates = rate >= 8 ? 0x3 : 0x1;  // 4x, 8x in the AGP 3.0 encoding
    else
        rates = rate >= 4 ? 0x7 : rate >= 2 ? 0x3 : 0x1;
    return 0x1F000000u | (sba ? STATUS_SBA : 0) | (fw ? STATUS_FW : 0) | (mode3 ? STATUS_MODE3 : 0) | rates;
}

u32 AgpAperture::base() const { return host_.read32(pci_cfg::BAR0) & ~0xFu; }

u32 AgpAperture::size() const {
    if (chipset_ == AgpChipset::Generic) return size_bytes(static_cast<u16>(host_.read16(APSIZE) ^ 0xF00));
    return size_bytes(host_.read8(I_APSIZE) & 0x3F);
}

bool AgpAperture::enabled() const {
    if (chipset_ == AgpChipset::Generic) return (host_.read16(CTRL) & 0x180) == 0x180;
    return (host_.read8(I_NBXCFG) & 0x02) && (host_.read8(I_AGPCTRL) & 0x80);
}

u32 AgpAperture::table() const {
    return (chipset_ == AgpChipset::Generic ? host_.read32(GARTLO) : host_.read32(I_ATTBASE)) & ~(PAGE - 1);
}

std::optional<u32> AgpAperture::translate(u32 off) const {
    if (!enabled() || off >= size()) return std::nullopt;
    const u32 at = table() + (off / PAGE) * 4;
    if (u64(at) + 4 > Machine::RAM_TOP) return std::nullopt;
    u32 entry;
    std::memcpy(&entry, m_.lin_base() + at, 4);
    if (!(entry & 1)) return std::nullopt;
    const u32 ram = (entry & ~(PAGE - 1)) + (off & (PAGE - 1));
    if (ram >= Machine::RAM_TOP) return std::nullopt;
    return ram;
}

// An aperture page without a valid GART entry reads all ones and drops
// writes, as the bus would.
u32 AgpAperture::mmio_read(u32 off, int width) {
    const std::optional<u32> ram = translate(off);
    if (!ram) return lane_mask(width);
    u32 v = 0;
    std::memcpy(&v, m_.lin_base() + *ram, static_cast<size_t>(width));
    return v;
}

void AgpAperture::mmio_write(u32 off, int width, u32 v) {
    if (const std::optional<u32> ram = translate(off)) std::memcpy(m_.lin_base() + *ram, &v, static_cast<size_t>(width));
}

void install_agp_bridge(const MachineDesc& d, PciFunction& host) {
    const bool generic = d.agp_chipset == AgpChipset::Generic;
    if (d.host_vendor == 0) {
        host.set16(pci_cfg::VENDOR_ID, generic ? zel_product::OTHER_VENDOR_ID : 0x8086);
        host.set16(pci_cfg::DEVICE_ID, generic ? zel_product::OTHER_AGP3_HOST : 0x2530);
    }
    host.bar(pci_cfg::BAR0, APERTURE_BASE, MAX_APERTURE, false, true);
    host.writable(pci_cfg::BAR0, 4, 0);  // the aperture stays where the BIOS put it
    host.add_capability(CAP, pci_cfg::CAP_ID_AGP);
    host.set8(VERSION, generic ? 0x35 : 0x20);
    host.set32(STATUS, agp_status_word(generic, d.agp_bridge_rate, d.agp_bridge_sba, d.agp_bridge_fw));
    host.writable(COMMAND, 4, COMMAND_WRITABLE);
    const u16 code = size_code(d.agp_aperture);
    if (generic) {
        host.set16(APSIZE, static_cast<u16>(code ^ 0xF00));
        host.writable(APSIZE, 2, 0xF3F);
        host.writable(CTRL, 2, 0x180);
        host.writable(GARTLO, 4, ~(PAGE - 1));
    } else {
        host.set8(I_APSIZE, static_cast<u8>(code & 0x3F));
        host.writable(I_APSIZE, 1, 0x3F);
        host.writable(I_NBXCFG, 1, 0x02);
        host.writable(I_AGPCTRL, 1, 0x80);
        host.writable(I_ATTBASE, 4, ~(PAGE - 1));
    }
}

}  // namespace sim
