// The platform calls, answered by the simulated PC.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/machine.h"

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

void refresh_ticks(sim::Machine& m) {
    u32 t = m.clock().bios_ticks();
    std::memcpy(m.lin_base() + BDA_TICKS, &t, 4);
}
bool touches_ticks(u32 linear, u32 width) { return linear < BDA_TICKS + 4 && linear + width > BDA_TICKS; }
}  // namespace

int int386(int intno, const REGS* in, REGS* out) {
    SREGS s{};
    s.ds = s.es = plat_data_selector();
    return int386x(intno, in, out, &s);
}

int int386x(int intno, const REGS* in, REGS* out, SREGS* sregs) {
    REGS r = *in;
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
void plat_poke32(u32 linear, u32 v) { std::memcpy(plat_lin(linear), &v, 4); }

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
    return static_cast<u32>(m.clock().now_ns() / 1000000u);
}

u64 plat_rdtsc() {
    sim::Machine& m = M();
    m.clock().poll();
    return m.clock().now_ns();
}

int plat_kbhit() {
    sim::Machine& m = M();
    m.clock().poll();
    return m.keyboard().hit() ? 1 : 0;
}
int plat_getch() {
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
    const auto it = msrs.find(msr);
    const u64 v = it == msrs.end() ? 0 : it->second;
    *edx = static_cast<u32>(v >> 32);
    *eax = static_cast<u32>(v);
}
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
    u8* p = plat_lin(gdt);
    std::memset(p, 0, 0x18);
    const u8 data_desc[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00};
    std::memcpy(p + 0x10, data_desc, 8);
    out[0] = 0x17;
    out[1] = 0;
    std::memcpy(out + 2, &gdt, 4);
}

namespace {
std::vector<void (*)()>& exit_hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
}  // namespace

void plat_at_exit(void (*fn)()) { exit_hooks().push_back(fn); }

void plat_exit(int code) {
    std::vector<void (*)()> hooks;
    hooks.swap(exit_hooks());  // a hook that exits again does not loop
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
