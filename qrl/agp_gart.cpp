// The chipset half of AGP: the aperture's base and size in the bridge (or
// in the adapter's AGP region), the aperture mapping, the bridge's GART over
// the AGP memory and its undoing, each by the register layout of the
// detected chipset; and the adapter's own PCI GART.
#include <cstdio>
#include <cstring>

#include "qrl/agp.h"
#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "qrl/fifo.h"
#include "qrl/nd4g.h"
#include "qrl/pcilib.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_agp;

namespace {
// Unit of the code below: one GART entry covers one page of this size, and it is also the size of
// the register window mapped for the chipsets with memory-mapped GART registers.
constexpr u32 PAGE = 4096;
constexpr u32 MB = 0x100000;

// Aperture size codes, smallest first: 4 MB << i.
constexpr i16 SIZE_CODES[] = {63, 62, 60, 56, 48, 32, 0, 256, 768, 1792};
// Runs parallel to SIZE_CODES, so both arrays and SIZE_COUNT have to change together.
constexpr const char* SIZE_TEXTS[] = {"4MB", "8MB", "16MB", "32MB", "64MB", "128MB", "256MB", "512MB", "1GB", "2GB"};
constexpr int SIZE_COUNT = 10;

// Gives -1 for a code not in the table, and the callers differ on that: agp_aperture_bytes falls
// back to 4 MB, agp_aperture_text says "Unknown" and agp_alloc_memory refuses to go on.
int size_index(i16 code) {
    for (int i = 0; i < SIZE_COUNT; ++i)
        if (SIZE_CODES[i] == code) return i;
    return -1;
}
// An index off either end yields 63, the 4 MB code, so a reserved field value read from hardware
// still gives a valid code.
i16 code_of_index(int i) { return i >= 0 && i < SIZE_COUNT ? SIZE_CODES[i] : 63; }

// Field values of the layouts that number the sizes themselves.
constexpr u8 ALI_FIELDS[] = {3, 4, 6, 7, 8, 9, 10};  // 4 MB ... 256 MB

// What alloc changed in the chipsets whose GART registers are mapped.
struct SavedGart {
    // Doubles as the "something is saved" flag: zero means there are no registers to restore,
    // unmap or flush through.
    u32 regs_linear = 0;  // the mapped 4 KB of GART registers
    u32 dword0 = 0, dword1 = 0;
    // The meaning of each slot depends on the chipset group, so enable_bridge_gart and
    // agp_free_memory must use the same slot order.
    u8 bytes[4] = {};
};
SavedGart saved;

AGP_INFO& info() { return *agp_get_infoptr(0); }
AGP_GROUP group() { return agp_chipset_group(info().chipset); }

// The zero start value is what the caller sees if the read leaves v untouched; rd16, rd32 and
// companion_rd8 work the same way.
u8 rd8(u8 reg) {
    u8 v = 0;
    pci_read_byte(info().bridge_bus, info().bridge_devfn, reg, &v);
    return v;
}
u16 rd16(u8 reg) {
    u16 v = 0;
    pci_read_word(info().bridge_bus, info().bridge_devfn, reg, &v);
    return v;
}
u32 rd32(u8 reg) {
    u32 v = 0;
    pci_read_dword(info().bridge_bus, info().bridge_devfn, reg, &v);
    return v;
}
void wr8(u8 reg, u8 v) { pci_write_byte(info().bridge_bus, info().bridge_devfn, reg, v); }
void wr16(u8 reg, u16 v) { pci_write_word(info().bridge_bus, info().bridge_devfn, reg, v); }
void wr32(u8 reg, u32 v) { pci_write_dword(info().bridge_bus, info().bridge_devfn, reg, v); }
// Read-modify-write, so the neighbouring bits in the byte keep their values; clear8 is its
// counterpart.
void set8(u8 reg, u8 bits) { wr8(reg, static_cast<u8>(rd8(reg) | bits)); }
void clear8(u8 reg, u8 bits) { wr8(reg, static_cast<u8>(rd8(reg) & ~bits)); }
// The AGP capability can sit at a different offset in each bridge, so its registers are addressed
// relative to bridge_cap.
u8 cap(u8 off) { return static_cast<u8>(info().bridge_cap + off); }
// Reads the configuration bytes held in bridge_cfg, not the device. agp_free_memory uses these
// values to put registers back. The memcpy allows an offset that is not aligned for a u32.
u32 copy32(u8 reg) {
    u32 v;
    std::memcpy(&v, info().bridge_cfg + reg, 4);
    return v;
}
u8 companion_rd8(u8 reg) {
    u8 v = 0;
    pci_read_byte(info().companion_bus, info().companion_devfn, reg, &v);
    return v;
}
void companion_wr8(u8 reg, u8 v) { pci_write_byte(info().companion_bus, info().companion_devfn, reg, v); }

// Matches chipset row numbers, so the list has to follow any renumbering of the chipset table.
bool minimum_32mb(i16 row) {
    constexpr i16 rows[] = {2, 12, 17, 19, 22, 25, 28, 29, 30, 33, 37, 40, 45, 47, 50, 53, 54, 55, 56, 57, 59, 60};
    for (i16 r : rows)
        if (r == row) return true;
    return false;
}

// A chipset register bit that hardware clears when it is done, waited on
// for a bounded number of BIOS ticks; false when it never clears.
bool wait_mmio_clear(u32 linear, u32 bit) {
    // The unsigned difference from this start stays right when the tick counter wraps: from
    // 0xFFFFFFFE to 1 counts as 3 ticks.
    const u32 start = plat_ticks();
    while (plat_mmio_read32(linear) & bit)
        if (plat_ticks() - start >= AGP_REGISTER_WAIT_TICKS) return false;
    return true;
}

// The 4 KB of GART registers behind a device's second base address.
u32 map_gart_registers(u8 bus, u8 devfn) {
    u32 base = 0;
    pci_read_dword(bus, devfn, REG_GART_MMIO, &base);
    // The low four bits of a memory base address register are flags, not address, and must be
    // masked off before mapping. A zero result is treated as failure by the callers.
    return dpmi_map_physical(base & ~0xFu, PAGE);
}

// Clearing both addresses lets this run again without a second unmap, and agp_build_gart and
// agp_free_memory take the zero as "no aperture".
void unmap_aperture() {
    if (info().aperture_linear) dpmi_unmap_physical(info().aperture_linear);
    info().aperture_linear = info().aperture_linear_copy = 0;
}

// Saves the mapped registers' first two dwords, then points the GART at T.
void take_mapped_registers(u32 regs) {
    // Must run before the first write to the window, because agp_free_memory writes these values
    // back. The pointer is kept for the flush and for the final unmapping.
    saved.regs_linear = regs;
    saved.dword0 = plat_mmio_read32(regs);
    saved.dword1 = plat_mmio_read32(regs + 4);
}

// Hands the table's address to the bridge and switches translation on. The table must already be
// zeroed and written back from the cache, and gart_entries must be set. Returns false only when a
// register window cannot be mapped, before anything has been saved or changed.
bool enable_bridge_gart(u32 table) {
    AGP_INFO& a = info();
    switch (group()) {
        case AGP_G:
            // Both enable bits go off before the table address changes and come back on in the
            // opposite order, so the bridge does not translate through a half-changed setup.
            clear8(cap(CAP_CTRL + 1), 0x01);
            clear8(cap(CAP_CTRL), 0x80);
            wr32(cap(CAP_GARTLO), table);
            // Vendor 0x1022 is AMD, where a second device also holds the table address, shifted
            // right by 8: a table at 0x00123000 is written there as 0x1230.
            if (rd16(qrl_pcicfg::VENDOR) == 0x1022) {
                wr32(AMD_NB_CTRL, 1);
                pci_write_dword(0, AMD_MISC_DEVFN, AMD_MISC_GART, table >> 8);
            }
            set8(cap(CAP_CTRL), 0x80);
            set8(cap(CAP_CTRL + 1), 0x01);
            return true;
        case AGP_I:
        case AGP_I815:
            // The enable bit is off while the table address is replaced, then set again.
            clear8(INTEL_NBXCFG, 0x02);
            wr32(INTEL_ATTBASE, table);
            clear8(INTEL_AGPCTRL, 0x80);
            set8(INTEL_NBXCFG, 0x02);
            set8(INTEL_AGPCTRL, 0x80);
            return true;
        case AGP_M:
            wr32(INTEL_ATTBASE, table);
            set8(MICRON_ENABLE, 0x08);
            set8(INTEL_AGPCTRL, 0x80);
            return true;
        case AGP_V1:
            // The table is page aligned, so its low bits are free for flags: 0x00052000 is written
            // as 0x00052002.
            wr32(VIA_ATTBASE, table | 2);
            set8(VIA_GARTCTRL, 0x0F);
            return true;
        case AGP_V2: wr32(VIA_ATTBASE, table | 2); return true;
        case AGP_A6: {
            const u32 regs = map_gart_registers(a.companion_bus, a.companion_devfn);
            if (regs == 0) return false;
            // Saving comes between mapping and the first write; the same order holds for the two
            // groups below.
            take_mapped_registers(regs);
            plat_mmio_write32(regs + 4, table);
            plat_mmio_write32(regs, plat_mmio_read32(regs) | 1u << 18);
            return true;
        }
        case AGP_R: {
            const u32 regs = map_gart_registers(a.companion_bus, a.companion_devfn);
            if (regs == 0) return false;
            take_mapped_registers(regs);
            plat_mmio_write32(regs + 4, table);
            // This half-word is the upper half of the first dword, so dword0 already preserves it.
            // The mask clears bits 0, 1 and 3 and the whole high byte.
            plat_mmio_write16(regs + 2, static_cast<u16>(plat_mmio_read16(regs + 2) & 0xF4));
            // The companion's control byte goes to slot 0 and the bridge's size byte to slot 1,
            // each read before its bit is set.
            saved.bytes[0] = companion_rd8(R_COMPANION_CTRL);
            companion_wr8(R_COMPANION_CTRL, static_cast<u8>(saved.bytes[0] | 0x20));
            saved.bytes[1] = rd8(A6_APSIZE);
            set8(A6_APSIZE, 0x01);
            return true;
        }
        case AGP_A7: {
            const u32 regs = map_gart_registers(a.bridge_bus, a.bridge_devfn);
            if (regs == 0) return false;
            take_mapped_registers(regs);
            plat_mmio_write32(regs + 4, table);
            // Clears bits 0 and 1 and the high byte, and sets bit 2, which is bit 18 of the whole
            // dword.
            plat_mmio_write16(regs + 2, static_cast<u16>((plat_mmio_read16(regs + 2) & 0xFC) | 4));
            // All three bytes are read before any is changed; agp_free_memory restores slots 0, 1
            // and 2 in this order.
            saved.bytes[0] = rd8(A7_CTRL);
            saved.bytes[1] = rd8(A7_APSIZE);
            saved.bytes[2] = rd8(A7_MODE);
            set8(A7_CTRL, 0x02);
            set8(A7_APSIZE, 0x01);
            set8(A7_MODE, 0x80);
            return true;
        }
        case AGP_S:
            // Replaces just the low three bits with 1 and keeps the upper five.
            wr8(SIS_TLBCTRL, static_cast<u8>((rd8(SIS_TLBCTRL) & 0xF8) | 1));
            wr32(SIS_ATTBASE, table);
            set8(SIS_APSIZE, 0x03);
            return true;
        case AGP_L: {
            // These two chipsets get one cache command per 4 KB of table, built from that page's
            // address plus 0x100: the page at 0x00095000 gives 0x00095100. A 256 MB aperture has a
            // 256 KB table and so takes 64 writes.
            if (a.chipset == ALI_M1541 || a.chipset == ALI_M1542)
                for (u32 at = table; at < table + a.gart_entries * 4; at += PAGE)
                    wr32(ALI_CACHE, (at & 0xFFFF0000u) | ((at & 0xF000u) + 0x100));
            // The low 12 bits are kept because the aperture size field lives in the lowest four of
            // them.
            wr32(ALI_ATTBASE, (rd32(ALI_ATTBASE) & 0xFFFu) | table);
            if (a.chipset != ALI_M1681) clear8(ALI_TLBCTRL, 0x80);
            return true;
        }
        case AGP_C: return true;
    }
    return true;
}

// The bridge drops the GART entries it holds; false when a flush that
// hardware acknowledges never finishes.
bool flush_bridge_gart() {
    // Called by agp_build_gart once new entries are in memory. Groups without a branch here get no
    // register write and report success.
    AGP_INFO& a = info();
    const AGP_GROUP g = group();
    if (a.chipset == ALI_M1541 || a.chipset == ALI_M1542) {
        const u32 table = a.gart_physical;
        for (u32 at = table; at < table + a.gart_entries * 4; at += PAGE)
            wr32(ALI_CACHE, (at & 0xFFFF0000u) | ((at & 0xF000u) + 0x100));
    }
    if (g == AGP_L) wr32(ALI_FLUSH, 3);
    // The flush is a pulse: bit 7 is set, then cleared. Two chipsets of the first group are left
    // out.
    if ((g == AGP_V1 && a.chipset != VIA_VT82C597 && a.chipset != VIA_VT82C598) || g == AGP_V2) {
        set8(VIA_GARTCTRL, 0x80);
        clear8(VIA_GARTCTRL, 0x80);
    }
    // The flush register lies 12 bytes into the mapped window. Bit 0 starts the flush and is
    // polled until hardware clears it, the one flush here that can fail.
    if (g == AGP_A7 && saved.regs_linear) {
        const u32 flush = saved.regs_linear + 12;
        plat_mmio_write32(flush, plat_mmio_read32(flush) | 1);
        if (!wait_mmio_clear(flush, 1)) return false;
    }
    if (g == AGP_M) {
        // Bit 30 is pulsed by writing it set and then writing the old value back.
        const u32 old = rd32(MICRON_FLUSH);
        wr32(MICRON_FLUSH, old | 1u << 30);
        wr32(MICRON_FLUSH, old);
    }
    if (a.chipset == SIS_648) set8(SIS_FLUSH, 0x02);
    // On AMD the flush bit in the second device is set first; then, for the whole group, the
    // bridge's own enable bit is dropped and raised again.
    if (g == AGP_G) {
        if (rd16(qrl_pcicfg::VENDOR) == 0x1022) {
            u32 v = 0;
            pci_read_dword(0, AMD_MISC_DEVFN, AMD_MISC_FLUSH, &v);
            pci_write_dword(0, AMD_MISC_DEVFN, AMD_MISC_FLUSH, v | 1);
        }
        clear8(cap(CAP_CTRL), 0x80);
        set8(cap(CAP_CTRL), 0x80);
    }
    return true;
}
}  // namespace

