// int 1Ah: the BIOS tick count (AH = 00h) and the PCI BIOS (AH = B1h):
// installation check, find device, and configuration reads and writes of
// bytes, words and dwords, which fail with status 0x87 where a pci_fail
// fault (or, for writes, a pci_write_fail fault) is described.
#include <cstring>

#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/services.h"

namespace sim {

namespace {
// Virtual cost of a PCI BIOS call beside that of the interrupt.
constexpr u64 PCI_BIOS_NS = 2000;

constexpr u8 PCI_SUCCESSFUL = 0x00;
constexpr u8 PCI_FUNC_NOT_SUPPORTED = 0x81;
constexpr u8 PCI_DEVICE_NOT_FOUND = 0x86;
constexpr u8 PCI_BAD_REGISTER_NUMBER = 0x87;

void tick_count(Machine& m, REGS& r) {
    const u32 t = m.clock().bios_ticks();
    std::memcpy(m.lin_base() + BDA_TICKS, &t, 4);
    r.w.cx = static_cast<u16>(t >> 16);
    r.w.dx = static_cast<u16>(t);
    r.h.al = 0;
}

void fail(REGS& r, u8 status) {
    r.h.ah = status;
    set_carry(r, true);
}

void installation_check(Machine& m, REGS& r) {
    if (!m.desc().pci_bios) return fail(r, PCI_FUNC_NOT_SUPPORTED);
    r.h.ah = PCI_SUCCESSFUL;
    r.h.al = 0x01;
    r.w.bx = 0x0210;
    r.h.cl = 1;            // last bus
    r.x.edx = 0x20494350;  // "PCI "
}

// Device CX of vendor DX, the SI-th one: bus in BH, devfn in BL.
void find_device(Machine& m, REGS& r) {
    u16 idx = 0;
    for (auto& [key, f] : m.pci().functions()) {
        if (f->present && !f->present()) continue;
        if (f->read16(pci_cfg::VENDOR_ID) != r.w.dx || f->read16(pci_cfg::DEVICE_ID) != r.w.cx) continue;
        if (idx++ != r.w.si) continue;
        r.h.bh = static_cast<u8>(key >> 8);
        r.h.bl = static_cast<u8>(key);
        r.h.ah = PCI_SUCCESSFUL;
        return;
    }
    fail(r, PCI_DEVICE_NOT_FOUND);
}

bool hits(const PciFail& f, u8 bus, u8 devfn, u32 reg) {
    return f.bus == bus && f.devfn() == devfn && (f.reg == PciFail::EVERY_REGISTER || f.reg == reg);
}

bool config_fault(const MachineDesc& d, u8 bus, u8 devfn, u32 reg, bool write) {
    for (const PciFail* f : d.faults_of<PciFail>())
        if (hits(*f, bus, devfn, reg)) return true;
    if (write)
        for (const PciWriteFail* f : d.faults_of<PciWriteFail>())
            if (hits(*f, bus, devfn, reg)) return true;
    return false;
}

// AL = 08h-0Ah read, 0Bh-0Dh write, a byte, word or dword at register DI
// of BH:BL, the value in CL / CX / ECX.  A missing function reads all ones.
void config_access(Machine& m, REGS& r) {
    const u8 bus = r.h.bh, devfn = r.h.bl;
    const u32 reg = r.w.di;
    const int width = (r.h.al == 0x08 || r.h.al == 0x0B) ? 1 : (r.h.al == 0x09 || r.h.al == 0x0C) ? 2 : 4;
    const bool write = r.h.al >= 0x0B;
    if (reg > 0xFF || (reg & static_cast<u32>(width - 1)) || config_fault(m.desc(), bus, devfn, reg, write))
        return fail(r, PCI_BAD_REGISTER_NUMBER);
    r.h.ah = PCI_SUCCESSFUL;
    const u8 at = static_cast<u8>(reg);
    m.record(AccessRecord::Config, write, width, static_cast<u32>(bus << 16 | devfn << 8 | at), write ? r.x.ecx : 0);
    PciFunction* fn = m.pci().find(bus, devfn);
    if (write) {
        if (!fn) return;
        if (width == 1) fn->write8(at, r.h.cl);
        if (width == 2) fn->write16(at, r.w.cx);
        if (width == 4) fn->write32(at, r.x.ecx);
    } else if (width == 1) {
        r.h.cl = fn ? fn->read8(at) : 0xFF;
    } else if (width == 2) {
        r.w.cx = fn ? fn->read16(at) : 0xFFFF;
    } else {
        r.x.ecx = fn ? fn->read32(at) : 0xFFFFFFFFu;
    }
}

void pci_bios(Machine& m, REGS& r) {
    m.clock().cost(PCI_BIOS_NS);
    set_carry(r, false);
    switch (r.h.al) {
        case 0x01: return installation_check(m, r);
        case 0x02: return find_device(m, r);
        case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: return config_access(m, r);
        default: return fail(r, PCI_FUNC_NOT_SUPPORTED);
    }
}
}  // namespace

void install_time_and_pci_bios(Machine& m, InterruptTable& t) {
    t.vectors[0x1A] = [&m](REGS& r, SREGS&) {
        if (r.h.ah == 0x00) return tick_count(m, r);
        if (r.h.ah == 0xB1) return pci_bios(m, r);
    };
}

}  // namespace sim
