// The DPMI host, int 31h: selectors for real-mode segments, DOS memory,
// real-mode interrupt vectors and calls, memory blocks and physical address
// mappings.  A call that fails sets the carry and an error code in AX.
#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/services.h"

namespace sim {

namespace {
constexpr u16 UNSUPPORTED_FUNCTION = 0x8001;
constexpr u16 INSUFFICIENT_MEMORY = 0x0008;
constexpr u16 PHYSICAL_MEMORY_UNAVAILABLE = 0x8013;
constexpr u16 INVALID_VALUE = 0x8021;
constexpr u16 INVALID_SELECTOR = 0x8022;
constexpr u16 INVALID_HANDLE = 0x8023;
constexpr u16 INVALID_LINEAR_ADDRESS = 0x8025;
constexpr u16 SELECTOR_STEP = 8;

void fail(REGS& r, u16 code) {
    r.w.ax = code;
    set_carry(r, true);
}

u32 pair(u16 high, u16 low) { return static_cast<u32>(high) << 16 | low; }

u16 new_selector(DpmiState& d, u16 segment) {
    const u16 sel = d.next_selector;
    d.next_selector = static_cast<u16>(d.next_selector + SELECTOR_STEP);
    d.selectors.emplace_back(sel, segment);
    return sel;
}

// 0002h: the selector of real-mode segment BX (one per segment).
void segment_to_selector(Machine& m, REGS& r) {
    DpmiState& d = m.dpmi();
    for (auto& [sel, seg] : d.selectors)
        if (seg == r.w.bx) {
            r.w.ax = sel;
            return;
        }
    r.w.ax = new_selector(d, r.w.bx);
}

// 0100h: BX paragraphs of DOS memory; segment in AX, selector in DX.
void allocate_dos_memory(Machine& m, REGS& r) {
    DpmiState& d = m.dpmi();
    const u32 bytes = static_cast<u32>(r.w.bx) * 16;
    const u32 lin = m.desc().fault<NoDosMemory>() ? 0 : d.conventional.alloc(bytes ? bytes : 16, 16);
    if (!lin) {
        fail(r, INSUFFICIENT_MEMORY);
        r.w.bx = 0;
        return;
    }
    const u16 seg = static_cast<u16>(lin >> 4);
    r.w.dx = new_selector(d, seg);
    r.w.ax = seg;
}

// 0101h: frees the DOS memory of selector DX.
void free_dos_memory(Machine& m, REGS& r) {
    DpmiState& d = m.dpmi();
    for (size_t i = 0; i < d.selectors.size(); ++i)
        if (d.selectors[i].first == r.w.dx && d.conventional.free(static_cast<u32>(d.selectors[i].second) << 4)) {
            d.selectors.erase(d.selectors.begin() + static_cast<long>(i));
            return;
        }
    fail(r, INVALID_SELECTOR);
}

// 0200h / 0201h: real-mode interrupt vector BL in CX:DX.
void get_real_mode_vector(Machine& m, REGS& r) {
    std::memcpy(&r.w.dx, m.lin_base() + 4 * r.h.bl, 2);
    std::memcpy(&r.w.cx, m.lin_base() + 4 * r.h.bl + 2, 2);
}

void set_real_mode_vector(Machine& m, REGS& r) {
    std::memcpy(m.lin_base() + 4 * r.h.bl, &r.w.dx, 2);
    std::memcpy(m.lin_base() + 4 * r.h.bl + 2, &r.w.cx, 2);
}

// The registers of a real-mode call record through a service.
void real_mode_service(const InterruptService& service, RMREGS& rm) {
    REGS r{};
    r.x.eax = rm.eax;
    r.x.ebx = rm.ebx;
    r.x.ecx = rm.ecx;
    r.x.edx = rm.edx;
    r.x.esi = rm.esi;
    r.x.edi = rm.edi;
    r.x.cflag = rm.flags & PLAT_CARRY;
    SREGS s{rm.es, rm.cs, rm.ss, rm.ds, rm.fs, rm.gs};
    service(r, s);
    rm.eax = r.x.eax;
    rm.ebx = r.x.ebx;
    rm.ecx = r.x.ecx;
    rm.edx = r.x.edx;
    rm.esi = r.x.esi;
    rm.edi = r.x.edi;
    rm.flags = static_cast<u16>((rm.flags & ~PLAT_CARRY) | (r.x.cflag & PLAT_CARRY));
    rm.es = s.es;
    rm.ds = s.ds;
}

void real_mode_interrupt(Machine& m, int no, RMREGS& rm) {
    real_mode_service([&m, no](REGS& r, SREGS& s) { m.interrupt(no, r, s); }, rm);
}

// 0300h: real-mode interrupt BL with the call record at ES:EDI (ES is the
// flat data selector).
void simulate_real_mode_interrupt(Machine& m, REGS& r) {
    const u32 at = r.x.edi;
    if (u64(at) + sizeof(RMREGS) > Machine::RAM_TOP) return fail(r, INVALID_VALUE);
    RMREGS rm;
    std::memcpy(&rm, m.lin_base() + at, sizeof rm);
    real_mode_interrupt(m, r.h.bl, rm);
    std::memcpy(m.lin_base() + at, &rm, sizeof rm);
}

// A video ROM's initialisation entry: offset 3 of its image.  The image a
// board shows below 0x8000 is what a copy must hold there (the logo marker
// a program blanks lies above).
constexpr u16 ROM_INIT_ENTRY = 0x0003;
constexpr u32 ROM_COMPARED = 0x8000;

// The board whose ROM a copy in DOS memory at segment holds, for the bus
// (AH) and device/function (AL) of the call; null when none.
Adapter* rom_copy_of(Machine& m, u16 segment, const RMREGS& rm) {
    const u32 copy = static_cast<u32>(segment) << 4;
    if (copy < memory_map::DOS_MEMORY || copy + pci_cfg::ROM_WINDOW_SIZE > memory_map::VGA_WINDOWS) return nullptr;
    const u8 bus = static_cast<u8>(rm.eax >> 8), devfn = static_cast<u8>(rm.eax);
    for (auto& b : m.boards()) {
        if (b->bus() != bus || b->devfn() != devfn || !b->powered() || !b->desc().rom) continue;
        if (std::memcmp(m.lin_base() + copy, b->rom_window_image().data(), ROM_COMPARED) == 0) return b.get();
    }
    return nullptr;
}

// The ROM's initialisation: the board becomes an initialised VGA device and
// the call is kept.  AX = 0 and no carry when it ran.
bool run_rom_init(Machine& m, RMREGS& rm) {
    if (rm.ip != ROM_INIT_ENTRY) return false;
    Adapter* board = rom_copy_of(m, rm.cs, rm);
    if (board == nullptr) return false;
    board->rom_initialised();
    m.dpmi().rom_inits.push_back({rm.cs, board->bus(), board->devfn()});
    rm.eax &= 0xFFFF0000u;
    rm.flags = static_cast<u16>(rm.flags & ~PLAT_CARRY);
    return true;
}

// 0301h: a far call to the real-mode procedure at CS:IP of the record at
// ES:EDI.  The simulated PC runs no real-mode code: the procedures it knows
// are the XMS driver's entry and a board ROM's initialisation entry in a
// DOS-memory copy of that ROM.
void call_real_mode_procedure(Machine& m, REGS& r) {
    const u32 at = r.x.edi;
    if (u64(at) + sizeof(RMREGS) > Machine::RAM_TOP) return fail(r, INVALID_VALUE);
    RMREGS rm;
    std::memcpy(&rm, m.lin_base() + at, sizeof rm);
    const InterruptService& xms = m.interrupts().xms_entry;
    if (xms && rm.cs == memory_map::XMS_ENTRY_SEGMENT && rm.ip == memory_map::XMS_ENTRY_OFFSET)
        real_mode_service(xms, rm);
    else if (!run_rom_init(m, rm))
        return fail(r, INVALID_VALUE);
    std::memcpy(m.lin_base() + at, &rm, sizeof rm);
}

// 0501h: a zeroed block of BX:CX bytes; linear address in BX:CX, handle in
// SI:DI.
void allocate_memory_block(Machine& m, REGS& r) {
    DpmiState& d = m.dpmi();
    const u32 bytes = pair(r.w.bx, r.w.cx);
    const NoDpmiMemory* refused = m.desc().fault<NoDpmiMemory>();
    const u32 lin = refused != nullptr && bytes >= refused->bytes ? 0 : d.ram.alloc(bytes, 0x1000);
    if (!lin) return fail(r, PHYSICAL_MEMORY_UNAVAILABLE);
    std::memset(m.lin_base() + lin, 0, bytes);
    const u32 handle = ++d.handles;
    d.blocks.emplace_back(handle, lin);
    r.w.bx = static_cast<u16>(lin >> 16);
    r.w.cx = static_cast<u16>(lin);
    r.w.si = static_cast<u16>(handle >> 16);
    r.w.di = static_cast<u16>(handle);
}

// 0502h: frees the block of handle SI:DI.
void free_memory_block(Machine& m, REGS& r) {
    DpmiState& d = m.dpmi();
    const u32 handle = pair(r.w.si, r.w.di);
    for (size_t i = 0; i < d.blocks.size(); ++i)
        if (d.blocks[i].first == handle) {
            d.ram.free(d.blocks[i].second);
            d.blocks.erase(d.blocks.begin() + static_cast<long>(i));
            return;
        }
    fail(r, INVALID_HANDLE);
}

// 0800h: maps SI:DI bytes at physical BX:CX; linear address in BX:CX.
void map_physical_address(Machine& m, REGS& r) {
    const u32 lin = m.map_physical(pair(r.w.bx, r.w.cx), pair(r.w.si, r.w.di));
    if (!lin) return fail(r, INVALID_VALUE);
    r.w.bx = static_cast<u16>(lin >> 16);
    r.w.cx = static_cast<u16>(lin);
}

// 0801h: unmaps the mapping at linear BX:CX.
void free_physical_mapping(Machine& m, REGS& r) {
    if (!m.unmap_physical(pair(r.w.bx, r.w.cx))) fail(r, INVALID_LINEAR_ADDRESS);
}

struct DpmiFunction {
    u16 ax;
    void (*call)(Machine& m, REGS& r);
};
constexpr DpmiFunction FUNCTIONS[] = {
    {0x0002, segment_to_selector},   {0x0100, allocate_dos_memory},
    {0x0101, free_dos_memory},       {0x0200, get_real_mode_vector},
    {0x0201, set_real_mode_vector},  {0x0300, simulate_real_mode_interrupt},
    {0x0301, call_real_mode_procedure},
    {0x0501, allocate_memory_block}, {0x0502, free_memory_block},
    {0x0800, map_physical_address},  {0x0801, free_physical_mapping},
};
}  // namespace

void install_dpmi(Machine& m, InterruptTable& t) {
    t.vectors[0x31] = [&m](REGS& r, SREGS&) {
        set_carry(r, false);
        for (const DpmiFunction& f : FUNCTIONS)
            if (f.ax == r.w.ax) return f.call(m, r);
        fail(r, UNSUPPORTED_FUNCTION);
    };
}

}  // namespace sim
