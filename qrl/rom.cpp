// The video-BIOS service table.
#include "qrl/rom.h"

#include <cstring>

#include "qrl/dpmi.h"
#include "platform/platform.h"
#include "inc/zel_product.h"

namespace {
// Calls the video BIOS through a table of function pointers that can be switched between real
// routines and stubs. A real service loads a register block, passes it to bios_call, which
// overwrites it with the BIOS's answer, and unpacks the results from there. Services that exchange
// a block of data lend the BIOS a DosBuffer in conventional memory, which must live until the call
// and any copy out of it are done. The control record is shared state: it tells whether stubs are
// installed and which register form a mode set uses.
constexpr u32 ONE_MEGABYTE = 0x100000;
constexpr u32 SIGNATURE_WINDOW = 1024;  // start positions 0-1023
constexpr u32 SIGNATURE_LENGTH = 9;

// Issues the extended service: AH = 0xA0 | instance, AL = sub-function.
// Returns true when the BIOS answered AH = 0.
bool bios_call(i16 instance, u8 function, REGS& r) {
    // AH and AL are set here, so whatever a caller put in AX is lost. Just the low four bits of
    // the instance count: instance 1 gives AH = 0xA1.
    r.h.ah = static_cast<u8>(0xA0 | (instance & 0xF));
    r.h.al = function;
    REGS out{};
    int386(0x10, &r, &out);
    // The answer replaces the caller's registers even on failure, so callers test the result
    // before they use any of them.
    r = out;
    return r.h.ah == 0;
}

// Conventional memory for one call, freed when the call is done.
struct DosBuffer {
    u16 segment = 0, selector = 0;
    bool ok = false;
    explicit DosBuffer(u16 paragraphs) { ok = QRL_dos_alloc(paragraphs, &segment, &selector) != 0; }
    ~DosBuffer() {
        if (ok) QRL_dos_free(selector);
    }
    // Turns a real-mode segment into a linear address: 0x1234 becomes 0x12340.
    u32 linear() const { return static_cast<u32>(segment) << 4; }
};

// Stubs: succeed without touching the BIOS.
i16 stub_check(u32) { return 1; }
i16 stub_set_mode(i16, u16, u16, u16, const CRTC_TIMING*, u32) { return 1; }
i16 stub_value(i16, i16) { return 1; }
// This stub and the info stubs report success but leave the outputs untouched, so a caller that
// may run with stubs must set its variables beforehand.
i16 stub_service_3(i16, u8, u8, u16, u8*, u16*) { return 1; }
i16 stub_info_a(i16, ROM_INFO_A*) { return 1; }
i16 stub_info_b(i16, ROM_INFO_B*) { return 1; }
i16 stub_info_c(i16, ROM_INFO_C*) { return 1; }
i16 stub_mode_list(i16, u16, u8 list[ROM_MODE_LIST_BYTES]) {
    // A zero first byte makes the list empty for a reader that stops at zero.
    list[0] = 0;
    return 1;
}
i16 stub_mode_info(i16, u16, u16, u16, u8*) { return 1; }
}  // namespace

// The order must follow the slots of ROM_SERVICES, since several slots share a signature and a
// swap between them would still compile.
ROM_SERVICES rom_services = {rom_check,          rom_set_mode,     rom_service_1,     rom_service_2,
                             rom_service_3,      rom_query_info,   rom_query_info_b,  rom_query_info_c,
                             rom_get_pointers,   rom_get_mode_list, rom_get_mode_info, rom_service_10};
ROM_CONTROL rom_control = {0, 0};

void rom_reset_state() {
    QRL_set_rom_services(0);
    rom_control = ROM_CONTROL{0, 0};
}

i16 QRL_set_rom_services(i16 which) {
    // Refused before anything is assigned, so a bad value leaves the table and stubs_active in
    // agreement.
    if (which != 0 && which != 1) return 0;
    const bool stubs = which == 1;
    rom_services.check = stubs ? stub_check : rom_check;
    rom_services.set_mode = stubs ? stub_set_mode : rom_set_mode;
    rom_services.service_1 = stubs ? stub_value : rom_service_1;
    rom_services.service_2 = stubs ? stub_value : rom_service_2;
    rom_services.service_3 = stubs ? stub_service_3 : rom_service_3;
    rom_services.query_info = stubs ? stub_info_a : rom_query_info;
    rom_services.query_info_b = stubs ? stub_info_b : rom_query_info_b;
    rom_services.query_info_c = stubs ? stub_info_c : rom_query_info_c;
    // The get_pointers slot is not assigned here, so a call through it reaches the BIOS even while
    // the stubs are active.
    rom_services.get_mode_list = stubs ? stub_mode_list : rom_get_mode_list;
    rom_services.get_mode_info = stubs ? stub_mode_info : rom_get_mode_info;
    rom_services.service_10 = stubs ? stub_value : rom_service_10;
    rom_control.stubs_active = stubs ? 1 : 0;
    return 1;
}

