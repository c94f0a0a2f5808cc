// The platform calls, answered by the simulated PC.
#include "platform/platform.h"
#include "platform/plat_assert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/monitor.h"

namespace plat_detail {
u8* lin_base = nullptr;
// True until the machine is booted, so the first plat_lin() boots it.
bool mem_hooks = true;

void mem_sync() {
    sim::Machine& m = sim::current();
    if (m.memory_faults()) m.apply_memory_faults();
}
}  // namespace plat_detail

namespace {
sim::Machine& M() { return sim::current(); }

// The clock owns the tick count and the BIOS data area holds only a copy, as fresh as the last
// call here. Every read that can reach those four bytes has to come through this first.
void refresh_ticks(sim::Machine& m) {
    u32 t = m.clock().bios_ticks();
    std::memcpy(m.lin_base() + BDA_TICKS, &t, 4);
}
// Tests whether the access shares a byte with the four bytes of the count. With width 2, a read at
// BDA_TICKS - 1 ends at BDA_TICKS + 1 and touches it; one at BDA_TICKS - 2 ends exactly at
// BDA_TICKS and does not.
bool touches_ticks(u32 linear, u32 width) { return linear < BDA_TICKS + 4 && linear + width > BDA_TICKS; }
}  // namespace

// For calls that need no segments of their own: DS and ES get the program's data selector, and
// whatever the interrupt leaves in the segment record is dropped.
int int386(int intno, const REGS* in, REGS* out) {
    SREGS s{};
    s.ds = s.es = plat_data_selector();
    return int386x(intno, in, out, &s);
}

int int386x(int intno, const REGS* in, REGS* out, SREGS* sregs) {
    // The call works on a copy, so `in` and `out` may be the same record, as plat_canvas_open
    // passes them.
    REGS r = *in;
    // Without this a carry left over from an earlier call could be taken for a failure of this
    // one.
    r.x.cflag = 0;
    M().interrupt(intno, r, *sregs);
    *out = r;
    return static_cast<int>(out->x.eax);
}

u16 plat_data_selector() { return M().data_selector(); }
u32 plat_transfer_buffer() { return M().transfer_buffer(); }

u8 plat_peek8(u32 linear) {
    if (touches_ticks(linear, 1)) refresh_ticks(M());
    return *plat_lin(linear);
}
u16 plat_peek16(u32 linear) {
    if (touches_ticks(linear, 2)) refresh_ticks(M());
    u16 v;
    std::memcpy(&v, plat_lin(linear), 2);
    return v;
}
u32 plat_peek32(u32 linear) {
    // A 4-byte read of the count also polls the clock before the refresh, in the order plat_ticks
    // uses; the narrower reads only refresh.
    if (touches_ticks(linear, 4)) {
        M().clock().poll();
        refresh_ticks(M());
    }
    u32 v;
    std::memcpy(&v, plat_lin(linear), 4);
    return v;
}
void plat_poke8(u32 linear, u8 v) { *plat_lin(linear) = v; }
void plat_poke16(u32 linear, u16 v) { std::memcpy(plat_lin(linear), &v, 2); }
// A value written over the tick count lasts only until the next refresh_ticks, which copies the
// clock's own count back. The copy through memcpy allows any alignment.
void plat_poke32(u32 linear, u32 v) { std::memcpy(plat_lin(linear), &v, 4); }

// Device registers go through the machine with the access width, not through the plat_lin pointer
// that the peeks and pokes use.
u8 plat_mmio_read8(u32 linear) { return static_cast<u8>(M().mmio_read(linear, 1)); }
u16 plat_mmio_read16(u32 linear) { return static_cast<u16>(M().mmio_read(linear, 2)); }
u32 plat_mmio_read32(u32 linear) { return M().mmio_read(linear, 4); }
void plat_mmio_write8(u32 linear, u8 v) { M().mmio_write(linear, 1, v); }
void plat_mmio_write16(u32 linear, u16 v) { M().mmio_write(linear, 2, v); }
void plat_mmio_write32(u32 linear, u32 v) { M().mmio_write(linear, 4, v); }

u8 plat_inp(u16 port) { return static_cast<u8>(M().port_read(port, 1)); }
u16 plat_inpw(u16 port) { return static_cast<u16>(M().port_read(port, 2)); }
u32 plat_inpd(u16 port) { return M().port_read(port, 4); }
void plat_outp(u16 port, u8 v) { M().port_write(port, 1, v); }
void plat_outpw(u16 port, u16 v) { M().port_write(port, 2, v); }
void plat_outpd(u16 port, u32 v) { M().port_write(port, 4, v); }

u32 plat_ticks() {
    sim::Machine& m = M();
    m.clock().poll();
    refresh_ticks(m);
    u32 t;
    std::memcpy(&t, m.lin_base() + BDA_TICKS, 4);
    return t;
}

u32 plat_time() { return M().clock().calendar_seconds(); }

u32 plat_clock_ms() {
    sim::Machine& m = M();
    m.clock().poll();
    // The cast wraps after 2^32 ms, about 49.7 days, so differences must be taken in unsigned
    // arithmetic. Fractions are cut off: 2,500,000 ns gives 2.
    return static_cast<u32>(m.clock().now_ns() / 1000000u);
}

// Reading the counter takes no simulated time and is no poll: nothing
// spins on it, and a measured wait reads exactly the time it took.
u64 plat_rdtsc() { return M().clock().now_ns(); }

int plat_kbhit() {
    sim::Machine& m = M();
    m.clock().poll();
    return m.keyboard().hit() ? 1 : 0;
}
int plat_getch() {
    // A prompt without a newline may still sit in the buffer; it has to be on the screen before
    // the keyboard is asked.
    std::fflush(stdout);
    return M().keyboard().get();
}
void plat_ungetch(int key) { M().keyboard().unget(key); }