// Each index doubles the size: code 56 has index 3, and 4 MB << 3 is 32 MB. The largest, index 9,
// is 2 GB and still fits in 32 bits.
u32 agp_aperture_bytes(i16 code) {
    const int i = size_index(code);
    return i < 0 ? 0x400000u : 0x400000u << i;
}

const char* agp_aperture_text(i16 code) {
    const int i = size_index(code);
    return i < 0 ? "Unknown" : SIZE_TEXTS[i];
}

// With 1 it answers from the adapter's AGP region, otherwise from the bridge. Each layout is
// translated to the shared size codes, so callers need not know the chipset.
i16 agp_get_aperture_size(i16 from_register) {
    if (from_register == 1) {
        const u32 loc = QRL_regr32(qrl_reg::MC_AGP_LOCATION);
        // The low half holds the first 64 KB unit and the high half the last one, inclusive, hence
        // the added 0x10000. For 0xE7FFE000 the result is 0xE8000000 - 0xE0000000, which is 128
        // MB, code 32.
        const u32 size = ((loc >> 16) << 16) + 0x10000 - (loc << 16);
        // Starting at 1 loses nothing: 4 MB and sizes with no match both end in the 63 below.
        for (int i = 1; i <= 6; ++i)
            if (size == 0x400000u << i) return SIZE_CODES[i];
        return 63;
    }
    switch (group()) {
        // The exclusive-or flips the four upper size bits so the code grows from zero: register
        // value 0xF3F becomes 63 (4 MB), and 0xE00 becomes 256 (512 MB).
        case AGP_G: return static_cast<i16>(rd16(cap(CAP_APSIZE)) ^ 0xF00);
        case AGP_I:
        case AGP_M: return static_cast<i16>(rd8(INTEL_APSIZE) & 0x3F);
        case AGP_I815:
            // From revision 2 on, three bits carry the code; before that a single bit chooses
            // between 32 MB (set) and 64 MB (clear).
            if (rd8(I815_REVISION) >= 2) return static_cast<i16>(rd8(INTEL_APSIZE) & 0x38);
            return (rd8(INTEL_APSIZE) & 0x08) ? 56 : 48;
        case AGP_V1:
        case AGP_V2: return static_cast<i16>(rd8(VIA_APSIZE) >> 2);
        case AGP_A6:
        // This three-bit field counts from 32 MB, hence the 3: field 0 gives 32 MB and field 6
        // gives 2 GB. Field 7 runs off the table and gives 63.
        case AGP_R: return code_of_index(((rd8(A6_APSIZE) >> 1) & 7) + 3);
        case AGP_A7: return code_of_index(((rd8(A7_APSIZE) >> 1) & 7) + 3);
        case AGP_S: return code_of_index((rd8(SIS_APSIZE) >> 4) & 7);
        case AGP_L: {
            const u8 field = rd8(ALI_ATTBASE) & 0x0F;
            for (int i = 0; i < 7; ++i)
                if (ALI_FIELDS[i] == field) return SIZE_CODES[i];
            return 63;
        }
        case AGP_C: return 0;
    }
    return 63;
}

