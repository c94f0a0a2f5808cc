/*
 * Reaches PCI configuration space through the PCI BIOS at interrupt 0x1A. Each access loads a
 * register set, goes through pci_bios and returns a status, where 0 means success. The aligned
 * word and dword calls share helpers with their unaligned twins and differ only in masking the
 * register number. The shared flag word_access splits dword accesses into two word accesses and
 * shortens the signature test, so it must be set before the calls it is to affect.
 */
#include "qrl/pcilib.h"

#include "platform/platform.h"

namespace {
u16 word_access = 0;

constexpr u16 PCI_FUNCTION_ID = 0xB1;

// One PCI BIOS call: AH = 0xB1, AL = function.  Returns the BIOS status (AH).
int pci_bios(u8 function, REGS& r) {
    r.h.ah = PCI_FUNCTION_ID;
    r.h.al = function;
    int386(0x1A, &r, &r);
    return r.h.ah;
}

REGS config_regs(u8 bus, u8 devfn, u16 reg) {
    REGS r{};
    r.h.bh = bus;
    r.h.bl = devfn;
    r.w.di = reg;
    return r;
}
}  // namespace

void pcilib_reset_state() { word_access = 0; }

u16 pci_version() { return 0x102; }

// The signature "PCI " arrives in EDX with P in the lowest byte; in word mode only DX is compared,
// which holds "PC".
int pci_bios_present() {
    REGS r{};
    int status = pci_bios(0x01, r);
    if ((r.x.cflag & PLAT_CARRY) || status != 0) return 0;
    if (word_access) return r.w.dx == 0x4350;
    return r.x.edx == 0x20494350;  // "PCI "
}

// Device comes before vendor here, the reverse of pci_scan_device. On failure bus and devfn keep
// their old contents.
int pci_find_device(u16 device, u16 vendor, u16 index, u8* bus, u8* devfn) {
    REGS r{};
    r.w.cx = device;
    r.w.dx = vendor;
    r.w.si = index;
    int status = pci_bios(0x02, r);
    if (status == 0) {
        *bus = r.h.bh;
        *devfn = r.h.bl;
    }
    return status;
}

// The value is stored even when the BIOS reports an error, so it counts only with status 0.
int pci_read_byte(u8 bus, u8 devfn, u8 reg, u8* value) {
    REGS r = config_regs(bus, devfn, reg);
    int status = pci_bios(0x08, r);
    *value = r.h.cl;
    return status;
}

namespace {
// Word and dword accesses at register `at` as it is; a dword in word mode
// is two word accesses, at `at` and two above.
int read_word_at(u8 bus, u8 devfn, u16 at, u16* value) {
    REGS r = config_regs(bus, devfn, at);
    int status = pci_bios(0x09, r);
    *value = r.w.cx;
    return status;
}

int read_dword_at(u8 bus, u8 devfn, u16 at, u32* value) {
    if (word_access) {
        u16 lo = 0, hi = 0;
        int s1 = read_word_at(bus, devfn, at, &lo);
        int s2 = read_word_at(bus, devfn, static_cast<u16>(at + 2), &hi);
        *value = static_cast<u32>(hi) << 16 | lo;
        // Both halves are attempted whatever the first returns, and a failure of either is
        // reported as PCI_BAD_REGISTER_NUMBER instead of the BIOS status.
        return (s1 || s2) ? PCI_BAD_REGISTER_NUMBER : PCI_SUCCESSFUL;
    }
    REGS r = config_regs(bus, devfn, at);
    int status = pci_bios(0x0A, r);
    *value = r.x.ecx;
    return status;
}

int write_word_at(u8 bus, u8 devfn, u16 at, u16 value) {
    REGS r = config_regs(bus, devfn, at);
    r.w.cx = value;
    return pci_bios(0x0C, r);
}

int write_dword_at(u8 bus, u8 devfn, u16 at, u32 value) {
    if (word_access) {
        // Low half first: 0x12345678 at 0x10 puts 0x5678 at 0x10, then 0x1234 at 0x12. The device
        // sees two separate writes, not one.
        int s1 = write_word_at(bus, devfn, at, static_cast<u16>(value));
        int s2 = write_word_at(bus, devfn, static_cast<u16>(at + 2), static_cast<u16>(value >> 16));
        return (s1 || s2) ? PCI_BAD_REGISTER_NUMBER : PCI_SUCCESSFUL;
    }
    REGS r = config_regs(bus, devfn, at);
    r.x.ecx = value;
    return pci_bios(0x0D, r);
}
}  // namespace

