// A device's register file.  Every register is plain storage unless a
// behaviour is declared for its dword: a read-only value, a computed read,
// a write hook (trigger, index/data pair, FIFO port...).  Accesses may be 8,
// 16 or 32 bits wide at any byte offset inside a dword.  An access finds its
// dword's behaviour through a flat table over the file, one entry a dword.
#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "qrl_types.h"

namespace sim {

class RegisterFile {
  public:
    using ReadFn = std::function<u32(u32 dword_off)>;           // whole dword
    using WriteFn = std::function<void(u32 off, int width, u32 v)>;  // as accessed

    explicit RegisterFile(u32 size) : store_(size, 0), slot_of_(size / 4, 0), slots_(1) {}
    u32 size() const { return static_cast<u32>(store_.size()); }

    u32 read(u32 off, int width);
    void write(u32 off, int width, u32 v);

    // Behaviours.  A register with a read function returns what it computes;
    // one with a write function calls it instead of storing (the hook may
    // call store()).
    // A declaration past the end of the file is never reached and is dropped.
    void on_read(u32 dword_off, ReadFn fn) {
        if (Behaviour* b = declare(dword_off)) b->read = std::move(fn);
    }
    void on_write(u32 dword_off, WriteFn fn) {
        if (Behaviour* b = declare(dword_off)) b->write = std::move(fn);
    }
    void read_only(u32 dword_off, u32 value);
    // Bits in mask never change from their present value (a stuck register).
    void stuck(u32 dword_off, u32 mask) {
        if (Behaviour* b = declare(dword_off)) b->stuck |= mask;
    }

    // Plain storage, bypassing behaviours (device-side access).
    u32 peek(u32 dword_off) const;
    void poke(u32 dword_off, u32 v);
    // Stores the accessed lanes of a write into plain storage (stuck bits kept).
    void store(u32 off, int width, u32 v);

  private:
    struct Behaviour {
        ReadFn read;
        WriteFn write;
        u32 stuck = 0;
    };
    // The behaviour of the dword at d (d + 4 <= size()): slot 0, plain
    // storage, when none is declared.
    const Behaviour& behaviour(u32 d) const { return slots_[slot_of_[d >> 2]]; }
    // The dword's own behaviour, made on its first declaration; null past
    // the end of the file.
    Behaviour* declare(u32 dword_off);

    std::vector<u8> store_;
    std::vector<u32> slot_of_;      // per dword, its index in slots_
    // slots_[0]: no behaviour.  A deque, so that a hook that declares a
    // register while it runs does not move the behaviour it runs from.
    std::deque<Behaviour> slots_;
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