// Sizes the chosen layout cannot express are moved to one it can, without any report. A caller
// that needs the real size has to read it back with agp_get_aperture_size.
void agp_set_aperture_size(i16 to_register, i16 code) {
    const int i = size_index(code);
    if (to_register == 1) {
        // The adapter's region takes 4 MB to 256 MB here; an unknown or larger code becomes 4 MB.
        const int k = i >= 0 && i <= 6 ? i : 0;
        const u32 bytes = 0x400000u << k;
        const u32 low = QRL_regr32(qrl_reg::MC_AGP_LOCATION) << 16;
        // The region has to start on a multiple of its own size, so the old start is rounded up.
        // With a start of 0x08100000 and 32 MB it moves to 0x0A000000, and the register becomes
        // 0x0BFF0A00.
        const u32 start = (low + bytes - 1) / bytes * bytes;
        QRL_regw32(qrl_reg::MC_AGP_LOCATION, ((((start + bytes) >> 16) - 1) << 16) | start >> 16);
        return;
    }
    const int idx = i < 0 ? 0 : i;
    // The field starts at 32 MB, so smaller sizes and unknown codes are raised to it.
    const u8 a6 = static_cast<u8>(idx < 3 ? 0 : idx - 3);
    switch (group()) {
        case AGP_G: wr16(cap(CAP_APSIZE), static_cast<u16>(code ^ 0xF00)); break;
        case AGP_I:
        case AGP_M: wr8(INTEL_APSIZE, static_cast<u8>((rd8(INTEL_APSIZE) & 0xC0) | (code & 0x3F))); break;
        case AGP_I815:
            // The older revision has just one size bit, so any code other than 56 selects 64 MB.
            if (rd8(I815_REVISION) >= 2)
                wr8(INTEL_APSIZE, static_cast<u8>((rd8(INTEL_APSIZE) & ~0x38) | (code & 0x38)));
            else
                wr8(INTEL_APSIZE, static_cast<u8>(code == 56 ? rd8(INTEL_APSIZE) | 0x08 : rd8(INTEL_APSIZE) & ~0x08));
            break;
        case AGP_V1:
        // The low two bits belong to something else and are kept. Codes of 256 and above have no
        // bits under the mask and are written as 0, which reads back as 256 MB.
        case AGP_V2: wr8(VIA_APSIZE, static_cast<u8>((rd8(VIA_APSIZE) & 3) | (code & 0x3F) << 2)); break;
        case AGP_A6:
        case AGP_R: wr8(A6_APSIZE, static_cast<u8>((rd8(A6_APSIZE) & ~0x0E) | a6 << 1)); break;
        case AGP_A7: wr8(A7_APSIZE, static_cast<u8>((rd8(A7_APSIZE) & ~0x0E) | a6 << 1)); break;
        case AGP_S: wr8(SIS_APSIZE, static_cast<u8>((rd8(SIS_APSIZE) & ~0x70) | (idx > 6 ? 6 : idx) << 4)); break;
        case AGP_L: {
            wr32(ALI_ATTBASE, (rd32(ALI_ATTBASE) & ~0xFu) | ALI_FIELDS[idx > 6 ? 6 : idx]);
            // This has to follow the size write above, since the size is read back from that
            // register. For a base of 0xE0000000 and 64 MB, the last megabyte 0xE3F00000 is
            // combined with 0x000E0000 to give 0xE3FE0000, plus the old low byte.
            if (info().chipset == ALI_M1541) {
                const u32 base = agp_get_aperture_base(0);
                const u32 bytes = agp_aperture_bytes(agp_get_aperture_size(0));
                wr32(ALI_TLBCTRL, (rd32(ALI_TLBCTRL) & 0xFF) | (base + bytes - MB) | base >> 12);
            }
            break;
        }
        case AGP_C: break;
    }
}

