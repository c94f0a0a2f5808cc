// The video BIOS: int 10h.  The standard services keep the BIOS data area
// for the text modes and set the VGA's memory for modes 10h and 13h; AH =
// 0xA0-0xAF reach the interrupt table's extended services, which this file
// installs as the maker's boards answer them.
//
// The extended video-BIOS services of the maker's boards: int 10h with
// AH = 0xA0 + BIOS instance and the sub-function in AL.  AH = 0 on return is
// success, AH = 1 a refused call (unknown instance, unknown function, mode
// not installed, bad depth or pixel-width code, mode too large).
//
// BIOS instances: the boards that carry a ROM, in board order, numbered from
// 0; from 1 when no board's ROM sits at 0xC0000 (the primary place then
// belongs to another adapter's BIOS).
//
// Sub-functions and the formats of this BIOS:
//   0  mode set: CH mode, CL pixel-width code (1-8), DI (ignored).
//      Mode 0x81 sets the 30-byte CRTC timing row at DX:BX.
//   1  service 1: CL flag; no effect.
//   2  CL bit 7 set: mode set in the alternative form, CH mode, CL bits 2-0
//      pixel-width code.  CL bit 7 clear: service 2, CL value; no effect.
//   3  service 3: CL, CH, BX in; AL := CL, BX := BX + 1.
//   4  ROM information A: CH = memory type in bits 3-0 (2) with the output
//      bits 7 TV, 6 panel, 5 TMDS, 4 second DAC (TV and second DAC set);
//      CL = video memory in MB / 4; DL = 1 (BIOS major); BL = 3 (minor);
//      BH = board index.
//   5  ROM information B: CL = 1 (crystal code), DX = reference crystal in
//      10 kHz units, DI = minimum pixel clock (1250), SI = maximum pixel
//      clock (35000).
//   6  ROM information C: AL = 1, BX = 0x0103 (BIOS version), CL = PCI
//      revision, CH = CONFIG_CNTL revision id, DX = ROM segment,
//      DI:SI = 0x2002:0x0415 (BIOS date).
//   7  ROM pointers: DX = ROM segment, DI = 0x40, SI = 0x44, CL = 0x50.
//   8  mode list: 64 bytes at DX:BX, the installed BIOS mode numbers in
//      the order below, then zeros.
//   9  mode information: CH mode, CL depth code 1-6 (4, 8, 15, 16, 24 and
//      32 bits per pixel); 32 bytes at DX:BX:
//        0 u16 xres          2 u16 yres          4 u8 depth code
//        5 u8 bits per pixel 6 u16 refresh (Hz)  8 u16 pixel clock (10 kHz)
//       10 u8 horizontal total - 1 (characters)  11 u8 displayed - 1
//       12 u8 horizontal sync start - 1          13 u8 sync width, polarity in bit 7
//       14 u16 vertical total - 1  16 u16 displayed lines - 1
//       18 u16 vertical sync start - 1  20 u16 sync width, polarity in bit 7
//       22 u16 pixel clock (10 kHz)  24 u16 line pitch in pixels
//       26 u16 mode number  28-31 zero
//  10  service 10: CL value; no effect.
//  16h the TV standard, at AH = A0h whatever the instance (bios_routing.cpp).
//
// The mode set programs the CRTC: CRTC_H_TOTAL_DISP = total | displayed
// << 16 (characters - 1), CRTC_H_SYNC_STRT_WID = sync start - 1 in
// characters in bits 10-3 | width in bits 21-16 | polarity in bit 23,
// CRTC_V_TOTAL_DISP and CRTC_V_SYNC_STRT_WID likewise in lines,
// CRTC_PITCH = xres / 8, CRTC_OFFSET = 0, and CRTC_GEN_CNTL bits 11-8 =
// pixel-width code, bit 0 = double scan (modes of 300 lines or less),
// display on (bit 26 clear); the other bits keep their values.
//
// VESA services (AH = 4Fh): only function 02h, the mode set, is there, and
// only for mode 0x101 (640 x 480, 8 bpp) on the board whose BIOS is the
// primary one.  It programs the CRTC with the 640 x 480 timing and
// pixel-width code 2 as above, loads CRTC1's palette with the standard 256
// colours and clears the screen's 640 x 480 bytes from video memory offset 0
// unless BX bit 15 asks to keep them (bit 14, the linear frame buffer, is
// taken either way).  AX = 004Fh on success, 014Fh when refused (another
// mode, no primary BIOS, or the mode left out by `bios_mode_missing`).  The
// other VESA functions answer with AX as called (not supported).
#include <cstring>
#include <iterator>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/vga.h"