// Masking rounds the register down to its natural boundary: 0x0F becomes 0x0E for a word and 0x0C
// for a dword.
int pci_read_word(u8 bus, u8 devfn, u8 reg, u16* value) { return read_word_at(bus, devfn, reg & 0xFE, value); }
int pci_read_dword(u8 bus, u8 devfn, u8 reg, u32* value) { return read_dword_at(bus, devfn, reg & 0xFC, value); }

int pci_write_byte(u8 bus, u8 devfn, u8 reg, u8 value) {
    REGS r = config_regs(bus, devfn, reg);
    r.h.cl = value;
    return pci_bios(0x0B, r);
}

int pci_write_word(u8 bus, u8 devfn, u8 reg, u16 value) { return write_word_at(bus, devfn, reg & 0xFE, value); }
int pci_write_dword(u8 bus, u8 devfn, u8 reg, u32 value) { return write_dword_at(bus, devfn, reg & 0xFC, value); }

int pci_read_word_unaligned(u8 bus, u8 devfn, u8 reg, u16* value) { return read_word_at(bus, devfn, reg, value); }
int pci_read_dword_unaligned(u8 bus, u8 devfn, u8 reg, u32* value) { return read_dword_at(bus, devfn, reg, value); }
int pci_write_word_unaligned(u8 bus, u8 devfn, u8 reg, u16 value) { return write_word_at(bus, devfn, reg, value); }
int pci_write_dword_unaligned(u8 bus, u8 devfn, u8 reg, u32 value) { return write_dword_at(bus, devfn, reg, value); }

int pci_read_space(u8 bus, u8 devfn, u8 buffer[256]) {
    for (int reg = 0; reg < 256; ++reg) {
        int status = pci_read_byte(bus, devfn, static_cast<u8>(reg), &buffer[reg]);
        // Stops at the first error, leaving the rest of the buffer as it was.
        if (status != 0) return status;
    }
    return 0;
}

// Walks bus, device and function in ascending order, and index counts matches from 0. Device 0
// accepts any device of the vendor; a bus count outside 1 to 256 becomes 8.
int pci_scan_device(u16 vendor, u16 device, int index, u8* bus_out, u8* devfn_out, int buses) {
    if (buses < 1 || buses > 256) buses = 8;
    int matches = 0;
    for (int bus = 0; bus < buses; ++bus) {
        for (int dev = 0; dev < 32; ++dev) {
            u8 header = 0;
            for (int fn = 0; fn < 8; ++fn) {
                const u8 b = static_cast<u8>(bus);
                const u8 devfn = static_cast<u8>(dev << 3 | fn);
                u16 ven = 0;
                // An absent function 0 also skips the break below, so functions 1 to 7 are still
                // probed.
                if (pci_read_word(b, devfn, 0x00, &ven) != 0 || ven == 0 || ven == 0xFFFF) continue;
                if (fn == 0) pci_read_byte(b, devfn, 0x0E, &header);
                if (ven == vendor) {
                    u16 id = 0;
                    pci_read_word(b, devfn, 0x02, &id);
                    if (id == device || device == 0) {
                        if (matches == index) {
                            *bus_out = b;
                            *devfn_out = devfn;
                            return PCI_SUCCESSFUL;
                        }
                        ++matches;
                    }
                }
                if (fn == 0 && !(header & 0x80)) break;  // single-function device
            }
        }
    }
    return PCI_DEVICE_NOT_FOUND;
}

u16 pci_set_word_access(u16 flag) {
    word_access = flag;
    return word_access;
}

u16 pci_get_word_access() { return word_access; }

int pci_windows_check() {
    REGS r{};
    r.w.ax = 0x1600;
    int386(0x2F, &r, &r);
    // AL of 0 or 0x80 means no enhanced-mode Windows, and the mask folds both to 0.
    return (r.h.al & 0x7F) != 0 ? 1 : 0;
}

char* QRL_chip_id_text(u16 device_id, char buffer[3]) {
    // High byte first: 0x4142 gives "AB".
    buffer[0] = static_cast<char>(device_id >> 8);
    buffer[1] = static_cast<char>(device_id & 0xFF);
    buffer[2] = 0;
    return buffer;
}