u32 agp_get_aperture_base(i16 from_register) {
    if (from_register == 1) return QRL_regr32(qrl_reg::AGP_BASE);
    const AGP_GROUP g = group();
    u32 v = 0;
    // In these two groups the aperture's base register sits in the companion device, not in the
    // bridge.
    if (g == AGP_A6 || g == AGP_R)
        pci_read_dword(info().companion_bus, info().companion_devfn, qrl_pcicfg::BASE_ADDRESS_0, &v);
    else
        v = rd32(qrl_pcicfg::BASE_ADDRESS_0);
    // The low four bits are flags in a memory base address register, so the result is a plain
    // address.
    return v & ~0xFu;
}

void agp_set_aperture_base(i16 to_register, u32 base) {
    if (to_register == 1) return QRL_regw32(qrl_reg::AGP_BASE, base);
    const AGP_GROUP g = group();
    if (g == AGP_A6 || g == AGP_R)
        pci_write_dword(info().companion_bus, info().companion_devfn, qrl_pcicfg::BASE_ADDRESS_0, base);
    else if (g == AGP_L)
        wr32(qrl_pcicfg::BASE_ADDRESS_0, (rd32(qrl_pcicfg::BASE_ADDRESS_0) & 0xFu) | (base & ~0xFu));
    else
        wr32(qrl_pcicfg::BASE_ADDRESS_0, base);
}

