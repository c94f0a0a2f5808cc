// The machine's clock.
#include "platform/sim/pc/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace sim {

namespace {
// The steady clock does not step when the host's date is set, so real-mode time since boot cannot
// run backwards.
u64 host_ns() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
constexpr u64 PIT_HZ = 1193182;
constexpr u64 TICKS_PER_DAY = 0x1800B0;
// Virtual cost of one poll of time or keyboard that is not a repeat.
constexpr u64 POLL_NS = 1000;
// The calendar date of the simulated PC (2000-01-01, as DOS reports it).
constexpr u64 CALENDAR_EPOCH_DAY = 946684800;
// A calendar poll this soon after the last one is a wait on the clock.
constexpr u64 CALENDAR_REPEAT_NS = 100000;
}  // namespace

Clock::Clock(ClockMode mode, u32 start_seconds) : mode_(mode), start_seconds_(start_seconds) {
    real_start_ns_ = host_ns();
    // Real mode ignores the start time passed in and uses the host's local time of day.
    if (mode == ClockMode::Real) {
        std::time_t t = std::time(nullptr);
        std::tm lt{};
        localtime_r(&t, &lt);
        start_seconds_ = static_cast<u32>(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec);
    }
}

u64 Clock::now_ns() { return mode_ == ClockMode::Virtual ? virt_ns_ : host_ns() - real_start_ns_; }

void Clock::cost(u64 ns) {
    polling_ = false;
    if (mode_ == ClockMode::Virtual) virt_ns_ += ns;
}

u64 Clock::pit_counts() {
    // Counts run from midnight of the start day. The product needs 128 bits: by about 4.3 hours
    // past midnight, ns * PIT_HZ no longer fits in 64.
    unsigned __int128 ns = static_cast<unsigned __int128>(start_seconds_) * 1000000000u + now_ns();
    return static_cast<u64>(ns * PIT_HZ / 1000000000u);
}

void Clock::jump_to_next_tick() {
    u64 counts = pit_counts();
    u64 next = (counts / 65536 + 1) * 65536;
    // Rounds up so that pit_counts() at the target has reached the tick. From midnight, count
    // 65536 falls at 54925401.15 ns; stopping at 54925401 would give 65535, and the next jump
    // would pick the same target and stand still.
    unsigned __int128 ns_abs = (static_cast<unsigned __int128>(next) * 1000000000u + PIT_HZ - 1) / PIT_HZ;
    u64 target = static_cast<u64>(ns_abs - static_cast<unsigned __int128>(start_seconds_) * 1000000000u);
    if (target > virt_ns_) virt_ns_ = target;
}

u32 Clock::calendar_seconds() {
    if (mode_ == ClockMode::Virtual) {
        // Unlike polling_, this test survives cost() calls between polls, as long as they add up
        // to less than 100 us.
        if (calendar_polled_ && virt_ns_ - calendar_poll_ns_ < CALENDAR_REPEAT_NS)
            jump_to_next_tick();
        else
            virt_ns_ += POLL_NS;
        calendar_polled_ = true;
        calendar_poll_ns_ = virt_ns_;
    }
    polling_ = true;
    // The added half second rounds to the nearest second: 1.6 s gives 2.
    const u64 ns = static_cast<u64>(start_seconds_) * 1000000000u + now_ns() + 500000000u;
    return static_cast<u32>(CALENDAR_EPOCH_DAY + ns / 1000000000u);
}

void Clock::wait_us(u64 us) {
    polling_ = false;
    if (mode_ == ClockMode::Virtual)
        virt_ns_ += us * 1000;
    else
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void Clock::poll() {
    if (mode_ == ClockMode::Virtual) {
        // Set only if no cost() or wait_us() came since the last poll.
        if (polling_) {
            // The program is waiting for time to pass: jump to the next tick.
            jump_to_next_tick();
        } else {
            virt_ns_ += POLL_NS;
        }
    }
    polling_ = true;
}

void Clock::notify() {
    // An observer that reads the time lands here again; the flag stops endless recursion.
    if (notifying_) return;
    notifying_ = true;
    for (auto& o : observers_) o();
    notifying_ = false;
}

u32 Clock::bios_ticks() {
    notify();
    return static_cast<u32>((pit_counts() / 65536) % TICKS_PER_DAY);
}

u32 Clock::seconds_of_day(u32* hundredths) {
    // Observers run before the time is read, so any time they spend is included.
    notify();
    u64 ns = static_cast<u64>(start_seconds_) * 1000000000u + now_ns();
    if (hundredths) *hundredths = static_cast<u32>((ns / 10000000u) % 100);
    return static_cast<u32>((ns / 1000000000u) % 86400);
}

}  // namespace sim
