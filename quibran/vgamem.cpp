// VGA memory test (VgaMaDr): the adapter's memory through the legacy VGA
// windows in the colour text mode 3, the 16-colour planar mode 10h and the
// 256-colour mode 13h, with dword, word and byte accesses, upwards and then
// downwards, over every page and (planar) every bit plane.
#include <cstdio>

#include "shell/errors.h"
#include "shell/hooks.h"
#include "platform/platform.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "shell/runner.h"

namespace {

struct VGA_MODE {
    u16 bytes_per_line;
    u16 lines;
    u32 first_page;
    u8 pages;
    u32 page_distance;
    u8 plane_mask;  // 0: linear memory
    u32 bios_mode;
};

const VGA_MODE vga_modes[3] = {
    {160, 25, 0xB8000, 8, 0x1000, 0, 0x03},
    {80, 350, 0xA0000, 2, 0x8000, 0xF, 0x10},
    {320, 200, 0xA0000, 1, 0, 0, 0x13},
};

constexpr u32 PATTERN_STEP = 0x13579BDF;
constexpr int ESC = 27;

// One access width: its size, the element of the pattern value t and the
// words of its error messages (linear and planar, 1st and 2nd pass).
struct WIDTH {
    int bytes;
    const char* linear_fmt[2];
    const char* planar_fmt[2];
};

const WIDTH widths[3] = {
    {4,
     {"dword 1st pass error: mode[%x] page[%d] addr[%08x] wr[%08x] rd[%08x]",
      "dword 2nd pass error: mode[%x] page[%d] addr[%08x] wr[%08x] rd[%08x]"},
     {"dword 1st pass error: mode[%x] page[%d] map[%d] addr[%08x] wr[%08x] rd[%08x]",
      "dword 2nd pass error: mode[%x] page[%d] map[%d] addr[%08x] wr[%08x] rd[%08x]"}},
    {2,
     {"word 1st pass error: mode[%x] page[%d] addr[%08x] wr[%08x] rd[%08x]\n",
      "word 2nd pass error: mode[%x] page[%d] addr[%08x] wr[%08x] rd[%08x]\n"},
     {"word 1st pass error: mode[%x] page[%d] map[%d] addr[%08x] wr[%08x] rd[%08x]\n",
      "word 2nd pass error: mode[%x] page[%d] map[%d] addr[%08x] wr[%08x] rd[%08x]\n"}},
    {1,
     {"byte 1st pass error: mode[%x] page[%d] addr[%08x] wr[%08x] rd[%08x]\n",
      "byte 2nd pass error: mode[%x] page[%d] addr[%08x] wr[%08x] rd[%08x]"},
     {"byte 1st pass error: mode[%x] page[%d] map[%d] addr[%08x] wr[%08x] rd[%08x]",
      "byte 2nd pass error: mode[%x] page[%d] map[%d] addr[%08x] wr[%08x] rd[%08x]"}},
};

u32 element(u32 t, int bytes) { return bytes == 4 ? t : bytes == 2 ? t >> 16 : t >> 24; }

void mem_write(u32 addr, int bytes, u32 v) {
    if (bytes == 4)
        plat_mmio_write32(addr, v);
    else if (bytes == 2)
        plat_mmio_write16(addr, static_cast<u16>(v));
    else
        plat_mmio_write8(addr, static_cast<u8>(v));
}

u32 mem_read(u32 addr, int bytes) {
    if (bytes == 4) return plat_mmio_read32(addr);
    if (bytes == 2) return plat_mmio_read16(addr);
    return plat_mmio_read8(addr);
}

u8 vga_reg(u16 index_port, u8 index) {
    plat_outp(index_port, index);
    return plat_inp(static_cast<u16>(index_port + 1));
}
void set_vga_reg(u16 index_port, u8 index, u8 v) {
    plat_outp(index_port, index);
    plat_outp(static_cast<u16>(index_port + 1), v);
}

void bios_video(u16 ax) {
    REGS r{};
    r.w.ax = ax;
    int386(0x10, &r, &r);
}

// The state of one test run that the passes share.
struct VgaRun {
    TEST* test;
    i16 saved_status;
    i16 pass_status;  // the error flag: 1 until an error of this pass
    i16 result;       // the test's status variable
};

// Writes one page (one plane) of elements, t running on.
void write_page(u32 page, u32 count, int bytes, bool down, u32* t) {
    for (u32 i = 0; i < count; ++i) {
        u32 n = down ? count - 1 - i : i;
        mem_write(page + n * static_cast<u32>(bytes), bytes, element(*t, bytes));
        *t += PATTERN_STEP;
    }
}

// Reads one page (one map) back; reports the first difference and skips the
// rest of the page.
void read_page(VgaRun& run, const VGA_MODE& m, const WIDTH& w, int pass, int page_no, int map, u32 page,
               u32 count, bool down, u32* t) {
    for (u32 i = 0; i < count; ++i) {
        u32 n = down ? count - 1 - i : i;
        u32 addr = page + n * static_cast<u32>(w.bytes);
        u32 expect = element(*t, w.bytes);
        u32 got = mem_read(addr, w.bytes);
        *t += PATTERN_STEP;
        if (got == expect) continue;
        char message[128];
        if (m.plane_mask)
            std::snprintf(message, sizeof message, w.planar_fmt[pass], static_cast<unsigned>(m.bios_mode), page_no,
                          map, static_cast<unsigned>(addr), static_cast<unsigned>(expect),
                          static_cast<unsigned>(got));
        else
            std::snprintf(message, sizeof message, w.linear_fmt[pass], static_cast<unsigned>(m.bios_mode), page_no,
                          static_cast<unsigned>(addr), static_cast<unsigned>(expect), static_cast<unsigned>(got));
        shell_report_test_error(&run.pass_status, &run.result, run.saved_status, run.test, 0, 0, message);
        return;
    }
}

// One write run and its read run in one direction (pass 0 upwards, 1 down).
void write_run(const VGA_MODE& m, const WIDTH& w, bool down) {
    const u32 count = u32(m.bytes_per_line) * m.lines / static_cast<u32>(w.bytes);
    u32 t = 0;
    for (int k = 0; k < m.pages; ++k) {
        int p = down ? m.pages - 1 - k : k;
        u32 page = m.first_page + static_cast<u32>(p) * m.page_distance;
        if (!m.plane_mask) {
            write_page(page, count, w.bytes, down, &t);
            continue;
        }
        u8 kept = vga_reg(qrl_port::SEQ_INDEX, qrl_vga::SEQ_MAP_MASK);
        for (int j = 0; j < 4; ++j) {
            u8 plane = static_cast<u8>(down ? 8 >> j : 1 << j);
            if (!(m.plane_mask & plane)) continue;
            set_vga_reg(qrl_port::SEQ_INDEX, qrl_vga::SEQ_MAP_MASK, plane);
            write_page(page, count, w.bytes, down, &t);
        }
        set_vga_reg(qrl_port::SEQ_INDEX, qrl_vga::SEQ_MAP_MASK, kept);
    }
}

void read_run(VgaRun& run, const VGA_MODE& m, const WIDTH& w, bool down) {
    const u32 count = u32(m.bytes_per_line) * m.lines / static_cast<u32>(w.bytes);
    const int pass = down ? 1 : 0;
    u32 t = 0;
    // The run stops after a map or page that leaves the pass failed (also
    // one that failed in an earlier mode: its first page is still checked).
    for (int k = 0; k < m.pages; ++k) {
        int p = down ? m.pages - 1 - k : k;
        u32 page = m.first_page + static_cast<u32>(p) * m.page_distance;
        if (!m.plane_mask) {
            read_page(run, m, w, pass, p, 0, page, count, down, &t);
        } else {
            u8 kept = vga_reg(qrl_port::GC_INDEX, qrl_vga::GC_READ_MAP);
            for (int j = 0; j < 4; ++j) {
                int map = down ? 3 - j : j;
                if (!(m.plane_mask & (1 << map))) continue;
                set_vga_reg(qrl_port::GC_INDEX, qrl_vga::GC_READ_MAP, static_cast<u8>(map));
                read_page(run, m, w, pass, p, map, page, count, down, &t);
                if (run.pass_status != 1) break;
            }
            set_vga_reg(qrl_port::GC_INDEX, qrl_vga::GC_READ_MAP, kept);
        }
        if (run.pass_status != 1) break;
    }
}

}  // namespace