i16 agp_min_aperture_size(i16 from_register) {
    if (from_register == 1) return 63;
    const i16 row = info().chipset;
    if (row == AGP_GENERIC_ROW) {
        // Finds the minimum by asking the hardware: it requests 4 MB, reads back what was accepted
        // and restores the old size. If 0xF3F reads back as 0xF38, the answer is 0x38, code 56, so
        // 32 MB is the smallest.
        const u16 old = rd16(cap(CAP_APSIZE));
        wr16(cap(CAP_APSIZE), 0xF3F);
        const u16 probed = rd16(cap(CAP_APSIZE));
        wr16(cap(CAP_APSIZE), old);
        return static_cast<i16>(probed ^ 0xF00);
    }
    return minimum_32mb(row) ? 56 : 63;
}

// Gives an adapter with no aperture base the size and base of the device at bus 0, device 0.
// Returns 1 when it has written them, and 0 when the vendor differs or a base is already set; a
// value below 16 holds flag bits alone.
i16 agp_aperture_probe(u8 bus, u8 devfn, u8 capability) {
    u16 vendor = 0;
    u32 own = 0;
    pci_read_word(bus, devfn, qrl_pcicfg::VENDOR, &vendor);
    pci_read_dword(bus, devfn, qrl_pcicfg::BASE_ADDRESS_0, &own);
    if (vendor != 0x8086 || own >= 16) return 0;
    u32 base = 0, sized = 0;
    pci_read_dword(0, 0, qrl_pcicfg::BASE_ADDRESS_0, &base);
    // Standard PCI sizing: after writing all ones, the address bits that stay zero show the size.
    // The original base must go back before anything uses the aperture.
    pci_write_dword(0, 0, qrl_pcicfg::BASE_ADDRESS_0, 0xFFFFFFFFu);
    pci_read_dword(0, 0, qrl_pcicfg::BASE_ADDRESS_0, &sized);
    pci_write_dword(0, 0, qrl_pcicfg::BASE_ADDRESS_0, base);
    // 32 MB is used when no size bit from 4 MB to 256 MB is found. Otherwise the lowest set bit
    // decides: 0xFC000008 has bit 26 lowest, which is 4 MB << 4, so 64 MB and code 48.
    i16 code = 56;
    for (int i = 0; i <= 6; ++i)
        if (sized & (0x400000u << i)) {
            code = (sized & ((0x400000u << i) - 1) & ~0x3FFFFFu) == 0 ? SIZE_CODES[i] : 56;
            break;
        }
    // The loop can yield no code above 63, so the low byte holds the whole value.
    pci_write_byte(bus, devfn, static_cast<u8>(capability + CAP_APSIZE), static_cast<u8>(code));
    pci_write_dword(bus, devfn, qrl_pcicfg::BASE_ADDRESS_0, base);
    return 1;
}

