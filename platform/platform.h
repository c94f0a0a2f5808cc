// The DOS / BIOS / DPMI / port / MMIO services the suite calls.
//
// The suite was written for a 32-bit flat protected-mode DOS program.  This
// layer gives it the same services: software interrupts with a register
// record, a 32-bit linear address space, port I/O, memory-mapped register
// access, the keyboard, the BIOS tick counter and one exit path.  Everything
// is answered by the simulated PC (platform/sim), which the suite never
// includes directly.
//
// Linear addresses are u32 everywhere; plat_lin() is the only way to turn one
// into a host pointer.  Registers are never reached through plat_lin(): use
// the plat_mmio_* calls, which dispatch to the device owning the address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "inc/qrl_types.h"

// ---------------------------------------------------------------------------
// Register records
// ---------------------------------------------------------------------------
// The protected-mode interrupt register record, with 32-, 16- and 8-bit views
// of the general registers laid over one another as on the x86.
struct DWORDREGS {
    u32 eax, ebx, ecx, edx, esi, edi;
    u32 cflag;
};
struct WORDREGS {
    u16 ax, _ax_hi, bx, _bx_hi, cx, _cx_hi, dx, _dx_hi, si, _si_hi, di, _di_hi;
    u32 cflag;
};
struct BYTEREGS {
    u8 al, ah;
    u16 _ax_hi;
    u8 bl, bh;
    u16 _bx_hi;
    u8 cl, ch;
    u16 _cx_hi;
    u8 dl, dh;
    u16 _dx_hi;
};
union REGS {
    DWORDREGS x;
    WORDREGS w;
    BYTEREGS h;
};
struct SREGS {
    u16 es, cs, ss, ds, fs, gs;
};

// The DPMI real-mode call structure (function 0300h), 50 bytes.
#pragma pack(push, 1)
struct RMREGS {
    u32 edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    u16 flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RMREGS) == 50, "DPMI real-mode record is 50 bytes");

constexpr u32 PLAT_CARRY = 1;  // carry bit in REGS::x.cflag and RMREGS::flags

// Issue a protected-mode software interrupt.  Returns out->x.eax.
int int386(int intno, const REGS* in, REGS* out);
int int386x(int intno, const REGS* in, REGS* out, SREGS* sregs);
// The program's flat data selector (what DS and ES hold).
u16 plat_data_selector();

// A 512-byte transfer buffer in the low megabyte reserved by the extender,
// for records that a service reads through a segment:offset or ES:EDI.
u32 plat_transfer_buffer();
constexpr u32 PLAT_TRANSFER_SIZE = 512;

// ---------------------------------------------------------------------------
// Linear memory
// ---------------------------------------------------------------------------
namespace plat_detail {
extern u8* lin_base;
extern bool mem_hooks;
void mem_sync();
}  // namespace plat_detail

// Host pointer for a linear address of plain memory (RAM, the low megabyte,
// video memory and ROM images mapped by DPMI).  One addition; memory faults
// injected into the simulated PC are brought up to date here.
inline u8* plat_lin(u32 linear) {
    if (plat_detail::mem_hooks) plat_detail::mem_sync();
    return plat_detail::lin_base + linear;
}
template <class T>
inline T* plat_lin_as(u32 linear) {
    return reinterpret_cast<T*>(plat_lin(linear));
}

// Little-endian peek/poke of plain linear memory (BIOS data area and such).
u8 plat_peek8(u32 linear);
u16 plat_peek16(u32 linear);
u32 plat_peek32(u32 linear);
void plat_poke8(u32 linear, u8 v);
void plat_poke16(u32 linear, u16 v);
void plat_poke32(u32 linear, u32 v);

// ---------------------------------------------------------------------------
// Memory-mapped registers
// ---------------------------------------------------------------------------
u8 plat_mmio_read8(u32 linear);
u16 plat_mmio_read16(u32 linear);
u32 plat_mmio_read32(u32 linear);
void plat_mmio_write8(u32 linear, u8 v);
void plat_mmio_write16(u32 linear, u16 v);
void plat_mmio_write32(u32 linear, u32 v);

// ---------------------------------------------------------------------------
// Port I/O
// ---------------------------------------------------------------------------
u8 plat_inp(u16 port);
u16 plat_inpw(u16 port);
u32 plat_inpd(u16 port);
void plat_outp(u16 port, u8 v);
void plat_outpw(u16 port, u16 v);
void plat_outpd(u16 port, u32 v);

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------
// BIOS data area addresses the suite reads.
constexpr u32 BDA_EQUIPMENT = 0x410;
constexpr u32 BDA_VIDEO_MODE = 0x449;
constexpr u32 BDA_COLUMNS = 0x44A;
constexpr u32 BDA_CURSOR = 0x450;
constexpr u32 BDA_CRTC_PORT = 0x463;
constexpr u32 BDA_TICKS = 0x46C;
constexpr u32 BDA_MIDNIGHT = 0x470;
constexpr u32 BDA_ROWS = 0x484;
constexpr u32 BDA_VIDEO_CTL = 0x487;
constexpr u32 BDA_VIDEO_SWITCHES = 0x489;

// The BIOS tick counter (18.2065 Hz, dword at 0x46C), brought up to date.
// A program that polls it makes simulated time pass.
u32 plat_ticks();

