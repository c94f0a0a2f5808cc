// The runtime's clocks and the BIOS microsecond wait, all from the machine's
// one clock.
#include "platform/platform.h"
#include "tests/sim_fixture.h"

class RuntimeClockTest : public SimTest {};

TEST_F(RuntimeClockTest, WaitsAndClocksMoveTogether) {
    boot("start_time = 00:00:10\n");
    EXPECT_EQ(plat_time(), 946684800u + 10) << "2000-01-01, the time of day of the clock";
    const u32 ms = plat_clock_ms();
    const u64 tsc = plat_rdtsc();
    REGS r{};
    r.h.ah = 0x86;
    r.w.cx = 0x000F;  // 0xF4240 us: one second
    r.w.dx = 0x4240;
    int386(0x15, &r, &r);
    EXPECT_EQ(r.x.cflag & PLAT_CARRY, 0u);
    EXPECT_GE(plat_clock_ms() - ms, 1000u);
    EXPECT_GE(plat_rdtsc() - tsc, 1000000000u) << "1 GHz";
    // A loop on the calendar clock gets there without a million polls.
    const u32 deadline = plat_time() + 2;
    int polls = 0;
    while (plat_time() < deadline) ++polls;
    EXPECT_LT(polls, 100);
}