// Maps the aperture, allocates and clears an empty table, then switches the bridge to it. Each
// failure undoes the earlier steps and returns 0. The base and size must be programmed beforehand,
// and agp_build_gart fills the table afterwards.
i16 agp_alloc_memory() {
    AGP_INFO& a = info();
    // The aperture.
    const u32 base = agp_get_aperture_base(0);
    const i16 code = agp_get_aperture_size(0);
    if (base == 0 || size_index(code) < 0) return 0;
    const u32 bytes = agp_aperture_bytes(code);
    const u32 linear = dpmi_map_physical(base, bytes);
    if (linear == 0) {
        std::printf("Allocated logical address = 0!\n");
        return 0;
    }
    a.aperture_linear = a.aperture_linear_copy = linear;
    // The GART table in conventional memory.
    const AGP_GROUP g = group();
    // A 64 MB aperture needs 16384 entries of four bytes, a 64 KB table.
    const u32 entries = bytes / PAGE;
    // These two groups use a two-level table, so one extra page in front holds the directory.
    const u32 directory = g == AGP_R || g == AGP_A7 ? PAGE : 0;
    const u32 align = g == AGP_A7 ? 0x10000 : PAGE;
    // bytes / 1024 equals entries * 4. The extra alignment bytes leave room to round the start up:
    // 64 MB needs (65536 + 4096) / 16 = 4352 paragraphs.
    const u32 paragraphs = (bytes / 1024 + directory + align) / 16;
    u16 segment = 0, selector = 0;
    // The count is checked before it is narrowed to 16 bits, as a larger one would be cut to a
    // small allocation. A 1 GB aperture already exceeds the limit.
    if (paragraphs > 0xFFFF || !QRL_dos_alloc(static_cast<u16>(paragraphs), &segment, &selector)) {
        unmap_aperture();
        std::printf("Fail to allocate %x AGP memory.\n", static_cast<unsigned>(paragraphs));
        return 0;
    }
    // A real-mode segment times 16 is its address. Segment 0x5123 gives 0x51230, rounded up to
    // 0x52000 for 4 KB alignment or 0x60000 for 64 KB.
    const u32 table = (static_cast<u32>(segment) * 16 + align - 1) & ~(align - 1);
    a.gart_selector = selector;
    a.gart_linear = a.gart_physical = a.gart_pointer = table;
    // Set before the bridge is enabled, because one chipset branch there loops over this count.
    a.gart_entries = entries;
    std::memset(plat_lin(table), 0, entries * 4 + directory);
    // The cleared entries must reach memory before the bridge starts reading the table, or it
    // could pick up stale ones.
    QRL_wbinvd();
    if (!enable_bridge_gart(table)) {
        QRL_dos_free(selector);
        a.gart_selector = a.gart_linear = a.gart_physical = a.gart_pointer = a.gart_entries = 0;
        unmap_aperture();
        return 0;
    }
    return 1;
}

