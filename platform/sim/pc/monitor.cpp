// The monitor: the picture of what a board's active CRTC shows, and the PNG
// file each verdict prompt leaves.
//
// A CRTC shows, from byte CRTC_OFFSET (bits 26-0) of video memory, lines of
// CRTC_PITCH (bits 10-0) x 8 pixels, of which (bits 24-16 of
// CRTC_H_TOTAL_DISP + 1) x 8 pixels are displayed, for bits 27-16 of
// CRTC_V_TOTAL_DISP + 1 scan lines, each memory line twice in doubled scan.
// CRTC2 has its own offset, pitch, control register, palette and timing
// (CRTC2_H_TOTAL_DISP, CRTC2_V_TOTAL_DISP, the same fields), which the CRTC2
// mode transfer writes.
#include "platform/sim/pc/monitor.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"

namespace sim {

namespace {
using namespace mmio_reg;

// The pixel-width codes of CRTC_GEN_CNTL bits 11-8.
enum PixelWidth : u32 {
    PIX_4 = 1,      // palette index, two pixels a byte, the even one high
    PIX_8 = 2,      // palette index
    PIX_555 = 3,
    PIX_565 = 4,
    PIX_24 = 5,     // blue, green, red bytes
    PIX_32 = 6,     // as 24, the top byte unused
    PIX_4444 = 7,   // red 11-8, green 7-4, blue 3-0
    PIX_88 = 8,     // the low byte a palette index
    PIX_10BIT = 9,  // 10-bit components, red high (blue high with CRTC_BLUE_HIGH)
};
// Bits per pixel of the codes; 0: not a code a CRTC scans.
constexpr u32 BITS_OF_CODE[16] = {0, 4, 8, 16, 16, 24, 32, 16, 16, 32};

// The registers of one CRTC.
struct CrtcRegs {
    u32 gen_cntl, offset, pitch, h_total_disp, v_total_disp, palette;
};
constexpr CrtcRegs CRTC1_REGS{CRTC_GEN_CNTL, CRTC_OFFSET, CRTC_PITCH, CRTC_H_TOTAL_DISP, CRTC_V_TOTAL_DISP, 0};
constexpr CrtcRegs CRTC2_REGS{CRTC2_GEN_CNTL, CRTC2_OFFSET, CRTC2_PITCH, CRTC2_H_TOTAL_DISP, CRTC2_V_TOTAL_DISP, 1};

using Scan = CrtcScan;

bool read_scan(Adapter& b, Scan* s) { return crtc_scan(b, monitor_crtc(b), s); }
}  // namespace

bool crtc_scan(Adapter& b, int crtc, CrtcScan* s) {
    RegisterFile& r = b.regs();
    const CrtcRegs& c = crtc == 2 ? CRTC2_REGS : CRTC1_REGS;
    s->gen_cntl = r.peek(c.gen_cntl);
    s->code = s->gen_cntl >> CRTC_PIX_WIDTH_SHIFT & CRTC_PIX_WIDTH_MASK;
    const u32 bits = BITS_OF_CODE[s->code];
    s->bits = bits;
    if (bits == 0 || (s->gen_cntl & CRTC_DISP_OFF)) return false;
    s->width = ((r.peek(c.h_total_disp) >> 16 & 0x1FF) + 1) * 8;
    s->height = (r.peek(c.v_total_disp) >> 16 & 0xFFF) + 1;
    if (s->gen_cntl & CRTC_DBL_SCAN) s->height = (s->height + 1) / 2;
    s->start = r.peek(c.offset) & 0x07FFFFFF;
    s->line_bytes = (r.peek(c.pitch) & 0x7FF) * bits;  // 8 pixels a unit
    s->palette = b.blocks().display.palette[c.palette];
    s->dac_cntl = r.peek(DAC_CNTL);
    return true;
}

namespace {

// A component of the 30-bit palette as the DAC puts it out: its high 8 bits
// with the 8-bit DAC, its high 6 bits widened to 8 with the 6-bit DAC.
u8 dac_out(const Scan& s, u32 c10) {
    if (s.dac_cntl & DAC_8BIT_EN) return static_cast<u8>(c10 >> 2);
    const u32 c6 = c10 >> 4;
    return static_cast<u8>(c6 << 2 | c6 >> 4);
}

void put(u8* rgb, u32 red, u32 green, u32 blue) {
    rgb[0] = static_cast<u8>(red);
    rgb[1] = static_cast<u8>(green);
    rgb[2] = static_cast<u8>(blue);
}

void from_palette(const Scan& s, u32 index, u8* rgb) {
    const u32 e = s.palette[index & (s.dac_cntl >> DAC_MASK_SHIFT) & 0xFF];
    put(rgb, dac_out(s, e >> 20 & 0x3FF), dac_out(s, e >> 10 & 0x3FF), dac_out(s, e & 0x3FF));
}

// An n-bit component widened to 8 bits by repeating its high bits.
u8 widen(u32 v, int n) {
    v &= (1u << n) - 1;
    u32 out = 0;
    for (int shift = 8 - n; shift > -n; shift -= n) out |= shift >= 0 ? v << shift : v >> -shift;
    return static_cast<u8>(out);
}

// The pixel's bytes, little-endian; 0 past the board's video memory.
u32 fetch(Adapter& b, u64 at, u32 bytes) {
    if (at + bytes > b.vram_size()) return 0;
    u32 v = 0;
    std::memcpy(&v, b.vram() + at, bytes);
    return v;
}

void convert(Adapter& b, const Scan& s, u32 x, u32 y, u8* rgb) {
    const u64 line = u64(s.start) + u64(y) * s.line_bytes;
    const u32 bits = BITS_OF_CODE[s.code];
    if (s.code == PIX_4) {
        const u32 byte = fetch(b, line + x / 2, 1);
        return from_palette(s, (x & 1) ? byte & 0xF : byte >> 4, rgb);
    }
    const u32 v = fetch(b, line + u64(x) * (bits / 8), bits / 8);
    switch (s.code) {
        case PIX_8:
        case PIX_88: return from_palette(s, v & 0xFF, rgb);
        case PIX_555: return put(rgb, widen(v >> 10, 5), widen(v >> 5, 5), widen(v, 5));
        case PIX_565: return put(rgb, widen(v >> 11, 5), widen(v >> 5, 6), widen(v, 5));
        case PIX_4444: return put(rgb, widen(v >> 8, 4), widen(v >> 4, 4), widen(v, 4));
        case PIX_10BIT:  // each component's high 8 bits
            if (s.gen_cntl & CRTC_BLUE_HIGH) return put(rgb, v >> 2 & 0xFF, v >> 12 & 0xFF, v >> 22 & 0xFF);
            return put(rgb, v >> 22 & 0xFF, v >> 12 & 0xFF, v >> 2 & 0xFF);
        default:  // 24 and 32 bits: red, green, blue bytes from the top
            return put(rgb, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }
}

// The picture goes to a new file of its own in the directory, which then
// takes the name: an existing name (a link to another file, in a shared
// directory such as /tmp) is never opened for writing.
bool write_png(const std::string& path, const MonitorPicture& p, std::string* error) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        *error = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_stdio(&image, f, 0, p.rgb.data(), 0, nullptr) != 0;
    if (!ok) *error = image.message;
    png_image_free(&image);
    if (std::fclose(f) != 0 && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void complain(const std::string& text) { std::fprintf(stderr, "Simulated PC monitor: %s\n", text.c_str()); }
}  // namespace

int monitor_crtc(Adapter& b) {
    RegisterFile& r = b.regs();
    return (r.peek(CRTC2_GEN_CNTL) & CRTC_EN) && !(r.peek(CRTC_GEN_CNTL) & CRTC_EN) ? 2 : 1;
}

bool monitor_picture(Adapter& b, MonitorPicture* out) {
    Scan s{};
    if (!read_scan(b, &s)) return false;
    out->width = s.width;
    out->height = s.height;
    out->rgb.assign(size_t(s.width) * s.height * 3, 0);
    for (u32 y = 0; y < s.height; ++y)
        for (u32 x = 0; x < s.width; ++x) convert(b, s, x, y, &out->rgb[(size_t(y) * s.width + x) * 3]);
    return true;
}

bool monitor_sample(Adapter& b, u32 columns, u32 lines, std::vector<u8>* rgb) {
    Scan s{};
    if (!read_scan(b, &s) || s.width == 0 || s.height == 0) return false;
    rgb->resize(size_t(columns) * lines * 3);
    for (u32 l = 0; l < lines; ++l)
        for (u32 c = 0; c < columns; ++c)
            convert(b, s, c * s.width / columns, l * s.height / lines, &(*rgb)[(size_t(l) * columns + c) * 3]);
    return true;
}

std::string monitor_file_name(const char* test, i32 xres, i32 yres, i32 bpp, u32 sequence) {
    std::string name = test != nullptr ? test : "";
    const size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
    for (char& c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        if (!keep) c = '_';
    }
    if (name.empty()) name = "test";
    char mode[64];
    std::snprintf(mode, sizeof mode, "-%dx%dx%d-%03u.png", xres, yres, bpp, sequence);
    return name + mode;
}

void monitor_verdict(Machine& m, const char* test, i32 xres, i32 yres, i32 bpp) {
    const std::string& dir = m.desc().monitor;
    if (dir.empty()) return;
    MonitorState& st = m.monitor();
    const std::string name = monitor_file_name(test, xres, yres, bpp, ++st.prompts);
    if (m.memory_faults()) m.apply_memory_faults();
    MonitorPicture picture;
    bool shown = false;
    for (auto& b : m.boards())
        if ((shown = monitor_picture(*b, &picture))) break;
    std::string error = "no CRTC shows a graphics mode";
    const std::string path = dir + "/" + name;
    st.unannounced.clear();
    if (shown && write_png(path, picture, &error)) {
        st.files.push_back(path);
        st.unannounced = path;
        return;
    }
    ++st.failures;
    complain("no picture " + path + ": " + error);
}

void monitor_key_wait(Machine& m) {
    Scan scan{};
    bool graphics = false;
    for (auto& b : m.boards())
        if ((graphics = !b->blocks().display.vga_text && read_scan(*b, &scan))) break;
    MonitorState& st = m.monitor();
    if (graphics) {
        std::string line = "Simulated PC: the simulated screen is waiting for a key";
        if (!st.unannounced.empty()) line += " (picture " + st.unannounced + ")";
        std::fflush(stdout);
        // On the terminal the program's output shares, the line of the
        // output may be open: the notice starts a line of its own.
        const bool shared = ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO);
        std::fprintf(stderr, "%s%s\n", shared ? "\n" : "", line.c_str());
    }
    st.unannounced.clear();
}

}  // namespace sim
