// The BIOS, DOS and DPMI services of the simulated PC.
#include <cstring>

#include "adapter.h"
#include "machine.h"
#include "vga.h"

namespace sim {

namespace {
void set_carry(REGS& r, bool c) { r.x.cflag = c ? PLAT_CARRY : 0; }

// Text modes the BIOS knows: mode -> columns, rows, memory.
struct TextMode {
    u8 mode, cols, rows;
    u32 mem;
};
constexpr TextMode TEXT_MODES[] = {
    {0, 40, 25, 0xB8000}, {1, 40, 25, 0xB8000}, {2, 80, 25, 0xB8000}, {3, 80, 25, 0xB8000}, {7, 80, 25, 0xB0000},
};
}  // namespace

// Fills the BIOS data area for any mode number, graphics modes included. A mode missing from
// TEXT_MODES keeps 80 columns, 25 rows and mem 0, and mem 0 means no text memory is blanked.
void Machine::set_text_mode(u8 mode) {
    u8* low = lin_base_;
    low[BDA_VIDEO_MODE] = mode;
    u16 cols = 80;
    u8 rows = 25;
    u32 mem = 0;
    for (const TextMode& t : TEXT_MODES)
        if (t.mode == mode) {
            cols = t.cols;
            rows = t.rows;
            mem = t.mem;
        }
    // 320 pixels at 8 to a character make 40 columns.
    if (mode == 0x13) cols = 40;
    std::memcpy(low + BDA_COLUMNS, &cols, 2);
    // The BIOS data area holds the number of the last row, so 25 rows are stored as 24.
    low[BDA_ROWS] = static_cast<u8>(rows - 1);
    // Homes the cursors of all eight pages, two bytes each.
    std::memset(low + BDA_CURSOR, 0, 16);
    u16 crtc = mode == 7 ? 0x3B4 : 0x3D4;
    std::memcpy(low + BDA_CRTC_PORT, &crtc, 2);
    if (mem) {
        // Each cell is a character and its attribute; 07h is light grey on black. The 4000h bytes
        // span 16 KB.
        for (u32 i = 0; i < 0x4000; i += 2) {  // blank the text pages
            low[mem + i] = ' ';
            low[mem + i + 1] = 0x07;
        }
    }
}

// The common entry for protected-mode callers and, through real_mode_interrupt, for reflected
// ones. Each call is charged to the clock before dispatch, and an interrupt number without a case
// leaves the registers as they were.
void Machine::interrupt(int no, REGS& r, SREGS& s) {
    clock_.cost(5000);
    switch (no) {
        case 0x10:
            int10(r, s);
            break;
        case 0x11: {
            u16 eq;
            std::memcpy(&eq, lin_base_ + BDA_EQUIPMENT, 2);
            r.w.ax = eq;
            break;
        }
        case 0x15:
            r.h.ah = 0x86;  // function not supported
            set_carry(r, true);
            break;
        case 0x16:
            int16(r);
            break;
        case 0x1A:
            int1a(r);
            break;
        case 0x21:
            int21(r);
            break;
        case 0x2F:
            if (r.w.ax == 0x1600) {  // Windows enhanced-mode check
                // AL is the major and AH the minor version, so 4 and 0 report Windows 4.0; AL = 0
                // reports no enhanced mode.
                r.h.al = desc_.windows ? 0x04 : 0x00;
                r.h.ah = desc_.windows ? 0x00 : r.h.ah;
            } else if (r.w.ax == 0x4300) {  // XMS installation check
                // 80h in AL is the answer that says an XMS driver is present.
                r.h.al = desc_.xms ? 0x80 : 0x00;
            }
            break;
        case 0x31:
            int31(r, s);
            break;
        case 0x33:
            if (r.w.ax == 0x0000) {
                // FFFFh in AX says a mouse driver is installed, and BX gives its button count.
                r.w.ax = desc_.mouse ? 0xFFFF : 0x0000;
                r.w.bx = desc_.mouse ? 2 : 0;
            }
            break;
        default:
            break;
    }
}

void Machine::int10(REGS& r, SREGS& s) {
    u8* low = lin_base_;
    // These function numbers belong to the adapter's own video BIOS and go to its hook when one is
    // set; they never reach the standard functions below.
    if (r.h.ah >= 0xA0 && r.h.ah <= 0xAF) {
        if (video_bios_extended)
            video_bios_extended(r, s);
        else
            r.h.ah = 0x01;  // not supported
        return;
    }
    switch (r.h.ah) {
        case 0x00:  // set mode: the text modes, 10h and 13h
            // Bit 7 of the mode number asks a BIOS to keep display memory. It is masked off, so
            // 83h sets mode 3 and blanks the text pages just like 03h.
            set_text_mode(r.h.al & 0x7F);
            vga_mem_->set_mode(r.h.al & 0x7F);
            break;
        case 0x01:  // cursor shape
            break;
        case 0x02:  // cursor position
            // Each page has a column byte followed by a row byte; masking BH to 0-7 keeps the
            // index inside the 16 bytes that a mode set clears.
            low[BDA_CURSOR + 2 * (r.h.bh & 7)] = r.h.dl;
            low[BDA_CURSOR + 2 * (r.h.bh & 7) + 1] = r.h.dh;
            break;
        case 0x03:
            r.h.dl = low[BDA_CURSOR + 2 * (r.h.bh & 7)];
            r.h.dh = low[BDA_CURSOR + 2 * (r.h.bh & 7) + 1];
            r.w.cx = 0x0607;
            break;
        case 0x0F: {  // get mode
            u16 cols;
            std::memcpy(&cols, low + BDA_COLUMNS, 2);
            r.h.al = low[BDA_VIDEO_MODE];
            r.h.ah = static_cast<u8>(cols);
            r.h.bh = 0;
            break;
        }
        case 0x11:  // character generator: text-mode fonts set the rows
            switch (r.h.al) {
                // The value stored is rows less one: 400 lines / 14 = 28 rows, stored as 27. The
                // screen contents and cursors stay as they are.
                case 0x01: case 0x11: low[BDA_ROWS] = 27; break;  // 8x14: 28 rows on 400 lines
                case 0x02: case 0x12: low[BDA_ROWS] = 49; break;  // 8x8: 50 rows
                case 0x04: case 0x14: low[BDA_ROWS] = 24; break;  // 8x16: 25 rows
                case 0x30:                                        // font information
                    // CX is the character height in scan lines: 14 in monochrome text, 16 in other
                    // modes.
                    r.w.cx = low[BDA_VIDEO_MODE] == 7 ? 14 : 16;
                    r.h.dl = low[BDA_ROWS];
                    break;
                default: break;
            }
            break;
        case 0x12:
            if (r.h.bl == 0x10) {  // EGA information
                // Monochrome is reported only when the PC is described as such and mode 7 is also
                // the current mode.
                r.h.bh = desc_.mono && low[BDA_VIDEO_MODE] == 7 ? 1 : 0;
                r.h.bl = 3;  // 256 KB
                r.w.cx = 0x0009;
            } else if (r.h.bl == 0x30) {  // scan lines
                r.h.al = 0x12;
            }
            break;
        case 0x1A:  // display combination
            if (r.h.al == 0) {
                r.h.al = 0x1A;
                r.h.bl = 0x08;  // VGA colour
                r.h.bh = desc_.mono ? 0x01 : 0x00;
            }
            break;
        default:
            break;
    }
}

void Machine::int16(REGS& r) {
    switch (r.h.ah) {
        case 0x00:
        case 0x10: {
            // An extended key arrives from the keyboard as two values, a 0 and then its scan code.
            // It is returned as AL = 0 with the scan code in AH; an ordinary key returns its
            // character with AH = 0.
            int k = keyboard_.get();
            if (k == 0) {
                r.h.al = 0;
                r.h.ah = static_cast<u8>(keyboard_.get());
            } else {
                r.h.al = static_cast<u8>(k);
                r.h.ah = 0;
            }
            break;
        }
        case 0x01:
        case 0x11:
            clock_.poll();
            // ZF is not modelled: AX = 0 means no key.
            if (keyboard_.hit()) {
                // Looking at a key means taking it out and putting it back. An extended key is two
                // values, so both are folded into one for unget: scan code 3Bh goes back as 13Bh.
                int k = keyboard_.get();
                int scan = k == 0 ? keyboard_.get() : 0;
                if (k == 0)
                    keyboard_.unget(0x100 | scan);
                else
                    keyboard_.unget(k);
                r.h.al = static_cast<u8>(k);
                r.h.ah = static_cast<u8>(scan);
                // A key whose character and scan code are both 0 would otherwise read as no key at
                // all.
                if (r.w.ax == 0) r.w.ax = 0xE000;  // never a zero for a key
            } else {
                r.w.ax = 0;
            }
            break;
        default:
            break;
    }
}

// Serves the tick count (AH = 00h) and the PCI BIOS (AH = B1h, with the function in AL). Other
// functions return with the registers untouched.
void Machine::int1a(REGS& r) {
    if (r.h.ah == 0x00) {  // tick count
        u32 t = clock_.bios_ticks();
        // The count in the BIOS data area is refreshed here, so code reading it directly after
        // this call sees the same value.
        std::memcpy(lin_base_ + BDA_TICKS, &t, 4);
        r.w.cx = static_cast<u16>(t >> 16);
        r.w.dx = static_cast<u16>(t);
        // AL is the midnight flag; no rollover is ever reported.
        r.h.al = 0;
        return;
    }
    if (r.h.ah != 0xB1) return;
    // This comes on top of the charge interrupt() has already made.
    clock_.cost(2000);
    auto fault_for = [&](u8 bus, u8 devfn, u32 reg) {
        // A register value of 100h in the fault matches every register, as real offsets end at
        // FFh. Any other value must equal the start of the access: a fault at 12h does not hit a
        // dword access at 10h.
        for (const Fault& f : desc_.faults)
            if (f.kind == FaultKind::PciFail && f.a == bus && f.b == devfn && (f.c == 0x100 || f.c == reg))
                return true;
        return false;
    };
    const u8 bus = r.h.bh, devfn = r.h.bl;
    const u32 reg = r.w.di;
    PciFunction* fn = pci_.find(bus, devfn);
    // Carry is cleared first, so the success paths simply return and only failures set it.
    set_carry(r, false);
    switch (r.h.al) {
        case 0x01:  // installation check
            r.h.ah = 0;
            r.h.al = 0x01;
            // The interface version in BCD, 2.10.
            r.w.bx = 0x0210;
            r.h.cl = 1;  // last bus
            r.x.edx = 0x20494350;  // "PCI "
            return;
        case 0x02: {  // find device
            // idx counts the functions whose vendor (DX) and device (CX) both match, so SI = 1
            // returns the second match. The key holds the bus above the low byte and devfn in it:
            // 0108h is bus 1, device 1, function 0.
            u16 idx = 0;
            for (auto& [key, f] : pci_.functions()) {
                if (f->read16(0) == r.w.dx && f->read16(2) == r.w.cx) {
                    if (idx++ == r.w.si) {
                        r.h.bh = static_cast<u8>(key >> 8);
                        r.h.bl = static_cast<u8>(key);
                        r.h.ah = 0;
                        return;
                    }
                }
            }
            // 86h is the PCI BIOS code for device not found; a caller counting SI upwards stops
            // here.
            r.h.ah = 0x86;
            set_carry(r, true);
            return;
        }
        case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: {
            const int width = (r.h.al == 0x08 || r.h.al == 0x0B) ? 1 : (r.h.al == 0x09 || r.h.al == 0x0C) ? 2 : 4;
            const bool write = r.h.al >= 0x0B;
            // The width mask tests alignment: a dword at 12h gives 12h & 3 = 2 and is refused. An
            // injected fault fails with the same code as a bad register.
            if (reg > 0xFF || (reg & static_cast<u32>(width - 1)) || fault_for(bus, devfn, reg)) {
                r.h.ah = 0x87;  // bad register number
                set_carry(r, true);
                return;
            }
            r.h.ah = 0;
            const u8 at = static_cast<u8>(reg);
            // Recorded before the function is looked at, so accesses to an empty slot are logged
            // too, while refused ones are not. Bus 1, devfn 08h, register 10h is logged as
            // 010810h. A read is logged with value 0.
            record(AccessRecord::Config, write, width, static_cast<u32>(bus << 16 | devfn << 8 | at),
                   write ? r.x.ecx : 0);
            if (write) {
                // A write to an absent function is dropped yet succeeds, and a read gives all
                // ones, as on a PCI bus where nothing answers. Probing code depends on that.
                if (!fn) return;
                if (width == 1) fn->write8(at, r.h.cl);
                if (width == 2) fn->write16(at, r.w.cx);
                if (width == 4) fn->write32(at, r.x.ecx);
            } else if (width == 1) {
                r.h.cl = fn ? fn->read8(at) : 0xFF;
            } else if (width == 2) {
                r.w.cx = fn ? fn->read16(at) : 0xFFFF;
            } else {
                r.x.ecx = fn ? fn->read32(at) : 0xFFFFFFFFu;
            }
            return;
        }
        default:
            r.h.ah = 0x81;  // function not supported
            set_carry(r, true);
            return;
    }
}

void Machine::int21(REGS& r) {
    switch (r.h.ah) {
        case 0x2C: {  // get time
            u32 hund = 0;
            u32 secs = clock_.seconds_of_day(&hund);
            // 45296 seconds come out as 12:34:56.
            r.h.ch = static_cast<u8>(secs / 3600);
            r.h.cl = static_cast<u8>(secs / 60 % 60);
            r.h.dh = static_cast<u8>(secs % 60);
            r.h.dl = static_cast<u8>(hund);
            break;
        }
        case 0x2A:  // get date: a fixed date on the simulated PC
            r.w.cx = 2000;
            r.h.dh = 1;
            r.h.dl = 1;
            // Day 6 is Saturday, counting from Sunday as 0, which matches 1 January 2000.
            r.h.al = 6;
            break;
        case 0x30:  // DOS version 6.22
            r.h.al = 6;
            r.h.ah = 22;
            break;
        default:
            break;
    }
}

// DPMI services, selected by the whole of AX. Carry starts clear, and each failing path sets it
// with an error code in AX. 32-bit values travel as pairs of 16-bit registers, high half first.
void Machine::int31(REGS& r, SREGS& s) {
    set_carry(r, false);
    switch (r.w.ax) {
        case 0x0002: {  // segment to selector
            u16 seg = r.w.bx;
            // A segment that already has a selector gets the same one back, so repeated calls do
            // not use up selectors. The search also covers selectors given out with DOS memory
            // blocks.
            for (auto& [sel, sg] : selectors_)
                if (sg == seg) {
                    r.w.ax = sel;
                    return;
                }
            u16 sel = next_selector_;
            // Selectors advance by 8 because their low three bits hold the table and privilege
            // level, not the index.
            next_selector_ = static_cast<u16>(next_selector_ + 8);
            selectors_.emplace_back(sel, seg);
            r.w.ax = sel;
            return;
        }
        case 0x0100: {  // allocate DOS memory
            u32 bytes = static_cast<u32>(r.w.bx) * 16;
            // BX counts 16-byte paragraphs, so 10h asks for 256 bytes; a request for 0 still takes
            // one paragraph. The 16-byte alignment lets the address become a segment without
            // losing bits.
            u32 lin = desc_.fault(FaultKind::NoDosMemory) ? 0 : conventional_.alloc(bytes ? bytes : 16, 16);
            if (!lin) {
                r.w.ax = 0x0008;  // insufficient memory
                // On failure BX is the largest block available; 0 tells the caller that a smaller
                // request will not help.
                r.w.bx = 0;
                set_carry(r, true);
                return;
            }
            u16 seg = static_cast<u16>(lin >> 4);
            u16 sel = next_selector_;
            next_selector_ = static_cast<u16>(next_selector_ + 8);
            selectors_.emplace_back(sel, seg);
            // The caller gets both names of the block: the segment for real-mode code, and the
            // selector, which is what freeing it takes.
            r.w.ax = seg;
            r.w.dx = sel;
            return;
        }
        case 0x0101: {  // free DOS memory
            // An entry is erased only if the allocator also accepts its address, found by turning
            // the segment back into a linear one. If none qualifies, the selector is reported as
            // invalid.
            for (size_t i = 0; i < selectors_.size(); ++i)
                if (selectors_[i].first == r.w.dx && conventional_.free(static_cast<u32>(selectors_[i].second) << 4)) {
                    selectors_.erase(selectors_.begin() + static_cast<long>(i));
                    return;
                }
            r.w.ax = 0x8022;  // invalid selector
            set_carry(r, true);
            return;
        }
        case 0x0200:  // get real-mode interrupt vector
            // A vector is four bytes, offset then segment: vector 21h sits at 84h, with DX taking
            // the offset and CX the segment.
            std::memcpy(&r.w.dx, lin_base_ + 4 * r.h.bl, 2);
            std::memcpy(&r.w.cx, lin_base_ + 4 * r.h.bl + 2, 2);
            return;
        case 0x0201:  // set real-mode interrupt vector
            std::memcpy(lin_base_ + 4 * r.h.bl, &r.w.dx, 2);
            std::memcpy(lin_base_ + 4 * r.h.bl + 2, &r.w.cx, 2);
            return;
        case 0x0300: {  // simulate real-mode interrupt
            u32 at = r.x.edi;  // ES is the flat data selector
            (void)s;
            // The sum is made in 64 bits so that an EDI near 4 GB cannot wrap around and pass the
            // test.
            if (u64(at) + sizeof(RMREGS) > RAM_TOP) {
                r.w.ax = 0x8021;
                set_carry(r, true);
                return;
            }
            RMREGS rm;
            // The handler works on a copy, which is written back once it returns. The reflected
            // call goes through interrupt() again, so the clock is charged for both the 31h and
            // the inner interrupt.
            std::memcpy(&rm, lin_base_ + at, sizeof rm);
            real_mode_interrupt(r.h.bl, rm);
            std::memcpy(lin_base_ + at, &rm, sizeof rm);
            return;
        }
        case 0x0501: {  // allocate memory block
            // BX = 0010h with CX = 0 asks for 1 MB. The block is aligned to a 4 KB page.
            u32 bytes = static_cast<u32>(r.w.bx) << 16 | r.w.cx;
            u32 lin = ram_.alloc(bytes, 0x1000);
            if (!lin) {
                r.w.ax = 0x8013;  // physical memory unavailable
                set_carry(r, true);
                return;
            }
            std::memset(lin_base_ + lin, 0, bytes);
            // The handle is a running number unrelated to the address, and dpmi_blocks_ ties the
            // two together. It goes back in SI:DI, the linear address in BX:CX.
            u32 handle = ++dpmi_handles_;
            dpmi_blocks_.emplace_back(handle, lin);
            r.w.bx = static_cast<u16>(lin >> 16);
            r.w.cx = static_cast<u16>(lin);
            r.w.si = static_cast<u16>(handle >> 16);
            r.w.di = static_cast<u16>(handle);
            return;
        }
        case 0x0502: {  // free memory block
            // Only the handle finds the block; the linear address is not accepted here.
            u32 handle = static_cast<u32>(r.w.si) << 16 | r.w.di;
            for (size_t i = 0; i < dpmi_blocks_.size(); ++i)
                if (dpmi_blocks_[i].first == handle) {
                    ram_.free(dpmi_blocks_[i].second);
                    dpmi_blocks_.erase(dpmi_blocks_.begin() + static_cast<long>(i));
                    return;
                }
            r.w.ax = 0x8023;  // invalid handle
            set_carry(r, true);
            return;
        }
        case 0x0800: {  // physical address mapping
            u32 phys = static_cast<u32>(r.w.bx) << 16 | r.w.cx;
            // The size is in bytes. The linear address that comes back replaces the physical one
            // in BX:CX, and function 0801h takes it to undo the mapping.
            u32 size = static_cast<u32>(r.w.si) << 16 | r.w.di;
            u32 lin = map_physical(phys, size);
            if (!lin) {
                r.w.ax = 0x8021;  // invalid value
                set_carry(r, true);
                return;
            }
            r.w.bx = static_cast<u16>(lin >> 16);
            r.w.cx = static_cast<u16>(lin);
            return;
        }
        case 0x0801: {  // free physical address mapping
            u32 lin = static_cast<u32>(r.w.bx) << 16 | r.w.cx;
            if (!unmap_physical(lin)) {
                r.w.ax = 0x8025;  // invalid linear address
                set_carry(r, true);
            }
            return;
        }
        default:
            r.w.ax = 0x8001;  // unsupported function
            set_carry(r, true);
            return;
    }
}

// Carries a real-mode register block through the same services as protected-mode calls. The
// registers are copied in, interrupt() runs, and the results are copied back.
void Machine::real_mode_interrupt(int no, RMREGS& rm) {
    REGS r{};
    r.x.eax = rm.eax;
    r.x.ebx = rm.ebx;
    r.x.ecx = rm.ecx;
    r.x.edx = rm.edx;
    r.x.esi = rm.esi;
    r.x.edi = rm.edi;
    // Carry is the only flag that passes in either direction; the other bits of the caller's flags
    // survive unchanged.
    r.x.cflag = rm.flags & PLAT_CARRY;
    SREGS s{rm.es, rm.cs, rm.ss, rm.ds, rm.fs, rm.gs};
    interrupt(no, r, s);
    rm.eax = r.x.eax;
    rm.ebx = r.x.ebx;
    rm.ecx = r.x.ecx;
    rm.edx = r.x.edx;
    rm.esi = r.x.esi;
    rm.edi = r.x.edi;
    rm.flags = static_cast<u16>((rm.flags & ~PLAT_CARRY) | (r.x.cflag & PLAT_CARRY));
    // Of the segment registers only ES and DS are returned; the caller's CS, SS, FS and GS stay as
    // given.
    rm.es = s.es;
    rm.ds = s.ds;
}

}  // namespace sim