// Points the first pages of the aperture at one physically contiguous block starting at address,
// which should be page aligned because flag bits are combined into it. The rest of the table is
// cleared, so each call replaces the earlier mapping.
i16 agp_build_gart(u32 address, u32 bytes) {
    AGP_INFO& a = info();
    // A partial page takes a whole entry: 5000 bytes use two.
    const u32 pages = (bytes + PAGE - 1) / PAGE;
    if (a.gart_entries < pages || a.aperture_linear == 0 || address == 0 || bytes == 0) return 0;
    u32* t = plat_lin_as<u32>(a.gart_pointer);
    const AGP_GROUP g = group();
    if (g == AGP_R || g == AGP_A7) {
        // Two levels: a directory of 1024 entries, then the page tables.
        const u32 first = g == AGP_A7 ? (a.aperture_linear >> 22) & 0x3FF : 0;
        // Each directory entry covers 1024 pages, or 4 MB. With first at 0, a 64 MB aperture fills
        // entries 0 to 15, which point at the pages following the directory.
        for (u32 j = 0; j * 1024 < a.gart_entries && first + j < 1024; ++j)
            t[first + j] = (a.gart_physical + PAGE * (j + 1)) | (g == AGP_A7 ? 1 : 0);
        // Index 1024 skips the directory page. Used entries carry bit 0, and the others are zero.
        for (u32 n = 0; n < a.gart_entries; ++n) t[1024 + n] = n < pages ? (address + PAGE * n) | 1 : 0;
    } else {
        for (u32 n = 0; n < a.gart_entries; ++n) {
            const u32 page = address + PAGE * n;
            // One group stores the page number with the top bit set, so 0x01234000 becomes
            // 0x80001234; the others store the address with bit 0 set, 0x01234001.
            t[n] = n >= pages ? 0 : g == AGP_M ? (page >> 12) | 0x80000000u : page | 1;
        }
    }
    // The entries are written back from the cache before the flush, so that the bridge rereads the
    // new ones.
    QRL_wbinvd();
    QRL_wait_ticks(1);
    const bool flushed = flush_bridge_gart();
    QRL_wbinvd();
    QRL_wait_ticks(1);
    // A flush that times out gives 0 although the table has been filled; the aperture and the
    // table stay allocated until agp_free_memory.
    return flushed && address != 0 ? 1 : 0;
}

// Undoes agp_alloc_memory. The bridge registers are restored first and the table memory is
// released after that, so the bridge is not left reading memory DOS may hand out again.
void agp_free_memory() {
    AGP_INFO& a = info();
    // Without a mapped aperture there is nothing to undo, so a repeated call does nothing.
    if (a.aperture_linear == 0) return;
    switch (group()) {
        case AGP_G:
            clear8(cap(CAP_CTRL + 1), 0x01);
            clear8(cap(CAP_CTRL), 0x80);
            // The address goes back while translation is off; the control register, with its saved
            // enable bits, comes last.
            wr32(cap(CAP_GARTLO), copy32(cap(CAP_GARTLO)));
            wr32(cap(CAP_CTRL), copy32(cap(CAP_CTRL)));
            break;
        case AGP_I:
        case AGP_I815:
        case AGP_M:
            wr32(INTEL_ATTBASE, copy32(INTEL_ATTBASE));
            // The groups share this path except for the register with the enable bit, which is
            // chosen here for both the write and the saved byte.
            wr8(group() == AGP_M ? MICRON_ENABLE : INTEL_NBXCFG,
                a.bridge_cfg[group() == AGP_M ? MICRON_ENABLE : INTEL_NBXCFG]);
            wr8(INTEL_AGPCTRL, a.bridge_cfg[INTEL_AGPCTRL]);
            break;
        case AGP_V1:
            wr32(VIA_ATTBASE, copy32(VIA_ATTBASE));
            wr8(VIA_GARTCTRL, a.bridge_cfg[VIA_GARTCTRL]);
            break;
        case AGP_V2: wr32(VIA_ATTBASE, copy32(VIA_ATTBASE)); break;
        case AGP_S:
            // Restores in the reverse of the order in which enable_bridge_gart wrote them.
            wr8(SIS_APSIZE, a.bridge_cfg[SIS_APSIZE]);
            wr32(SIS_ATTBASE, copy32(SIS_ATTBASE));
            wr8(SIS_TLBCTRL, a.bridge_cfg[SIS_TLBCTRL]);
            break;
        case AGP_L:
            if (a.chipset != ALI_M1681) wr32(ALI_TLBCTRL, copy32(ALI_TLBCTRL));
            break;
        case AGP_A6:
        case AGP_R:
        case AGP_A7:
            if (saved.regs_linear) {
                plat_mmio_write32(saved.regs_linear, saved.dword0);
                plat_mmio_write32(saved.regs_linear + 4, saved.dword1);
                if (group() == AGP_R) {
                    companion_wr8(R_COMPANION_CTRL, saved.bytes[0]);
                    wr8(A6_APSIZE, saved.bytes[1]);
                } else if (group() == AGP_A7) {
                    wr8(A7_CTRL, saved.bytes[0]);
                    wr8(A7_APSIZE, saved.bytes[1]);
                    wr8(A7_MODE, saved.bytes[2]);
                }
                // The window may go only after the last restoring write. Clearing the record then
                // keeps a later flush or free from using the dead address.
                dpmi_unmap_physical(saved.regs_linear);
                saved = SavedGart{};
            }
            break;
        case AGP_C: break;
    }
    if (a.gart_selector) QRL_dos_free(static_cast<u16>(a.gart_selector));
    a.gart_selector = a.gart_linear = a.gart_physical = a.gart_pointer = a.gart_entries = 0;
    unmap_aperture();
}