namespace sim {

namespace {
// Text modes the BIOS knows: mode -> columns, rows, memory.
struct TextMode {
    u8 mode, cols, rows;
    u32 mem;
};
constexpr TextMode TEXT_MODES[] = {
    {0, 40, 25, 0xB8000}, {1, 40, 25, 0xB8000}, {2, 80, 25, 0xB8000}, {3, 80, 25, 0xB8000}, {7, 80, 25, 0xB0000},
};
}  // namespace

void set_bios_text_mode(Machine& m, u8 mode) {
    u8* low = m.lin_base();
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
    if (mode == 0x13) cols = 40;
    std::memcpy(low + BDA_COLUMNS, &cols, 2);
    low[BDA_ROWS] = static_cast<u8>(rows - 1);
    std::memset(low + BDA_CURSOR, 0, 16);
    u16 crtc = mode == 7 ? mono_port::CRTC_INDEX : vga_port::CRTC_INDEX;
    std::memcpy(low + BDA_CRTC_PORT, &crtc, 2);
    if (mem) {
        for (u32 i = 0; i < 0x4000; i += 2) {  // blank the text pages
            low[mem + i] = ' ';
            low[mem + i + 1] = 0x07;
        }
    }
}

namespace {
using namespace mmio_reg;


struct Timing {
    u8 h_total, h_disp, h_sync, h_wid;
    u16 v_total, v_disp, v_sync, v_wid;
    u16 clock;
};

struct BiosMode {
    u8 mode;
    u16 xres, yres;
    Timing t;
};

// Installed modes, in the order of the mode list.
constexpr BiosMode MODES[] = {
    {0x12, 640, 480, {99, 79, 82, 0x8C, 524, 479, 490, 0x82, 2518}},
    {0x6A, 800, 600, {131, 99, 104, 0x10, 627, 599, 600, 0x04, 3991}},
    {0x55, 1024, 768, {167, 127, 133, 0x08, 799, 767, 768, 0x04, 6500}},
    {0x83, 1280, 1024, {214, 159, 169, 0x0E, 1066, 1023, 1024, 0x05, 11000}},
    {0x84, 1600, 1200, {255, 199, 203, 0x94, 1269, 1199, 1209, 0x88, 15600}},
    {0xE1, 640, 400, {111, 79, 85, 0x0B, 435, 399, 409, 0x82, 2740}},
    {0xE2, 320, 200, {54, 39, 42, 0x05, 435, 399, 408, 0x82, 1350}},
    {0xE3, 320, 240, {55, 39, 42, 0x06, 524, 479, 494, 0x82, 1420}},
    {0xE4, 512, 384, {83, 63, 66, 0x0A, 448, 383, 412, 0x82, 2116}},
    {0xE5, 400, 300, {95, 49, 73, 0x0A, 640, 599, 608, 0x83, 3700}},
    {0x82, 1152, 864, {199, 143, 151, 0x10, 899, 863, 864, 0x03, 10800}},
    {0xE6, 640, 350, {99, 79, 82, 0x8C, 448, 349, 386, 0x02, 2518}},
    {0xE7, 720, 480, {111, 89, 91, 0x08, 524, 479, 488, 0x86, 2700}},
    {0xE9, 720, 576, {111, 89, 91, 0x08, 624, 575, 580, 0x85, 2700}},
    {0xE8, 848, 480, {131, 105, 109, 0x0E, 516, 479, 485, 0x08, 3375}},
    {0x85, 1400, 1050, {232, 174, 185, 0x12, 1088, 1049, 1052, 0x04, 12175}},
    {0x86, 1280, 960, {224, 159, 171, 0x0E, 999, 959, 960, 0x03, 10800}},
    {0x87, 1152, 768, {179, 143, 151, 0x0E, 794, 767, 768, 0x03, 8550}},
    {0x88, 1024, 480, {167, 127, 133, 0x08, 524, 479, 490, 0x02, 5275}},
    {0x89, 1280, 600, {207, 159, 167, 0x10, 627, 599, 600, 0x04, 7800}},
};
constexpr u8 MODE_TIMING_ROW = 0x81;
constexpr u8 MODE_640X480 = 0x12;  // the row whose timing the VESA mode takes
constexpr int BPP_OF_DEPTH[7] = {0, 4, 8, 15, 16, 24, 32};
// Bytes per pixel x 2 of the pixel-width codes 1-8 (code 1 is 4 bpp).
constexpr u32 HALF_BYTES_OF_CODE[9] = {0, 1, 2, 4, 4, 6, 8, 4, 4};

const BiosMode* find_mode(u8 mode) {
    for (const BiosMode& m : MODES)
        if (m.mode == mode) return &m;
    return nullptr;
}

// A mode the board's BIOS has: one of the list, unless the fault takes it out.
bool has_mode(Machine& m, Adapter& b, u32 mode) {
    const BiosModeMissing* f = m.desc().fault<BiosModeMissing>(b.index());
    return f == nullptr || f->mode != mode;
}

u32 real_address(u16 segment, u16 offset) { return (static_cast<u32>(segment) << 4) + offset; }

u16 refresh_of(const Timing& t) {
    const u32 total = static_cast<u32>(t.h_total) * t.v_total;
    return total ? static_cast<u16>(static_cast<u32>(t.clock) * 1250 / total) : 0;
}

bool program_mode(Adapter& b, u16 xres, u16 yres, const Timing& t, u8 code) {
    if (code < 1 || code > 8) return false;
    if (static_cast<u64>(xres) * yres * HALF_BYTES_OF_CODE[code] / 2 > b.vram_size()) return false;
    RegisterFile& r = b.regs();
    r.write(CRTC_H_TOTAL_DISP, 4, t.h_total | static_cast<u32>(t.h_disp) << 16);
    r.write(CRTC_H_SYNC_STRT_WID, 4,
            static_cast<u32>(t.h_sync) << 3 | (t.h_wid & 0x3Fu) << 16 | (t.h_wid & 0x80u) << 16);
    r.write(CRTC_V_TOTAL_DISP, 4, t.v_total | static_cast<u32>(t.v_disp) << 16);
    r.write(CRTC_V_SYNC_STRT_WID, 4, t.v_sync | (t.v_wid & 0x1Fu) << 16 | (t.v_wid & 0x80u) << 16);
    r.write(CRTC_PITCH, 4, xres / 8u);
    r.write(CRTC_OFFSET, 4, 0);
    u32 gen = r.read(CRTC_GEN_CNTL, 4);
    gen = (gen & ~(0xF00u | 1u | CRTC_DISP_OFF)) | static_cast<u32>(code) << 8 | (yres <= 300 ? 1u : 0u);
    r.write(CRTC_GEN_CNTL, 4, gen);
    return true;
}

bool set_mode(Machine& m, Adapter& b, REGS& r, u8 code) {
    const u8 mode = r.h.ch;
    if (mode == MODE_TIMING_ROW) {
        const u8* row = m.lin_base() + real_address(r.w.dx, r.w.bx);
        Timing t{};
        t.h_total = row[6];
        t.h_disp = row[7];
        t.h_sync = row[8];
        t.h_wid = row[9];
        std::memcpy(&t.v_total, row + 10, 2);
        std::memcpy(&t.v_disp, row + 12, 2);
        std::memcpy(&t.v_sync, row + 14, 2);
        std::memcpy(&t.v_wid, row + 16, 2);
        std::memcpy(&t.clock, row + 18, 2);
        const u16 xres = static_cast<u16>((t.h_disp + 1) * 8);
        const u16 yres = static_cast<u16>(t.v_disp + 1);
        return t.h_total != 0 && t.v_total != 0 && program_mode(b, xres, yres, t, code);
    }
    const BiosMode* bm = find_mode(mode);
    if (!bm || !has_mode(m, b, mode)) return false;
    return program_mode(b, bm->xres, bm->yres, bm->t, code);
}

void mode_info(Machine& m, const BiosMode& bm, u8 depth, u32 at) {
    u8 rec[32] = {};
    auto put16 = [&](int off, u16 v) { std::memcpy(rec + off, &v, 2); };
    put16(0, bm.xres);
    put16(2, bm.yres);
    rec[4] = depth;
    rec[5] = static_cast<u8>(BPP_OF_DEPTH[depth]);
    put16(6, refresh_of(bm.t));
    put16(8, bm.t.clock);
    rec[10] = bm.t.h_total;
    rec[11] = bm.t.h_disp;
    rec[12] = bm.t.h_sync;
    rec[13] = bm.t.h_wid;
    put16(14, bm.t.v_total);
    put16(16, bm.t.v_disp);
    put16(18, bm.t.v_sync);
    put16(20, bm.t.v_wid);
    put16(22, bm.t.clock);
    put16(24, bm.xres);
    put16(26, bm.mode);
    std::memcpy(m.lin_base() + at, rec, sizeof rec);
}

// The extended sub-functions (AL), each true on success.
bool mode_set(Machine& m, Adapter& b, REGS& r) { return set_mode(m, b, r, r.h.cl & 0xF); }

bool no_effect(Machine&, Adapter&, REGS&) { return true; }

bool mode_set_or_service_2(Machine& m, Adapter& b, REGS& r) {
    return (r.h.cl & 0x80) ? set_mode(m, b, r, r.h.cl & 7) : true;
}

bool service_3(Machine&, Adapter&, REGS& r) {
    r.h.al = r.h.cl;
    r.w.bx = static_cast<u16>(r.w.bx + 1);
    return true;
}

bool rom_information_a(Machine&, Adapter& b, REGS& r) {
    r.h.ch = 0x02 | 0x80 | 0x10;
    r.h.cl = static_cast<u8>(b.desc().memory >> 22);
    r.h.dl = 1;
    r.h.bl = 3;
    r.h.bh = static_cast<u8>(b.index());
    return true;
}

bool rom_information_b(Machine&, Adapter& b, REGS& r) {
    r.h.cl = 1;
    r.w.dx = b.desc().crystal;
    r.w.di = 1250;
    r.w.si = 35000;
    return true;
}

bool rom_information_c(Machine&, Adapter& b, REGS& r) {
    const BoardDesc& d = b.desc();
    r.h.al = 1;
    r.w.bx = 0x0103;
    r.h.cl = d.revision;
    r.h.ch = d.config_rev;
    r.w.dx = static_cast<u16>(d.rom_addr >> 4);
    r.w.di = 0x2002;
    r.w.si = 0x0415;
    return true;
}

bool rom_pointers(Machine&, Adapter& b, REGS& r) {
    r.w.dx = static_cast<u16>(b.desc().rom_addr >> 4);
    r.w.di = 0x40;
    r.w.si = 0x44;
    r.h.cl = 0x50;
    return true;
}

bool mode_list(Machine& m, Adapter& b, REGS& r) {
    u8 list[64] = {};
    int n = 0;
    for (const BiosMode& bm : MODES)
        if (has_mode(m, b, bm.mode)) list[n++] = bm.mode;
    std::memcpy(m.lin_base() + real_address(r.w.dx, r.w.bx), list, sizeof list);
    return true;
}

bool mode_information(Machine& m, Adapter& b, REGS& r) {
    const BiosMode* bm = find_mode(r.h.ch);
    const u8 depth = r.h.cl & 7;
    if (!bm || !has_mode(m, b, r.h.ch) || depth < 1 || depth > 6) return false;
    mode_info(m, *bm, depth, real_address(r.w.dx, r.w.bx));
    return true;
}

constexpr bool (*EXTENDED_FUNCTIONS[])(Machine& m, Adapter& b, REGS& r) = {
    mode_set,          no_effect,         mode_set_or_service_2, service_3,  rom_information_a, rom_information_b,
    rom_information_c, rom_pointers,      mode_list,             mode_information, no_effect,
};

// AH = 0xA0 + BIOS instance, AL = sub-function; AH = 0 on success, 1 on a
// refused call.
void extended_service(Machine& m, REGS& r) {
    if (is_tv_standard_call(r)) {
        r.h.ah = tv_standard_call(m, r) ? 0 : 1;
        return;
    }
    Adapter* b = board_of_bios_instance(m, r.h.ah & 0x0F);
    const u8 fn = r.h.al;
    if (b != nullptr && is_routing_call(fn)) {
        r.h.ah = routing_call(m, *b, r) ? 0 : 1;
        return;
    }
    const bool ok = b != nullptr && fn < std::size(EXTENDED_FUNCTIONS) && EXTENDED_FUNCTIONS[fn](m, *b, r);
    r.h.ah = ok ? 0 : 1;
}

// The standard 256-colour palette in 6-bit components: the 16 EGA colours,
// a ramp of 16 greys, nine blocks of 24 hues (three intensities, each at
// three saturations) and 8 blacks.
struct Rgb6 {
    u8 r, g, b;
};
constexpr Rgb6 EGA_COLOURS[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};
constexpr u8 GREY_RAMP[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                              0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// The five component levels of each block, lowest first.
constexpr u8 HUE_LEVELS[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};
// The 24 hues as level indices of red, green and blue: blue, magenta, red,
// yellow, green, cyan and back towards blue.
constexpr u8 HUES[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr Rgb6 standard_colour(int index) {
    if (index < 16) return EGA_COLOURS[index];
    if (index < 32) return {GREY_RAMP[index - 16], GREY_RAMP[index - 16], GREY_RAMP[index - 16]};
    if (index >= 32 + 9 * 24) return {0, 0, 0};
    const u8* level = HUE_LEVELS[(index - 32) / 24];
    const u8* hue = HUES[(index - 32) % 24];
    return {level[hue[0]], level[hue[1]], level[hue[2]]};
}

// A 6-bit component in the palette's 10-bit form.
constexpr u32 palette10(u8 c6) { return static_cast<u32>(c6) << 4 | c6 >> 2; }

void load_standard_palette(Adapter& b) {
    for (int i = 0; i < 256; ++i) {
        const Rgb6 c = standard_colour(i);
        b.blocks().display.palette[0][i] = palette10(c.r) << 20 | palette10(c.g) << 10 | palette10(c.b);
    }
}

constexpr u16 VESA_MODE_101 = 0x101;
constexpr u16 VESA_MODE_BITS = 0x1FF;
constexpr u16 VESA_KEEP_MEMORY = 0x8000;
constexpr u8 VESA_SET_MODE = 0x02;
constexpr u8 PIXEL_WIDTH_8BPP = 2;

bool vesa_set_mode(Machine& m, REGS& r) {
    Adapter* b = board_of_bios_instance(m, 0);
    const u16 mode = r.w.bx & VESA_MODE_BITS;
    if (b == nullptr || mode != VESA_MODE_101 || !has_mode(m, *b, mode)) return false;
    const BiosMode* timing = find_mode(MODE_640X480);
    if (!program_mode(*b, timing->xres, timing->yres, timing->t, PIXEL_WIDTH_8BPP)) return false;
    load_standard_palette(*b);
    if (!(r.w.bx & VESA_KEEP_MEMORY)) std::memset(b->vram(), 0, u32(timing->xres) * timing->yres);
    return true;
}

void vesa_service(Machine& m, REGS& r) {
    if (r.h.al != VESA_SET_MODE) return;
    r.w.ax = vesa_set_mode(m, r) ? 0x004F : 0x014F;
}

// The standard services of int 10h, by AH.
void standard_mode_set(Machine& m, REGS& r) {  // the text modes, 10h and 13h
    const u8 mode = r.h.al & 0x7F;
    set_bios_text_mode(m, mode);
    m.vga_memory().set_mode(mode);
    // A text mode takes the screen back from the CRTCs' modes.
    const bool text = mode != 0x10 && mode != 0x13;
    for (auto& b : m.boards()) b->blocks().display.vga_text = text;
}

u8* cursor_of_page(Machine& m, u8 page) { return m.lin_base() + BDA_CURSOR + 2 * (page & 7); }

void set_cursor_position(Machine& m, REGS& r) {
    u8* cursor = cursor_of_page(m, r.h.bh);
    cursor[0] = r.h.dl;
    cursor[1] = r.h.dh;
}

void get_cursor(Machine& m, REGS& r) {
    const u8* cursor = cursor_of_page(m, r.h.bh);
    r.h.dl = cursor[0];
    r.h.dh = cursor[1];
    r.w.cx = 0x0607;
}

void get_mode(Machine& m, REGS& r) {
    const u8* low = m.lin_base();
    u16 cols;
    std::memcpy(&cols, low + BDA_COLUMNS, 2);
    r.h.al = low[BDA_VIDEO_MODE];
    r.h.ah = static_cast<u8>(cols);
    r.h.bh = 0;
}

// Character generator: loading a text-mode font sets the rows; AL = 30h
// gives the font information.
void character_generator(Machine& m, REGS& r) {
    u8* low = m.lin_base();
    switch (r.h.al) {
        case 0x01: case 0x11: low[BDA_ROWS] = 27; break;  // 8x14: 28 rows on 400 lines
        case 0x02: case 0x12: low[BDA_ROWS] = 49; break;  // 8x8: 50 rows
        case 0x04: case 0x14: low[BDA_ROWS] = 24; break;  // 8x16: 25 rows
        case 0x30:
            r.w.cx = low[BDA_VIDEO_MODE] == 7 ? 14 : 16;
            r.h.dl = low[BDA_ROWS];
            break;
        default: break;
    }
}

// Alternate select: BL = 10h EGA information, BL = 30h scan lines.
void alternate_select(Machine& m, REGS& r) {
    if (r.h.bl == 0x10) {
        r.h.bh = m.desc().mono && m.lin_base()[BDA_VIDEO_MODE] == 7 ? 1 : 0;
        r.h.bl = 3;  // 256 KB
        r.w.cx = 0x0009;
    } else if (r.h.bl == 0x30) {
        r.h.al = 0x12;
    }
}

void display_combination(Machine& m, REGS& r) {
    if (r.h.al != 0) return;
    r.h.al = 0x1A;
    r.h.bl = 0x08;  // VGA colour
    r.h.bh = m.desc().mono ? 0x01 : 0x00;
}

struct VideoFunction {
    u8 ah;
    void (*call)(Machine& m, REGS& r);
};
constexpr VideoFunction STANDARD_FUNCTIONS[] = {
    {0x00, standard_mode_set},    {0x02, set_cursor_position}, {0x03, get_cursor},
    {0x0F, get_mode},             {0x11, character_generator}, {0x12, alternate_select},
    {0x1A, display_combination},  {0x0E, teletype_output},     {0x09, write_char_attr},
    {0x4F, vesa_service},
};

// AH = 0xA0-0xAF go to the extended services of the interrupt table; the
// rest (cursor shape among them) to the standard ones, or do nothing.
void video_service(Machine& m, REGS& r, SREGS& s) {
    if (r.h.ah >= 0xA0 && r.h.ah <= 0xAF) {
        if (m.interrupts().video_bios_extended)
            m.interrupts().video_bios_extended(r, s);
        else
            r.h.ah = 0x01;  // not supported
        return;
    }
    for (const VideoFunction& f : STANDARD_FUNCTIONS)
        if (f.ah == r.h.ah) return f.call(m, r);
}

}  // namespace

Adapter* board_of_bios_instance(Machine& m, int instance) {
    bool primary = false;
    for (auto& b : m.boards())
        if (b->desc().rom && b->desc().rom_addr == memory_map::PRIMARY_ROM) primary = true;
    int n = primary ? 0 : 1;
    for (auto& b : m.boards()) {
        if (!b->desc().rom) continue;
        if (n == instance) return b.get();
        ++n;
    }
    return nullptr;
}

// The power-on mode is text mode 3, with the 8x8 font's 50 rows when the
// description asks for them.
void install_video_bios(Machine& m, InterruptTable& t) {
    t.video_bios_extended = [&m](REGS& r, SREGS&) { extended_service(m, r); };
    t.vectors[0x10] = [&m](REGS& r, SREGS& s) { video_service(m, r, s); };
    set_bios_text_mode(m, 3);
    if (m.desc().text_rows == 50) m.lin_base()[BDA_ROWS] = 49;
}

}  // namespace sim