void QRL_set_bpro_modeset(i16 flag) { rom_control.bpro_modeset = flag; }

// A video-ROM image of the maker: 0xAA55, then the signature text starting
// within its first 1024 bytes.  Every read stays below 1 MB and inside the
// image length of the header (byte 2, in 512-byte blocks).
i16 rom_check(u32 address) {
    if (address > ONE_MEGABYTE - 1) return 0;
    // The word at the start and the length byte after it need three bytes: 0xFFFFD is the last
    // address that passes. The test above keeps this subtraction from wrapping.
    if (ONE_MEGABYTE - address < 3) return 0;
    if (plat_peek16(address) != 0xAA55) return 0;
    u32 limit = ONE_MEGABYTE - address;
    const u32 image = static_cast<u32>(plat_peek8(address + 2)) * 512;
    // A length byte of 0 leaves the 1 MB boundary as the limit. A byte of 0x40 gives 64 * 512 =
    // 32768 bytes.
    if (image != 0 && image < limit) limit = image;
    const u8* at = plat_lin(address);
    // The whole signature must fit below the limit: in a 512-byte image the last start tried is
    // 503.
    for (u32 p = 0; p < SIGNATURE_WINDOW && p + SIGNATURE_LENGTH <= limit; ++p)
        if (std::memcmp(at + p, zel_product::ROM_SIGNATURE, SIGNATURE_LENGTH) == 0) return 1;
    return 0;
}

i16 rom_set_mode(i16 instance, u16 di, u16 mode, u16 cl, const CRTC_TIMING* timing, u32 pointer) {
    REGS r{};
    u8 function = 0;
    // The alternative form uses sub-function 2, keeps three bits of cl and sets bit 7, and does
    // not pass di. With cl = 0x0B it sends 0x83, where the plain form sends 0x0B.
    if (rom_control.bpro_modeset) {
        function = 2;
        r.h.cl = static_cast<u8>((cl & 7) | 0x80);
    } else {
        r.w.di = di;
        r.h.cl = static_cast<u8>(cl & 0xF);
    }
    r.h.ch = static_cast<u8>(mode);
    if (mode == ROM_MODE_POINTER) {
        // The far pointer is packed with its segment in the high half: 0xC0001234 gives DX =
        // 0xC000 and BX = 0x1234.
        r.w.dx = static_cast<u16>(pointer >> 16);
        r.w.bx = static_cast<u16>(pointer);
    }
    if (mode == ROM_MODE_TIMING) {
        DosBuffer buf(2);
        if (!buf.ok) return 0;
        // Two paragraphs are 32 bytes and the row fills 30, so the last two are zero. A null
        // timing sends a block of zeros.
        std::memset(plat_lin(buf.linear()), 0, 32);
        if (timing) std::memcpy(plat_lin(buf.linear()), timing, ROM_TIMING_ROW_BYTES);
        r.w.dx = buf.segment;
        r.w.bx = 0;
        // The call is made inside this block because buf frees its memory at the closing brace.
        return bios_call(instance, function, r) ? 1 : 0;
    }
    return bios_call(instance, function, r) ? 1 : 0;
}

i16 rom_service_1(i16 instance, i16 flag) {
    REGS r{};
    // Just bit 0 of the flag is passed, so a flag of 2 acts as 0.
    r.h.cl = static_cast<u8>(flag & 1);
    return bios_call(instance, 1, r) ? 1 : 0;
}

i16 rom_service_2(i16 instance, i16 value) {
    REGS r{};
    r.h.cl = static_cast<u8>(value);
    return bios_call(instance, 2, r) ? 1 : 0;
}

i16 rom_service_3(i16 instance, u8 cl, u8 ch, u16 bx, u8* out_al, u16* out_bx) {
    REGS r{};
    r.h.cl = static_cast<u8>(cl & 7);
    r.h.ch = ch;
    r.w.bx = bx;
    if (!bios_call(instance, 3, r)) return 0;
    // Either output may be null when the caller does not want it, and neither is written when the
    // call fails.
    if (out_al) *out_al = r.h.al;
    if (out_bx) *out_bx = r.w.bx;
    return 1;
}