i16 test_VgaMaDr(TEST* test) {
    VgaRun run{test, 0, 1, 1};
    i16 abort_request = 0;
    shell_test_begin(&run.saved_status, &run.pass_status, &run.result, &abort_request, test);

    const i32 repeats = test->var->subtest_repeat;
    for (i32 rep = 0; rep < repeats; ++rep) {
        test->var->subtest_current = rep;
        run.pass_status = 1;
        for (const VGA_MODE& m : vga_modes) {
            bios_video(static_cast<u16>(m.bios_mode));
            bios_video(0x0F00);
            bios_video(0x0500);
            // A width begins only while the pass has no error; the first
            // width of a mode always runs, so after a failure each later mode
            // is still written and its first page checked.
            for (int wi = 0; wi < 3; ++wi) {
                if (wi > 0 && run.pass_status != 1) break;
                const WIDTH& w = widths[wi];
                write_run(m, w, false);
                read_run(run, m, w, false);
                if (run.pass_status != 1) continue;
                write_run(m, w, true);
                read_run(run, m, w, true);
            }
        }
        int key = -1;
        if (test->cl->p || (test->cl->s && run.pass_status != 1))
            key = plat_getch();
        else if (plat_kbhit())
            key = plat_getch();
        if (key == 0) plat_getch();  // the scan code of an extended key
        if (key == ESC) {
            abort_request = 1;
            break;
        }
    }

    shell_test_end(run.saved_status, abort_request, &run.result, test);
    return run.result;
}
