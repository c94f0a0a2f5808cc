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
    u32 old = peek(d);
    u32 nv = lane_put(old, off, width, v);
    auto s = stuck_.find(d);
    if (s != stuck_.end()) nv = (nv & ~s->second) | (old & s->second);
    poke(d, nv);
}

u32 RegisterFile::read(u32 off, int width) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return lane_mask(width);
    auto it = regs_.find(d);
    u32 v = (it != regs_.end() && it->second.read) ? it->second.read(d) : peek(d);
    return lane_get(v, off, width);
}

void RegisterFile::write(u32 off, int width, u32 v) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return;
    auto it = regs_.find(d);
    if (it != regs_.end() && it->second.write)
        it->second.write(off, width, v);
    else
        store(off, width, v);
}

void RegisterFile::read_only(u32 dword_off, u32 value) {
    poke(dword_off, value);
    on_write(dword_off, [](u32, int, u32) {});
}

}  // namespace sim
