/*
 * Wraps DPMI host calls (interrupt 0x31) and privileged processor reads for the rest of the
 * library. Most host calls zero a register block, put the function number in AX, split 32-bit
 * arguments over pairs of 16-bit registers and go through one helper that turns the carry flag
 * into 1 or 0. Outputs are stored only after that helper reports success. The real-mode interrupt
 * call issues its own request because it also needs segment registers.
 */
#include "qrl/dpmi.h"

#include <cstring>

#include "qrl/debug.h"

namespace {
// One DPMI call; 1 when the carry flag came back clear.
int dpmi(REGS& r) {
    int386(0x31, &r, &r);
    return (r.x.cflag & PLAT_CARRY) ? 0 : 1;
}
}  // namespace

// Paragraphs are 16 bytes, so 0x10 asks for 256 bytes. Keep the selector: QRL_dos_free takes it,
// not the segment.
int QRL_dos_alloc(u16 paragraphs, u16* segment, u16* selector) {
    REGS r{};
    r.w.ax = 0x0100;
    r.w.bx = paragraphs;
    if (!dpmi(r)) return 0;
    *segment = r.w.ax;
    *selector = r.w.dx;
    return 1;
}

int QRL_dos_free(u16 selector) {
    REGS r{};
    r.w.ax = 0x0101;
    r.w.dx = selector;
    return dpmi(r);
}

// A size of 0x00123000 travels as BX = 0x0012 and CX = 0x3000. The handle, not the linear address,
// is what dpmi_free_block needs later.
int dpmi_alloc_block(u32 bytes, u32* linear, u32* handle) {
    REGS r{};
    r.w.ax = 0x0501;
    r.w.bx = static_cast<u16>(bytes >> 16);
    r.w.cx = static_cast<u16>(bytes);
    if (!dpmi(r)) return 0;
    *linear = static_cast<u32>(r.w.bx) << 16 | r.w.cx;
    *handle = static_cast<u32>(r.w.si) << 16 | r.w.di;
    return 1;
}

int dpmi_free_block(u32 handle) {
    REGS r{};
    r.w.ax = 0x0502;
    r.w.si = static_cast<u16>(handle >> 16);
    r.w.di = static_cast<u16>(handle);
    return dpmi(r);
}

// Here 0 means failure; any other result is the linear address to hand to dpmi_unmap_physical.
u32 dpmi_map_physical(u32 physical, u32 bytes) {
    REGS r{};
    r.w.ax = 0x0800;
    r.w.bx = static_cast<u16>(physical >> 16);
    r.w.cx = static_cast<u16>(physical);
    r.w.si = static_cast<u16>(bytes >> 16);
    r.w.di = static_cast<u16>(bytes);
    if (!dpmi(r)) return 0;
    return static_cast<u32>(r.w.bx) << 16 | r.w.cx;
}

int dpmi_unmap_physical(u32 linear) {
    REGS r{};
    r.w.ax = 0x0801;
    r.w.bx = static_cast<u16>(linear >> 16);
    r.w.cx = static_cast<u16>(linear);
    return dpmi(r);
}

int dpmi_simulate_int(u8 interrupt, RMREGS* record) {
    // The record goes to the service through the extender's transfer buffer
    // (ES:EDI must be a linear address the host can reach).
    const u32 at = plat_transfer_buffer();
    std::memcpy(plat_lin(at), record, sizeof(RMREGS));
    REGS r{};
    SREGS s{};
    r.w.ax = 0x0300;
    r.h.bl = interrupt;
    r.h.bh = 0;
    // No stack words are passed to the real-mode handler.
    r.w.cx = 0;
    r.x.edi = at;
    s.es = s.ds = plat_data_selector();
    int386x(0x31, &r, &r, &s);
    // The record is copied back before the carry test, so the caller's copy is overwritten even
    // when 0 is returned.
    std::memcpy(record, plat_lin(at), sizeof(RMREGS));
    return (r.x.cflag & PLAT_CARRY) ? 0 : 1;
}

int dpmi_seg_to_sel(u16 segment, u16* mapped_selector) {
    QRL_assert(mapped_selector != nullptr, "mapped_selector != NULL", "dpmi002", 47);
    REGS r{};
    r.w.ax = 0x0002;
    r.w.bx = segment;
    if (!dpmi(r)) return 0;
    *mapped_selector = r.w.ax;
    return 1;
}

void QRL_read_msr(u32 msr, u32 out[2]) { plat_rdmsr(msr, &out[0], &out[1]); }
void QRL_write_msr(u32 msr, const u32 in[2]) { plat_wrmsr(msr, in[0], in[1]); }
void QRL_flush_cache3() {
    plat_wbinvd();
    plat_wbinvd();
}
void QRL_wbinvd() { QRL_flush_cache3(); }

void QRL_disable_interrupts() { plat_cli(); }
u16 QRL_get_ds() { return plat_data_selector(); }

u32 QRL_selector_base(u16 selector) {
    // Only the program's own data selector is asked for; it lives in the
    // global descriptor table (a local one is taken as flat).
    if (selector & 4) return 0;
    // SGDT stores a 16-bit limit followed by the 32-bit table base, hence the read at offset 2.
    u8 gdtr[6];
    plat_sgdt(gdtr);
    u32 table;
    std::memcpy(&table, gdtr + 2, 4);
    // Descriptors are 8 bytes, so a selector without its low three bits is already the byte
    // offset: 0x1B gives 0x18. The base is scattered over descriptor bytes 2, 3, 4 and 7.
    const u32 d = table + (selector & ~7u);
    return static_cast<u32>(plat_peek8(d + 2)) | static_cast<u32>(plat_peek8(d + 3)) << 8 |
           static_cast<u32>(plat_peek8(d + 4)) << 16 | static_cast<u32>(plat_peek8(d + 7)) << 24;
}

// The low 12 bits are not part of the page directory's address.
u32 QRL_get_cr3() { return plat_read_cr3() & ~0xFFFu; }
u32 QRL_get_cr0() { return plat_read_cr0(); }
