// A device's register file.  Every register is plain storage unless a
// behaviour is declared for its dword: a read-only value, a computed read,
// a write hook (trigger, index/data pair, FIFO port...).  Accesses may be 8,
// 16 or 32 bits wide at any byte offset inside a dword.
#pragma once
#include <functional>
#include <unordered_map>
#include <vector>

#include "qrl_types.h"

namespace sim {

class RegisterFile {
  public:
    using ReadFn = std::function<u32(u32 dword_off)>;           // whole dword
    using WriteFn = std::function<void(u32 off, int width, u32 v)>;  // as accessed

    explicit RegisterFile(u32 size) : store_(size, 0) {}
    u32 size() const { return static_cast<u32>(store_.size()); }

    u32 read(u32 off, int width);
    void write(u32 off, int width, u32 v);

    // Behaviours.  A register with a read function returns what it computes;
    // one with a write function calls it instead of storing (the hook may
    // call store()).
    void on_read(u32 dword_off, ReadFn fn) { regs_[dword_off & ~3u].read = std::move(fn); }
    void on_write(u32 dword_off, WriteFn fn) { regs_[dword_off & ~3u].write = std::move(fn); }
    void read_only(u32 dword_off, u32 value);
    // Bits in mask never change from their present value (a stuck register).
    void stuck(u32 dword_off, u32 mask) { stuck_[dword_off & ~3u] |= mask; }

    // Plain storage, bypassing behaviours (device-side access).
    u32 peek(u32 dword_off) const;
    void poke(u32 dword_off, u32 v);
    // Stores the accessed lanes of a write into plain storage (stuck bits kept).
    void store(u32 off, int width, u32 v);

  private:
    struct Behaviour {
        ReadFn read;
        WriteFn write;
    };
    std::vector<u8> store_;
    std::unordered_map<u32, Behaviour> regs_;
    std::unordered_map<u32, u32> stuck_;
};

// The lanes of an access of `width` bytes at byte offset `off` within a
// dword value: extract and insert.
inline u32 lane_mask(int width) { return width == 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1); }
inline u32 lane_get(u32 dword, u32 off, int width) { return (dword >> (8 * (off & 3))) & lane_mask(width); }
inline u32 lane_put(u32 dword, u32 off, int width, u32 v) {
    u32 sh = 8 * (off & 3);
    u32 m = lane_mask(width) << sh;
    return (dword & ~m) | ((v << sh) & m);
}

}  // namespace sim
