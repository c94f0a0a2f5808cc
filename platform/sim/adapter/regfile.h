// A device's register file.  Every register is plain storage unless a
// behaviour is declared for its dword: a read-only value, a computed read,
// a write hook (trigger, index/data pair, FIFO port...).  Accesses may be 8,
// 16 or 32 bits wide at any byte offset inside a dword.  An access finds its
// dword's behaviour through a flat table over the file, one entry a dword.
//
// Each register has one owner, the block that declares it first; every
// declaration names its block.  Declaring a behaviour the register already
// has, or declaring any behaviour of a register another block owns, is
// refused with RegisterConflict, unless the declaration says that it
// replaces the earlier one.  A board's file follows the register rows
// (sim_register_rows.inc): there a block may declare only a register whose
// row names it as the owner.  A block that needs another block's register
// reads it through what its owner offers.
#pragma once
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

// A declaration the register file refuses: it names the register, the
// block that declared and the register's owner.
struct RegisterConflict : std::logic_error {
    using std::logic_error::logic_error;
};

class RegisterFile {
  public:
    using ReadFn = std::function<u32(u32 dword_off)>;           // whole dword
    using WriteFn = std::function<void(u32 off, int width, u32 v)>;  // as accessed
    using StoredFn = std::function<void(u32 dword)>;              // the register's new value
    // Whether a declaration takes the place of an earlier behaviour.
    enum class Declare { New, Replacing };

    explicit RegisterFile(u32 size) : store_(size, 0), slot_of_(size / 4, 0), slots_(1) {}
    u32 size() const { return static_cast<u32>(store_.size()); }

    u32 read(u32 off, int width);
    void write(u32 off, int width, u32 v);

    // Behaviours, each declared by the block `owner` (a name that outlives
    // the file).  A register with a read function returns what it
    // computes; one with a write function calls it instead of storing (the
    // hook may call store()).  Declare::Replacing takes the place of the
    // register's earlier behaviour of that kind, which must be there, and
    // makes `owner` the register's owner.
    // A declaration past the end of the file is never reached and is dropped.
    void on_read(const char* owner, u32 dword_off, ReadFn fn, Declare how = Declare::New);
    void on_write(const char* owner, u32 dword_off, WriteFn fn, Declare how = Declare::New);
    // A write that stores the access (stuck bits kept), then hands fn the
    // register's new dword.
    void on_store(const char* owner, u32 dword_off, StoredFn fn, Declare how = Declare::New);
    // Holds `value`; writes are ignored.
    void read_only(const char* owner, u32 dword_off, u32 value);
    // Takes a register that stays plain storage: no other block declares it.
    void claim(const char* owner, u32 dword_off);
    // The block that owns the register, or null.
    const char* owner(u32 dword_off) const;
    // From now on a declaration is refused unless the register's row in the
    // board's rows names the declaring block.
    void follow_rows() { follows_rows_ = true; }
    // Bits in mask never change from their present value (a stuck register):
    // a fault, laid over whichever block owns the register.
    void stuck(u32 dword_off, u32 mask) {
        if (Behaviour* b = slot(dword_off)) b->stuck |= mask;
    }
    // Bits in mask read as set, whatever the register holds or computes, in
    // every read or in the next `reads` reads (0: every read): a busy bit
    // held by a fault, laid over whichever block owns the register.
    void held_set(u32 dword_off, u32 mask, u32 reads) {
        if (Behaviour* b = slot(dword_off)) b->held.push_back({mask, reads == 0 ? HELD_FOR_EVER : reads});
    }

    // Every write that reaches the file is reported to each watcher, with
    // its dword, after the register's behaviour ran.  A watcher owns
    // nothing: it reads what it needs (a block that keeps something derived
    // from registers other blocks own, such as the 3D engine's fold, learns
    // here when to compute it again) and declares no behaviour.
    using WatchFn = std::function<void(u32 dword_off)>;
    void watch_writes(WatchFn fn) { watchers_.push_back(std::move(fn)); }

    // Plain storage, bypassing behaviours (device-side access).
    u32 peek(u32 dword_off) const;
    void poke(u32 dword_off, u32 v);
    // Stores the accessed lanes of a write into plain storage (stuck bits kept).
    void store(u32 off, int width, u32 v);

  private:
    // Bits held set on read, for `reads` more reads.
    struct Held {
        u32 mask, reads;
    };
    static constexpr u32 HELD_FOR_EVER = 0xFFFFFFFFu;
    struct Behaviour {
        ReadFn read;
        WriteFn write;
        u32 stuck = 0;
        std::vector<Held> held;
        const char* owner = nullptr;
    };
    // The bits held set in this read of a behaviour, counting the read.
    static u32 held_bits(Behaviour& b);
    enum class Kind { Read, Write, Claim };
    // The behaviour of the dword at d (d + 4 <= size()): slot 0, plain
    // storage, when none is declared.
    const Behaviour& behaviour(u32 d) const { return slots_[slot_of_[d >> 2]]; }
    // The dword's own behaviour, made on its first declaration; null past
    // the end of the file.
    Behaviour* slot(u32 dword_off);
    // The behaviour `owner` may declare a `kind` of, or null past the end of
    // the file; throws RegisterConflict when the declaration is refused.
    Behaviour* declare(const char* owner, u32 dword_off, Kind kind, Declare how);

    std::vector<u8> store_;
    bool follows_rows_ = false;
    std::vector<WatchFn> watchers_;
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