// The C library's clocks, from the same clock: calendar time in whole
// seconds (rounded to the nearest, as time() gives it), and the program's
// millisecond clock (clock() with CLOCKS_PER_SEC 1000).  Both are polls: a
// program waiting on them makes simulated time pass.
u32 plat_time();
u32 plat_clock_ms();
// RDTSC: the processor's time-stamp counter, 1 GHz on the simulated PC.
u64 plat_rdtsc();

// ---------------------------------------------------------------------------
// Keyboard (the C library's console key calls)
// ---------------------------------------------------------------------------
// 1 when a key is waiting.
int plat_kbhit();
// The next key; an extended key comes as 0, then its scan code on the next
// call.  When no key can ever come, prints "No keyboard input left." and
// ends the program with exit code 4 (unless plat_endings says otherwise).
int plat_getch();
// Push one key back; it is the next plat_getch() / plat_kbhit().
void plat_ungetch(int key);

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------
// Writes screen bytes to standard output unchanged; on a terminal the bytes
// above 0x7F show as the code page 437 characters a DOS screen has for them.
void plat_console_write(const char* bytes, size_t count);
// True when the characters a program writes straight into the text screen
// (video BIOS AH=09h) show on standard output too, as they are written:
// standard output is a terminal, the operator's view of the screen.  A
// program that prints a text and then writes it again into the screen in
// colour leaves the second writing out there, or the text shows twice.
bool plat_screen_writes_on_console();

// ---------------------------------------------------------------------------
// Processor facilities
// ---------------------------------------------------------------------------
void plat_cli();
void plat_sti();
void plat_rdmsr(u32 msr, u32* edx, u32* eax);
void plat_wrmsr(u32 msr, u32 edx, u32 eax);
void plat_wbinvd();
// CPUID: EAX, EBX, ECX, EDX of the function.
void plat_cpuid(u32 function, u32 out[4]);
// PUSHFD / POPFD: the bits a CPU does not let change stay as they were.
u32 plat_read_eflags();
void plat_write_eflags(u32 value);
u32 plat_read_cr0();
u32 plat_read_cr3();
// SGDT: 16-bit limit then 32-bit linear base of the descriptor table.
void plat_sgdt(u8 out[6]);

// ---------------------------------------------------------------------------
// Monitor
// ---------------------------------------------------------------------------
// Called once each time the operator is asked for a verdict on the screen.
// When the machine has a monitor, it keeps a picture of what the active CRTC
// shows, named after the test and the mode; without one nothing happens.
void plat_monitor_verdict(const char* test, i32 xres, i32 yres, i32 bpp);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
// Opens a file of a fixed name as fopen does with `mode` ("r", "rb", "w",
// "wt", "a+", ...), and never waits: the open does not block when the name
// is a FIFO, and anything but a regular file (a FIFO, a device, a directory)
// is refused with null, whatever the mode.  A file opened to be written is
// only truncated once it is known to be a regular file.
std::FILE* plat_open_regular_file(const char* name, const char* mode);
// The same, refusing a name that is a symbolic link (its target is never
// opened, nor created).
std::FILE* plat_open_regular_file_nofollow(const char* name, const char* mode);
// Creates a new file of that name, read and written, only the user's (mode
// 0600): null when the name exists in any form, a dangling symbolic link too
// (then *exists is true), or cannot be created.
std::FILE* plat_create_new_file(const char* name, bool* exists);
// Empties an open file and puts its position at the start; false on failure.
bool plat_empty_file(std::FILE* f);
// A file being written that a run ended by a signal must not leave half
// written: while it is named here, SIGINT, SIGTERM, SIGHUP and SIGQUIT (those
// the program does not ignore) remove it, and the program then ends as the
// signal ends it.  One file at a time; null names none again (the file is
// complete, or gone).
void plat_remove_on_signal(const char* name);

// ---------------------------------------------------------------------------
// Program end
// ---------------------------------------------------------------------------
// Run at plat_exit() in reverse order of registration (log flushes).
void plat_at_exit(void (*fn)());
// The one exit path of every program.
[[noreturn]] void plat_exit(int code);

// Exit codes of our own beyond the programs'.
constexpr int PLAT_EXIT_ASSERT = 3;
constexpr int PLAT_EXIT_NO_KEYS = 4;

// The endings a program meets on its own, each a slot that whoever runs the
// code in another frame installs (the unit tests' fixture does, to fail the
// test instead of the whole test process).  The programs install nothing.
struct PlatEndings {
    // A key is awaited and none can ever come: the key script is used up (or
    // holds only keys behind a WAIT that a poll never passes) and no
    // terminal is read.  `wait` names the wait ("a read of a key", "a poll
    // for a key").  Returns the key that answers it.  Null: "No keyboard
    // input left." on standard error and exit code 4.
    int (*keys_used_up)(const char* wait) = nullptr;
};
extern PlatEndings plat_endings;

// The platform's process-wide state as at load: no exit hooks, no endings
// installed and no file to remove on a signal.  The current machine is not
// part of it: sim::shutdown() ends that.
void platform_reset_state();
// The part of plat_file.cpp: no file named, the signals' own actions back.
void plat_file_reset_state();
