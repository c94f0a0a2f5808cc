// Image dumps: a rectangle of adapter memory written into a text file (a
// "._r" file) for an engineer to inspect, while the environment variable
// dump_image is set.  The files are named after the running test and a
// counter of dumps; their header says where the rectangle lies and how it
// is laid out, and each row of data follows as hexadecimal bytes in memory
// order.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "primlib/memory_spaces.h"
#include "primlib/primlib.h"
#include "qrl/agp.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "shell/shell.h"
#include "shell/strutil.h"

namespace {
using namespace primlib_memory;

constexpr const char* DUMP_SWITCH = "dump_image";
constexpr u8 DUMP_RGB888 = 7;
// The formats whose header names their pixel type.
constexpr u8 NAMED_PIXEL_TYPES[] = {2, 4, 6, DUMP_RGB888, 8, 17};

// Set when the program starts: dumping is on when the variable exists,
// whatever its value.
bool g_dumping = std::getenv(DUMP_SWITCH) != nullptr;
u32 g_dumps = 0;

const char* pixel_type_name(u8 format) {
    for (u8 code : NAMED_PIXEL_TYPES)
        if (code == format) return format == DUMP_RGB888 ? "RGB888" : format_dump_name(format);
    return nullptr;
}

// One dump file being written; a failed write is remembered and reported
// once, at the close.
class DumpFile {
  public:
    explicit DumpFile(FILE* f) : f_(f) {}
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        if (std::vfprintf(f_, format, args) < 0) ok_ = false;
        va_end(args);
    }
    bool close() {
        const bool flushed = std::fflush(f_) == 0 && std::ferror(f_) == 0;
        return std::fclose(f_) == 0 && flushed && ok_;
    }

  private:
    FILE* f_;
    bool ok_ = true;
};

void write_header(DumpFile& out, const Rect& r, u32 bpp, u8 format) {
    out.line("#header begin\n\n");
    out.line("//  FILENAME: out_000._r\n");
    out.line("//  MEMNAME : FRAMEBUF\n");
    out.line("//  NOTES   : All values are in Hexadecimal\n\n");
    out.line("#define MEM_FLAG 00000000\n");
    out.line("#define MEM_ADDR %8.8X\n", r.first());
    out.line("#define WIDTH    %8.8X\n", r.row_bytes());
    out.line("#define HEIGHT   %8.8X\n", r.height);
    out.line("#define PITCH    %8.8X\n", r.pitch);
    out.line("#define BPS      %8.8X\n", bpp);
    out.line("#define ENDIAN little\n");
    if (const char* name = pixel_type_name(format)) out.line("#define PIXELTYPE %s\n", name);
    out.line("#header end\n\n");
}

// Reads `count` bytes (4 or 1) of the space at the card address.  Memory
// space 2 is not read: its bytes come out as 0.
void read_memory(u8 space, u32 address, u8* into, u32 count) {
    switch (space) {
        case MEMS_FB: std::memcpy(into, plat_lin(QRL_cfgptr->fb_pointer + offset_in(MEMS_FB, address)), count); return;
        case MEMS_AGP: AGP_readblock(into, offset_in(MEMS_AGP, address), count); return;
        case MEMS_PCI:
            Primlib::print("fill_data MEMS_PCI - not supported\n");
            std::memset(into, 0, count);
            return;
        default: Primlib::print("fill_data error\n"); QRL_assert_failed("0", "primlib", __LINE__);
    }
}

// Each row: its whole 32-bit words as four bytes each, lowest address first,
// then the bytes that remain.
void write_rows(DumpFile& out, u8 space, const Rect& r) {
    const u32 words = r.row_bytes() / 4;
    for (u32 row = 0, at = r.first(); row < r.height; ++row, at += r.row_step()) {
        u8 b[4];
        for (u32 w = 0; w < words; ++w) {
            read_memory(space, at + 4 * w, b, 4);
            out.line("%2.2X %2.2X %2.2X %2.2X ", b[0], b[1], b[2], b[3]);
        }
        for (u32 i = 4 * words; i < r.row_bytes(); ++i) {
            read_memory(space, at + i, b, 1);
            out.line("%2.2X ", b[0]);
        }
        out.line("\n");
    }
}

}  // namespace

void Primlib::dump_image(u8 space, u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format) {
    const u32 bpp = format_bpp(format);
    if (!g_dumping) return;
    const Rect r{base, pitch, x, y, width, height, bpp / 8};
    if (space == MEMS_FB || space == MEMS_AGP) check_fits(offset_in(space, r.first()), r, room_of(space));
    char name[32];
    std::snprintf(name, sizeof name, "%3.3d_%3.3d._r", cl.var.current_test + 1, static_cast<int>(g_dumps));
    ++g_dumps;
    FILE* f = shell_open_file(name, "w");
    if (f == nullptr) {
        print("[dump_image] Unable to open output file..\n");
        return;
    }
    DumpFile out(f);
    write_header(out, r, bpp, format);
    write_rows(out, space, r);
    out.line("\n#eof\n");
    if (!out.close()) print("[dump_image] Unable to write output file..\n");
}

void Primlib::dump_image_fb(u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format) {
    dump_image(MEMS_FB, base, pitch, x, y, width, height, format);
}

void Primlib::dump_image_fb(u32 base, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format) {
    fold_negative(&base, &x, &y, pitch, format_bpp(format) / 8);
    dump_image_fb(base, pitch, static_cast<u32>(x), static_cast<u32>(y), width, height, format);
}

void image_dump_reset_state() {
    g_dumping = std::getenv(DUMP_SWITCH) != nullptr;
    g_dumps = 0;
}
