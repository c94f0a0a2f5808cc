// The BIOS, DOS and DPMI services of the simulated PC: an interrupt table
// that the install_<service> functions fill when the machine is built, one
// file per service family.
#pragma once
#include <functional>

#include "platform/platform.h"

namespace sim {

class Machine;
class Adapter;

using InterruptService = std::function<void(REGS& r, SREGS& s)>;

struct InterruptTable {
    // By interrupt number.  An empty entry returns with the registers as
    // they were.
    InterruptService vectors[256];
    // The maker's extended video-BIOS services (int 10h, AH = 0xA0 + BIOS
    // instance).  Empty: AH = 1 on return (not supported).
    InterruptService video_bios_extended;
    // The XMS driver's far entry (XMS_ENTRY_SEGMENT:XMS_ENTRY_OFFSET), reached
    // by a DPMI far call.  Empty: no driver.
    InterruptService xms_entry;
};

// int 10h with the extended services of the maker's boards (video_bios.cpp).
// Sets the power-on text mode 3 in the BIOS data area.
void install_video_bios(Machine& m, InterruptTable& t);
// int 16h (keyboard_bios.cpp).
void install_keyboard_bios(Machine& m, InterruptTable& t);
// int 1Ah: the tick count and the PCI BIOS (time_pci_bios.cpp).
void install_time_and_pci_bios(Machine& m, InterruptTable& t);
// int 21h (dos.cpp).
void install_dos(Machine& m, InterruptTable& t);
// int 31h (dpmi.cpp).
void install_dpmi(Machine& m, InterruptTable& t);
// int 11h equipment and 15h system services (system_bios.cpp).
void install_system_bios(Machine& m, InterruptTable& t);
// int 2Fh multiplex with the Windows and XMS checks, the XMS driver and its
// entry, and an expanded-memory manager's header behind int 67h when one is
// described (resident_drivers.cpp).
void install_resident_drivers(Machine& m, InterruptTable& t);
// int 33h: the mouse driver when one is described (mouse.cpp).
void install_mouse(Machine& m, InterruptTable& t);
// int 10h AH = 0Eh: console output as character cells; on the monochrome
// adapter while the BIOS data area describes it (teletype.cpp).
void teletype_output(Machine& m, REGS& r);
// Int 10h AH = 09h: character and attribute at the page-0 cursor (teletype.cpp).
void write_char_attr(Machine& m, REGS& r);

// The text-mode part of a BIOS mode set: the BIOS data area and blank text
// pages (video_bios.cpp).
void set_bios_text_mode(Machine& m, u8 mode);
// The board that answers a video-BIOS instance, or null (video_bios.cpp).
Adapter* board_of_bios_instance(Machine& m, int instance);

// The video BIOS's display routing (bios_routing.cpp): the board's routing
// state and scratch bytes at power-up, the ROM's display and panel tables,
// and the routing and panel calls (AL = 14h, 15h, 80h, 82h-84h).  A routing
// call returns true when it answers AH = 0; is_routing_call tells them from
// the other extended services.
struct BoardDesc;
void install_bios_routing(Adapter& b);
void build_rom_display_tables(const BoardDesc& d, std::vector<u8>& rom, u32 info_table);
bool is_routing_call(u8 function);
bool routing_call(Machine& m, Adapter& b, REGS& r);
// The TV-standard service (AX = A016h, bios_routing.cpp): true when it
// answers AH = 0.
bool is_tv_standard_call(const REGS& r);
bool tv_standard_call(Machine& m, REGS& r);

inline void set_carry(REGS& r, bool c) { r.x.cflag = c ? PLAT_CARRY : 0; }

}  // namespace sim
