/*
 * Holds the configuration bytes of simulated PCI functions and finds the function that answers at
 * an address. Program writes go through write_byte, which applies the write mask and the
 * write-1-to-clear bits, and then fire on_write. The set-up helpers change the arrays directly and
 * fire nothing.
 */
#include "platform/sim/pc/pci.h"

#include <stdexcept>
#include <string>

namespace sim {

// The cast wraps the offset, so a read at 0xFF takes its high byte from offset 0.
u16 PciFunction::read16(u8 reg) const {
    return static_cast<u16>(cfg[reg] | cfg[static_cast<u8>(reg + 1)] << 8);
}
u32 PciFunction::read32(u8 reg) const {
    return static_cast<u32>(read16(reg)) | static_cast<u32>(read16(static_cast<u8>(reg + 2))) << 16;
}
namespace {
// One byte of a write: writable bits take the value, write-1-to-clear bits
// written as 1 go to 0, the rest stay.
void write_byte(PciFunction& f, u8 r, u8 v) {
    u8 b = static_cast<u8>((f.cfg[r] & ~f.mask[r]) | (v & f.mask[r]));
    // With cfg 0x30, mask 0 and clear bits 0x30, writing 0x10 leaves 0x20.
    f.cfg[r] = static_cast<u8>(b & ~(v & f.clear_on_one[r]));
}
}  // namespace

void PciFunction::write8(u8 reg, u8 v) {
    write_byte(*this, reg, v);
    if (on_write) on_write(reg);
}
void PciFunction::write16(u8 reg, u16 v) {
    for (int i = 0; i < 2; ++i) write_byte(*this, static_cast<u8>(reg + i), static_cast<u8>(v >> (8 * i)));
    if (on_write) on_write(reg);
}
void PciFunction::write32(u8 reg, u32 v) {
    for (int i = 0; i < 4; ++i) write_byte(*this, static_cast<u8>(reg + i), static_cast<u8>(v >> (8 * i)));
    // The hook runs once, after all four bytes, so it sees the whole new value.
    if (on_write) on_write(reg);
}
void PciFunction::write_one_to_clear(u8 reg, int bytes, u32 bits) {
    for (int i = 0; i < bytes; ++i) clear_on_one[static_cast<u8>(reg + i)] |= static_cast<u8>(bits >> (8 * i));
}
void PciFunction::set16(u8 reg, u16 v) {
    cfg[reg] = static_cast<u8>(v);
    cfg[static_cast<u8>(reg + 1)] = static_cast<u8>(v >> 8);
}
void PciFunction::set32(u8 reg, u32 v) {
    set16(reg, static_cast<u16>(v));
    set16(static_cast<u8>(reg + 2), static_cast<u16>(v >> 16));
}
void PciFunction::writable(u8 reg, int bytes, u32 bits) {
    for (int i = 0; i < bytes; ++i) mask[static_cast<u8>(reg + i)] |= static_cast<u8>(bits >> (8 * i));
}
void PciFunction::bar(u8 reg, u32 base, u32 size, bool io, bool prefetch) {
    u32 low = io ? 1u : (prefetch ? 8u : 0u);
    set32(reg, (base & ~(size - 1)) | low);
    // Address bits below the size stay fixed, which is how a program sizes the BAR: for 0x100
    // bytes of I/O, writing 0xFFFFFFFF reads back 0xFFFFFF01.
    writable(reg, 4, ~(size - 1) & (io ? 0xFFFFFFFCu : 0xFFFFFFF0u));
}
void PciFunction::add_capability(u8 at, u8 id) {
    cfg[at] = id;
    cfg[static_cast<u8>(at + 1)] = 0;
    cfg[0x06] |= 0x10;  // status: capability list
    if (cfg[0x34] == 0) {
        cfg[0x34] = at;
        return;
    }
    // Walks to the entry whose next pointer is 0; the new entry already ends the list.
    u8 p = cfg[0x34];
    while (cfg[static_cast<u8>(p + 1)] != 0) p = cfg[static_cast<u8>(p + 1)];
    cfg[static_cast<u8>(p + 1)] = at;
}

PciFunction& PciBus::add(u8 bus, u8 devfn) {
    auto& slot = fns_[static_cast<u16>(bus << 8 | devfn)];
    if (slot)
        throw std::logic_error("PCI function " + std::to_string(bus) + ":" + std::to_string(devfn >> 3) + "." +
                               std::to_string(devfn & 7) + " added twice");
    slot = std::make_unique<PciFunction>();
    return *slot;
}
PciFunction* PciBus::find(u8 bus, u8 devfn) {
    auto it = fns_.find(static_cast<u16>(bus << 8 | devfn));
    if (it == fns_.end()) {
        const u16 device = static_cast<u16>(bus << 8 | devfn >> 3);
        // Devfn 0x69 (device 13, function 1) is looked up again as 0x68, whose function number 0
        // ends the recursion.
        for (u16 p : phantoms_)
            if (p == device && (devfn & 7) == 1) return find(bus, static_cast<u8>(devfn & 0xF8));
        return nullptr;
    }
    PciFunction* f = it->second.get();
    // A hidden function gives null but still occupies its place for add.
    return f->present && !f->present() ? nullptr : f;
}

}  // namespace sim
