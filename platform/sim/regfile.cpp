/*
 * Backs a register space with a byte store and lets a dword's declared behaviour override plain
 * access: a read hook supplies the value, a write hook replaces the storing. Peek and poke bypass
 * both hooks.
 */
#include "regfile.h"

#include <cstring>

namespace sim {

u32 RegisterFile::peek(u32 dword_off) const {
    dword_off &= ~3u;
    if (dword_off + 4 > store_.size()) return 0xFFFFFFFFu;
    u32 v;
    std::memcpy(&v, &store_[dword_off], 4);
    return v;
}

void RegisterFile::poke(u32 dword_off, u32 v) {
    dword_off &= ~3u;
    if (dword_off + 4 > store_.size()) return;
    std::memcpy(&store_[dword_off], &v, 4);
}

void RegisterFile::store(u32 off, int width, u32 v) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return;
    const u32 old = peek(d);
    const u32 stuck = behaviour(d).stuck;
    // Stuck bits keep their old value: a dword of 0xF0 with stuck 0x30, written with 0x0F, becomes
    // 0x3F.
    poke(d, (lane_put(old, off, width, v) & ~stuck) | (old & stuck));
}

u32 RegisterFile::read(u32 off, int width) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return lane_mask(width);
    const Behaviour& b = behaviour(d);
    return lane_get(b.read ? b.read(d) : peek(d), off, width);
}

void RegisterFile::write(u32 off, int width, u32 v) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return;
    const Behaviour& b = behaviour(d);
    if (b.write)
        b.write(off, width, v);
    else
        store(off, width, v);
}

RegisterFile::Behaviour* RegisterFile::declare(u32 dword_off) {
    const u32 d = dword_off & ~3u;
    if (d + 4 > store_.size()) return nullptr;
    u32& slot = slot_of_[d >> 2];
    // Index 0 means undeclared, so repeated calls for one dword share a slot.
    if (slot == 0) {
        slot = static_cast<u32>(slots_.size());
        slots_.emplace_back();
    }
    return &slots_[slot];
}

void RegisterFile::read_only(u32 dword_off, u32 value) {
    poke(dword_off, value);
    on_write(dword_off, [](u32, int, u32) {});
}

}  // namespace sim