i16 rom_query_info(i16 instance, ROM_INFO_A* record) {
    REGS r{};
    if (!bios_call(instance, 4, r)) return 0;
    // The fields are gathered in a local record and stored together, so a failed call leaves the
    // caller's record as it was. CH = 0xA3 gives ch_low 3, with bits 7 and 5 set and bits 6 and 4
    // clear.
    ROM_INFO_A a;
    a.ch_low = r.h.ch & 0xF;
    a.ch_bit7 = (r.h.ch >> 7) & 1;
    a.ch_bit6 = (r.h.ch >> 6) & 1;
    a.ch_bit5 = (r.h.ch >> 5) & 1;
    a.ch_bit4 = (r.h.ch >> 4) & 1;
    a.cl = r.h.cl;
    a.dl_low = r.h.dl & 0xF;
    a.bl_low = r.h.bl & 0xF;
    a.bh_low = r.h.bh & 0xF;
    *record = a;
    return 1;
}

i16 rom_query_info_b(i16 instance, ROM_INFO_B* record) {
    REGS r{};
    if (!bios_call(instance, 5, r)) return 0;
    ROM_INFO_B b;
    b.cl_low = r.h.cl & 0xF;
    b.dx = r.w.dx;
    b.di = r.w.di;
    // SI carries two separate bytes: 0x1234 gives si_high 0x12 and si_low 0x34.
    b.si_high = static_cast<u8>(r.w.si >> 8);
    b.si_low = static_cast<u8>(r.w.si);
    *record = b;
    return 1;
}

i16 rom_query_info_c(i16 instance, ROM_INFO_C* record) {
    REGS r{};
    if (!bios_call(instance, 6, r)) return 0;
    ROM_INFO_C c;
    c.al = r.h.al;
    c.bx = r.w.bx;
    c.cl = r.h.cl;
    c.ch = r.h.ch;
    c.dx = r.w.dx;
    // DI is widened before the shift so that its top bit does not land in the sign bit of an int.
    c.di_si = static_cast<u32>(r.w.di) << 16 | r.w.si;
    *record = c;
    return 1;
}

i16 rom_get_pointers(i16 instance, u8* di_m1, u8* di_m2, u8* si_m1, u8* si_m2, u8* cl_high) {
    REGS r{};
    if (!bios_call(instance, 7, r)) return 0;
    const u32 seg = static_cast<u32>(r.w.dx) << 4;
    // The mask wraps the address at 1 MB, as real-mode addressing does with 20 bits. DX = 0xC000
    // and DI = 0x0100 give 0xC0100, so the bytes read are at 0xC00FF and 0xC00FE; the second mask
    // covers an address of 0.
    const u32 p1 = (seg + r.w.di) & 0xFFFFF;
    const u32 p2 = (seg + r.w.si) & 0xFFFFF;
    *di_m1 = plat_peek8((p1 - 1) & 0xFFFFF);
    *di_m2 = plat_peek8((p1 - 2) & 0xFFFFF);
    *si_m1 = plat_peek8((p2 - 1) & 0xFFFFF);
    *si_m2 = plat_peek8((p2 - 2) & 0xFFFFF);
    *cl_high = r.h.cl & 0xF0;
    return 1;
}

i16 rom_get_mode_list(i16 instance, u16 di, u8 list[ROM_MODE_LIST_BYTES]) {
    // Sixteen paragraphs give the BIOS 256 bytes to write in, of which just the first 64 are
    // copied out.
    DosBuffer buf(16);
    if (!buf.ok) return 0;
    REGS r{};
    r.w.di = di;
    r.w.bx = 0;
    r.w.dx = buf.segment;
    if (!bios_call(instance, 8, r)) return 0;
    std::memcpy(list, plat_lin(buf.linear()), ROM_MODE_LIST_BYTES);
    // The last byte is forced to zero after the copy, so a scan for zero ends inside the array and
    // at most 63 entries are usable.
    list[ROM_MODE_LIST_BYTES - 1] = 0;
    return 1;
}

i16 rom_get_mode_info(i16 instance, u16 di, u16 mode, u16 cl, u8 record[ROM_MODE_INFO_BYTES]) {
    DosBuffer buf(16);
    if (!buf.ok) return 0;
    REGS r{};
    r.w.di = di;
    r.h.ch = static_cast<u8>(mode);
    r.h.cl = static_cast<u8>(cl & 7);
    r.w.bx = 0;
    r.w.dx = buf.segment;
    if (!bios_call(instance, 9, r)) return 0;
    // The copy must come before the return, while buf still owns the memory.
    std::memcpy(record, plat_lin(buf.linear()), ROM_MODE_INFO_BYTES);
    return 1;
}

i16 rom_service_10(i16 instance, i16 value) {
    REGS r{};
    r.h.cl = static_cast<u8>(value);
    return bios_call(instance, 10, r) ? 1 : 0;
}