namespace {
bool interrupts_off = false;
}  // namespace

void plat_cli() { interrupts_off = true; }
void plat_sti() { interrupts_off = false; }

void plat_rdmsr(u32 msr, u32* edx, u32* eax) {
    const auto& msrs = M().cpu().msrs;
    // Uses find rather than the index operator, so that reading a register never written gives 0
    // without adding an entry for it.
    const auto it = msrs.find(msr);
    const u64 v = it == msrs.end() ? 0 : it->second;
    *edx = static_cast<u32>(v >> 32);
    *eax = static_cast<u32>(v);
}
// The high half is widened before the shift: edx = 1 and eax = 2 store 0x100000002, which
// plat_rdmsr splits again.
void plat_wrmsr(u32 msr, u32 edx, u32 eax) { M().cpu().msrs[msr] = static_cast<u64>(edx) << 32 | eax; }
void plat_cpuid(u32 function, u32 out[4]) { sim::cpu_cpuid(M().cpu(), function, out); }
u32 plat_read_eflags() { return M().cpu().eflags; }
void plat_write_eflags(u32 value) { sim::cpu_write_eflags(M().cpu(), value); }
void plat_wbinvd() { M().clock().cost(1000); }
// Paging is off on the simulated PC: linear addresses of RAM are physical.
u32 plat_read_cr0() { return 0x00000011; }
u32 plat_read_cr3() { return 0; }
void plat_sgdt(u8 out[6]) {
    // The descriptor table lives in the BIOS's scratch area; its data
    // descriptor (selector 0x10) has base 0.
    const u32 gdt = 0x9FE00;
    // The table is rebuilt at each call, which overwrites these 0x18 bytes of the machine's
    // memory: three entries of 8 bytes, with selector 0x10 at offset 0x10.
    u8* p = plat_lin(gdt);
    std::memset(p, 0, 0x18);
    const u8 data_desc[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00};
    std::memcpy(p + 0x10, data_desc, 8);
    // The limit is the offset of the table's last byte, 0x18 - 1 = 0x17, low byte first; the
    // 4-byte linear base follows it.
    out[0] = 0x17;
    out[1] = 0;
    std::memcpy(out + 2, &gdt, 4);
}

namespace {
std::vector<void (*)()>& exit_hooks() {
    // Being local, the list is built on first use, so a hook may be registered even from a static
    // initialiser.
    static std::vector<void (*)()> hooks;
    return hooks;
}

// Runs the hooks last registered first, each at most once per registration. plat_assertion_failed
// relies on this: its later plat_exit finds the list already empty. A hook registered during the
// run lands in the new list and waits for the next call.
void run_exit_hooks() {
    std::vector<void (*)()> hooks;
    hooks.swap(exit_hooks());  // a hook that exits again does not loop
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}
}  // namespace

PlatEndings plat_endings;

void plat_at_exit(void (*fn)()) { exit_hooks().push_back(fn); }

// Forgets the exit hooks without running them.
void platform_reset_state() {
    exit_hooks().clear();
    plat_endings = PlatEndings{};
    plat_file_reset_state();
}

// Hooks come first, since they may still print; stdout is flushed before the boards' report goes
// to stderr, so the report follows the program's own output. A run that never booted the machine
// has nothing to report.
void plat_exit(int code) {
    run_exit_hooks();
    std::fflush(stdout);
    // What the simulated boards logged and the run could not see.
    if (sim::booted())
        if (const std::string logged = sim::logged_report(sim::current()); !logged.empty())
            std::fprintf(stderr, "%s\n", logged.c_str());
    std::fflush(stderr);
    std::exit(code);
}

PlatAssertEnding plat_assert_ending;

// The exit hooks (the log and trace flushes) run first, as at every end of
// the program, so that a handler that does not end the process finds the
// files as the program leaves them.
void plat_assertion_failed(const char* report) {
    run_exit_hooks();
    if (plat_assert_ending.assertion_failed != nullptr) plat_assert_ending.assertion_failed(report);
    plat_exit(PLAT_EXIT_ASSERT);
}

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------
namespace {
// The characters of code page 437's upper half, which a DOS screen shows for
// the bytes 0x80-0xFF (frame lines, accents).
constexpr u16 CP437_UPPER[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Has no one-byte form, so `c` must be at least 0x80; the table's lowest value is 0x00A0. For
// example, 0x00C7 becomes C3 87, and 0x2500 becomes E2 94 80.
void put_utf8(std::string& out, u16 c) {
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}
}  // namespace

void plat_console_write(const char* bytes, size_t count) {
    // Asked once and kept: redirecting stdout after the first write does not change the choice.
    // Output to a file or pipe keeps the program's raw bytes.
    static const bool terminal = ::isatty(1) != 0;
    if (!terminal) {
        std::fwrite(bytes, 1, count, stdout);
        return;
    }
    std::string shown;
    for (size_t i = 0; i < count; ++i) {
        const u8 b = static_cast<u8>(bytes[i]);
        // Control characters and escape sequences lie below 0x80 and reach the terminal unchanged.
        if (b < 0x80) shown += static_cast<char>(b);
        else put_utf8(shown, CP437_UPPER[b - 0x80]);
    }
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

bool plat_screen_writes_on_console() { return ::isatty(STDOUT_FILENO) != 0; }

void plat_monitor_verdict(const char* test, i32 xres, i32 yres, i32 bpp) {
    sim::monitor_verdict(M(), test, xres, yres, bpp);
}
