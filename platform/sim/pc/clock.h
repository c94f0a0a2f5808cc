// The machine's clock: real (host time) or virtual (a fixed cost per
// hardware access, jumping to the next BIOS tick while a program only polls).
#pragma once
#include <functional>
#include <vector>

#include "platform/sim/desc/desc.h"

namespace sim {

// One clock feeds the BIOS ticks, DOS time, the PIT and vertical blank.
class Clock {
  public:
    Clock(ClockMode mode, u32 start_seconds);
    ClockMode mode() const { return mode_; }
    u64 now_ns();             // since boot
    void cost(u64 ns);        // one platform access (virtual mode)
    void poll();              // a poll of time or keyboard
    void touch() { polling_ = false; }  // any other platform access
    u32 bios_ticks();         // since midnight
    u32 seconds_of_day(u32* hundredths);
    u64 pit_counts();         // 1193182 Hz counts since boot
    // The C library's calendar time in seconds (a fixed date, the time of
    // day of the clock), rounded to the nearest second.  A program that asks
    // for it again with only a few accesses between is waiting on it: the
    // virtual clock then moves on to the next BIOS tick.
    u32 calendar_seconds();
    // BIOS int 15h AH = 86h: time passes by that many microseconds.
    void wait_us(u64 us);
    // Called whenever a program reads the time (BIOS ticks, time of day),
    // so that devices that act on time catch up first; an observer that
    // reads the time itself is not called again from inside.
    void observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

  private:
    void jump_to_next_tick();
    void notify();
    ClockMode mode_;
    u32 start_seconds_;
    u64 virt_ns_ = 0;
    u64 real_start_ns_ = 0;
    bool polling_ = false;
    bool calendar_polled_ = false;
    u64 calendar_poll_ns_ = 0;
    std::vector<std::function<void()>> observers_;
    bool notifying_ = false;
};

}  // namespace sim