// ---------------------------------------------------------------------------
// The adapter's PCI GART.

void pcigart_enable(i16 flag) {
    const u32 value_scratch = static_cast<u32>(flag);
    // Lets only 0 and 1 pass; a negative flag becomes a large unsigned value and fails.
    QRL_assert(((value_scratch) >> (0x01)) == 0, "((value_scratch) >> (0x01)) == 0", "pcigart", 1);
    QRL_regw32(qrl_reg::AIC_CTRL, value_scratch);
}

// Translation is off while the table address changes. It comes back on only if enable is exactly
// 1, and the low 12 address bits are dropped.
void pcigart_set_table(u32 physical, i16 enable) {
    pcigart_enable(0);
    QRL_regw32(qrl_reg::AIC_PT_BASE, physical & ~0xFFFu);
    pcigart_enable(enable == 1 ? 1 : 0);
}

i16 pcigart_alloc_table(u32* linear, u32* physical) {
    FIFO_CFG& f = *FIFO_cfgptr;
    u16 segment = 0, selector = 0;
    // 2304 paragraphs are 36864 bytes, so at least 32 KB remain after the start is rounded up to a
    // page.
    if (!QRL_dos_alloc(2304, &segment, &selector)) {
        *linear = 0;
        // The zero address also makes pcigart_fill refuse to run.
        f.gart_selector = f.gart_laddress = f.gart_paddress = 0;
        return 0;
    }
    const u32 table = (static_cast<u32>(segment) * 16 + PAGE - 1) & ~(PAGE - 1);
    std::memset(plat_lin(table), 0, PCIGART_ENTRIES * 4);
    f.gart_selector = selector;
    // The table lies in conventional memory, and the same number serves as its linear and physical
    // address.
    f.gart_laddress = f.gart_paddress = table;
    *linear = *physical = table;
    return 1;
}

// Does not touch the adapter, so translation has to be switched off with pcigart_enable(0) before
// the table is released.
void pcigart_free_table() {
    FIFO_CFG& f = *FIFO_cfgptr;
    if (f.gart_selector) QRL_dos_free(static_cast<u16>(f.gart_selector));
    f.gart_selector = f.gart_laddress = f.gart_paddress = 0;
}

// Picks the first address past both the frame buffer and AGP regions, whose ends are inclusive:
// ends of 0x07FFFFFF and 0x0BFFFFFF give 0x0C000000.
u32 pcigart_place() {
    const u32 fb = QRL_fb_rgn_end(), agp = QRL_agp_rgn_end();
    QRL_assert(fb != agp, "fb_end != agp_end", "pcigart", 2);
    return (fb > agp ? fb : agp) + 1;
}

i16 pcigart_fill(u32 table, u32 buffer, u32 bytes, u32* first) {
    *first = 0;
    const FIFO_CFG& f = *FIFO_cfgptr;
    // Needs a ring address and an allocated table. The early returns leave *first at 0 and the
    // table unchanged.
    if (f.ring_address == 0 || f.gart_laddress == 0 || table == 0 || bytes == 0) return 0;
    const u32 pages = (bytes + PAGE - 1) / PAGE;
    if (pages > PCIGART_ENTRIES) return 0;
    QRL_set_gart_rgn(pcigart_place(), bytes);
    QRL_assert(QRL_chip_space_rgns_disjoint(), "QRL_chip_space_rgns_disjoint()", "pcigart", 3);
    bool all = true;
    // Walks the whole table, not just the buffer's part, so entries from a longer earlier buffer
    // are cleared.
    for (u32 i = 0; i < PCIGART_ENTRIES; ++i) {
        u32 entry = 0;
        if (i < pages) {
            if (i % 128 == 0) QRL_wait_ticks(1);
            // Each page is translated by itself because a buffer that is contiguous in linear
            // memory may be scattered physically. A page that cannot be translated leaves a zero
            // entry and the loop goes on.
            entry = linear_to_physical(buffer + PAGE * i);
            if (entry == 0) all = false;
        }
        plat_poke32(table + 4 * i, entry);
    }
    *first = plat_peek32(table);
    // A result of 0 can come with a nonzero *first, when a page after the first failed, so callers
    // must test the result.
    return all ? 1 : 0;
}

// Forgets the saved registers without restoring or unmapping them; agp_free_memory is the call
// that does both.
void agp_gart_reset_state() { saved = SavedGart{}; }
