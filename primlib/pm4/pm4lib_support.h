// What the packet library's modules share: its assertion, the bound of its
// waits on the command processor, and the four byte orders of a word.
#pragma once
#include <bit>

#include "inc/qrl_types.h"
#include "platform/platform.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"

namespace pm4lib {

constexpr u32 TYPE1_HEADER = 0x40000000;
constexpr u32 TYPE2_FILLER = 0x80000000;
constexpr u32 TYPE3_HEADER = 0xC0000000;
constexpr u32 TYPE1_REGISTER_LIMIT = 0x800;  // a type-1 packet names registers below index 0x800

// The library's checks end the run with the failed expression.
inline void check(bool ok, const char* expression, int line) {
    QRL_assert(ok ? 1 : 0, expression, "pm4lib", line);
}

// How long a wait on the command processor may poll: the command-processor
// waits' count (else the engine waits') while a time-out is armed, else a
// number of BIOS ticks, polled once a tick.
class WaitBound {
  public:
    static constexpr u32 WAIT_TICKS = 90;
    WaitBound()
        : limit_(FIFO_cfgptr->pm4_timeout_count != 0 ? FIFO_cfgptr->pm4_timeout_count : FIFO_cfgptr->timeout_count),
          counted_(FIFO_cfgptr->timeout_on == 1 && limit_ != 0) {}
    // Called after each unmet poll: true once the wait has run out.
    bool expired() {
        if (counted_) return ++polls_ > limit_;
        const u32 start = plat_ticks();
        while (plat_ticks() == start) {
        }
        return ++polls_ >= WAIT_TICKS;
    }

  private:
    u32 limit_;
    bool counted_;
    u32 polls_ = 0;
};

// A word rearranged by a swap mode: 0 as it is, 1 the two bytes of each
// half swapped, 2 all four bytes reversed, 3 the halves swapped; any other
// mode leaves it.
inline u32 swap_bytes(u32 v, u8 mode) {
    switch (mode) {
        case 1: return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
        case 2: return __builtin_bswap32(v);
        case 3: return std::rotl(v, 16);
        default: return v;
    }
}

}  // namespace pm4lib
