// The video BIOS's display routing and panel services, the BIOS scratch
// bytes they go with, and the ROM's display and panel tables.
//
// Routing service a (AL = 14h, 15h) and b (AL = 82h, 83h, 84h), as the
// board description picks (`routing_service`):
//   14h / 83h  CX = output enables: accepted, no effect.  Every 14h call
//              also answers BH = the TV standard that A016h holds; with
//              CX = 0 it answers in CL bits 4 and 5 the board's TV
//              connections (`tv_connections`).
//   15h CH = 0 / 84h BH = 0  query: CL = the device mask of the last routing
//              set (at power-up `routing_outputs`, or the CRT alone).
//   15h CH = 1 / 84h BH = 1  set: CL = the device mask of one CRTC; it
//              replaces the mask the query answers.
//   82h BX = 0007h  CX = the expansion state; BX = 0107h stores CX.
//   80h  DX:DI = the panel table in the ROM image (both services).
// Any other form, the service the board does not have, and every routing
// call of a board with the fault `routing_fail`, answer AH = 1.
//
// The TV standard (AX = A016h), answered at AH = A0h whatever the ROM's
// instance, by the first board with a ROM: CH = 1 stores CL, CH = 0 answers
// the standard in CH and CL (at power-up `bios_tv_standard`).  Any other
// form, and every call to a board described without the service, answer
// AH = 1.
//
// The panel table: 16 words at +14h, the offsets (in the ROM's segment) of
// the panel records, all of them the one record of the board's LVDS panel
// (width at +19h, height at +1Bh).  The display table (information table
// word 38h, 0 when the board has none), also the multimedia table: byte 0
// the tuner type, byte 1 the audio chip byte, byte 2 the revision in its low
// nibble, byte 5 the video chip byte.
#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"
#include "platform/sim/pc/services.h"

namespace sim {

namespace {
constexpr u32 DISPLAY_TABLE = 0x280;
constexpr u32 PANEL_TABLE = 0x300;
constexpr u32 PANEL_RECORD = 0x340;
constexpr u32 PANEL_RECORD_SIZE = 0x20;

void put16(std::vector<u8>& rom, u32 at, u16 v) {
    rom[at] = static_cast<u8>(v & 0xFF);
    rom[at + 1] = static_cast<u8>(v >> 8);
}

bool service_a(const Adapter& b) { return b.desc().routing_service == RoutingService::A; }
bool service_b(const Adapter& b) { return b.desc().routing_service == RoutingService::B; }
}  // namespace

void build_rom_display_tables(const BoardDesc& d, std::vector<u8>& rom, u32 info_table) {
    if (rom.size() < PANEL_RECORD + PANEL_RECORD_SIZE) return;
    put16(rom, info_table + 0x38, d.display_table ? DISPLAY_TABLE : 0);
    if (d.display_table) {
        std::memset(&rom[DISPLAY_TABLE], 0, 0x10);
        rom[DISPLAY_TABLE] = d.tuner_type;
        rom[DISPLAY_TABLE + 1] = d.mm_audio_chip;
        rom[DISPLAY_TABLE + 2] = static_cast<u8>(d.display_table_revision & 0x0F);
        rom[DISPLAY_TABLE + 5] = d.mm_video_chip;
    }
    std::memset(&rom[PANEL_TABLE], 0, PANEL_RECORD + PANEL_RECORD_SIZE - PANEL_TABLE);
    for (u32 i = 0; i < 16; ++i) put16(rom, PANEL_TABLE + 0x14 + 2 * i, static_cast<u16>(PANEL_RECORD));
    put16(rom, PANEL_RECORD + 0x19, d.panel_width);
    put16(rom, PANEL_RECORD + 0x1B, d.panel_height);
}

void install_bios_routing(Adapter& b) {
    const BoardDesc& d = b.desc();
    const u8 crt = service_b(b) ? 0x02 : 0x01;
    b.bios_routing() = Adapter::BiosRouting{d.routing_outputs ? d.routing_outputs : crt, d.lcd_expansion};
    b.regs().write(mmio_reg::BIOS_3_SCRATCH + 2, 1, d.panel_index);
    b.bios_tv_standard() = d.tv_standard;
}

bool is_tv_standard_call(const REGS& r) { return r.h.ah == 0xA0 && r.h.al == 0x16; }

bool tv_standard_call(Machine& m, REGS& r) {
    Adapter* b = nullptr;
    for (auto& board : m.boards())
        if (b == nullptr && board->desc().rom) b = board.get();
    if (b == nullptr || !b->desc().tv_standard_service) return false;
    if (r.h.ch == 1) {
        b->bios_tv_standard() = r.h.cl;
        return true;
    }
    if (r.h.ch != 0) return false;
    r.h.ch = r.h.cl = b->bios_tv_standard();
    return true;
}

bool is_routing_call(u8 function) {
    return function == 0x14 || function == 0x15 || function == 0x80 || (function >= 0x82 && function <= 0x84);
}

bool routing_call(Machine& m, Adapter& b, REGS& r) {
    if (b.desc().routing_service == RoutingService::None || m.desc().fault<RoutingFail>(b.index())) return false;
    Adapter::BiosRouting& s = b.bios_routing();
    const u8 fn = r.h.al;
    if (fn == 0x80) {
        if (!b.desc().rom) return false;
        r.w.dx = static_cast<u16>(b.desc().rom_addr >> 4);
        r.w.di = static_cast<u16>(PANEL_TABLE);
        return true;
    }
    if (fn == 0x14) {
        if (!service_a(b)) return false;
        r.h.bh = b.bios_tv_standard();
        if (r.w.cx == 0) r.h.cl = static_cast<u8>((b.desc().tv_connections & 3) << 4);
        return true;
    }
    if (fn == 0x83) return service_b(b);
    if (fn == 0x15 || fn == 0x84) {
        if (fn == 0x15 ? !service_a(b) : !service_b(b)) return false;
        const u8 form = fn == 0x15 ? r.h.ch : r.h.bh;
        if (form == 0) {
            r.h.cl = s.mask;
            return true;
        }
        if (form != 1) return false;
        s.mask = r.h.cl;
        return true;
    }
    // 82h: the expansion state of service b.
    if (!service_b(b)) return false;
    if (r.w.bx == 0x0007) {
        r.w.cx = s.expansion;
        return true;
    }
    if (r.w.bx == 0x0107) {
        s.expansion = r.w.cx;
        return true;
    }
    return false;
}

}  // namespace sim
