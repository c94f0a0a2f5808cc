// The processor clock: the time-stamp counter over thirteen waits of 38
// milliseconds through the BIOS wait service, measured once and kept.
#include "debugger/console.h"
#include "debugger/dbw.h"
#include "platform/platform.h"

namespace {
constexpr int MEASUREMENTS = 13;
constexpr u32 WAIT_US = 38000;
constexpr u32 WAIT_MS = WAIT_US / 1000;

struct CpuClock {
    bool measured = false;
    double mhz = 0.0;
};
CpuClock cpu_clock;

// CPUID: the counter is read after every earlier instruction has finished.
void serialise() {
    u32 regs[4];
    plat_cpuid(0, regs);
}

// Interrupt 15h, AH = 86h: wait CX:DX microseconds.
void bios_wait_us(u32 us) {
    REGS r{};
    r.h.ah = 0x86;
    r.w.cx = static_cast<u16>(us >> 16);
    r.w.dx = static_cast<u16>(us);
    int386(0x15, &r, &r);
}

// Counter ticks a millisecond over one wait.
u32 one_measurement() {
    serialise();
    const u64 start = plat_rdtsc();
    bios_wait_us(WAIT_US);
    serialise();
    return static_cast<u32>((plat_rdtsc() - start) / WAIT_MS);
}
}  // namespace

double measureCpuMhz(int force) {
    if (cpu_clock.measured && force == 0) return cpu_clock.mhz;
    u32 sum = 0;
    for (int i = 0; i < MEASUREMENTS; ++i) sum += one_measurement();
    cpu_clock.mhz = (sum / MEASUREMENTS) / 1000.0;
    cpu_clock.measured = true;
    return cpu_clock.mhz;
}

void printCpuMhz() {
    const double mhz = measureCpuMhz(1);  // a new measurement for every line of a timing loop
    dbgPrintf("%g %u\n", mhz, static_cast<unsigned>(mhz + 5.5) / 10 * 10);
}

void dbw_cpu_reset_state() { cpu_clock = CpuClock{}; }
