// The usable rows of the mode table and the mode and test listings (ml, nl,
// the picked modes).
#include <cstdio>
#include <cstring>

#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "shell/modes.h"
#include "shell/shell.h"

// Bytes of video memory a mode needs.
static u32 mode_memory_need(const MODE_ENTRY& m) {
    // Each i16 goes through u16 before it widens, so a resolution is never sign-extended: 1024 x
    // 768 gives 786432 pixels.
    u32 pixels = static_cast<u32>(static_cast<u16>(m.xres)) * static_cast<u16>(m.yres);
    switch (m.bpp) {
        // Four bits a pixel put two pixels in a byte, so 640 x 480 needs 153600 bytes. 15 bpp
        // below takes two full bytes, like 16.
        case 4: return pixels / 2;
        case 8: return pixels;
        case 15:
        case 16: return pixels * 2;
        case 24: return pixels * 3;
        default: return pixels * 4;
    }
}

static u16 desc_word(const INSTALLED_MODE& rec, int offset) {
    u16 v;
    // Copied as bytes, since the packed record promises no alignment at `offset`.
    std::memcpy(&v, rec.description + offset, 2);
    return v;
}

// The refresh rate of an installed mode, from the timing in its description:
// displayed and total characters (bytes 11 and 10), displayed and total lines
// (words 16 and 14) and the pixel clock (word 8).
static i16 installed_refresh(const INSTALLED_MODE& rec) {
    return static_cast<i16>(QRL_calc_refresh(rec.description[11], rec.description[10], desc_word(rec, 16),
                                             desc_word(rec, 14), desc_word(rec, 8)));
}

// Sets `available` on usable rows and never clears it, so rows marked earlier stay marked;
// modelist_print skips every row without the mark. Rows with a refresh in their key need only the
// memory, while BIOS rows also need an installed mode. An unavailable pick is only logged: the
// result is 1 either way.
i16 modelist_check_picks(SHELL_CL* cl, MODE_ENTRY* table, const QRL_CFG* cfg) {
    const INSTALLED_MODE* installed = static_cast<const INSTALLED_MODE*>(cl->var.installed_modes);
    // A null list counts as empty whatever the global count holds, so the loop below never reads
    // through null.
    const i16 installed_count = installed != nullptr ? shell_installed_mode_count : 0;
    for (MODE_ENTRY* m = table; m->key != MODE_KEY_END; ++m) {
        const bool fits = mode_memory_need(*m) <= cfg->mem_size;
        // BIOS rows have keys below 1000 and give 0 here; key 60057 gives 60, a 640 x 480 row at
        // 60 Hz.
        if (modelist_key_refresh(m->key) != 0) {
            if (fits) m->available = 1;
        } else if (installed_count > 0) {
            for (i16 i = 0; i < installed_count; ++i) {
                const INSTALLED_MODE& rec = installed[i];
                // The variant is not compared: the BIOS rows for 16, 16ci and 16a all match the
                // same 16 bpp record.
                if (rec.xres != static_cast<u16>(m->xres) || rec.yres != static_cast<u16>(m->yres) ||
                    rec.bpp != static_cast<u16>(m->bpp))
                    continue;
                // `nopickchk` lifts the memory limit for BIOS rows only; a specific-refresh row
                // must still fit.
                if (fits || cl->nopickchk) {
                    m->available = 1;
                    // BIOS rows start with refresh 0 in the table, so one that stays unavailable
                    // shows 0 Hz in the warnings below.
                    m->refresh = installed_refresh(rec);
                }
                // The first record of this size and depth decides, even when the mode does not
                // fit.
                break;
            }
        }
        if (m->available) continue;
        // A row can carry both marks and give both warnings. A mode pick marks every row of its
        // mode, so one option can warn several times.
        if (m->pick_crtc)
            shell_log_printf(cl->var.log, LOG_BOTH, "Warning: Pick crtc %d x %d - %d bpp @ %d Hz is not available.\n",
                             m->xres, m->yres, m->bpp, m->refresh);
        if (m->pick_mode)
            shell_log_printf(cl->var.log, LOG_BOTH, "Warning: Pick mode %d x %d - %d bpp @ %d Hz is not available.\n",
                             m->xres, m->yres, m->bpp, m->refresh);
    }
    return 1;
}

// "%4d x %4d - %2d" with the variant's suffix after the depth ("a", "ci",
// "aRGB", "aBGR"), into buf.
static void format_mode_head(char* buf, size_t size, const MODE_ENTRY& m) {
    std::snprintf(buf, size, "%4d x %4d - %2d%s", m.xres, m.yres, m.bpp, modelist_format_suffix(m.variant));
}

static void print_picks_of(SHELL_CL* cl, const MODE_ENTRY* table, bool crtc) {
    for (const MODE_ENTRY* m = table; m->key != MODE_KEY_END; ++m) {
        if (!(crtc ? m->pick_crtc : m->pick_mode)) continue;
        char head[48];
        format_mode_head(head, sizeof head, *m);
        shell_log_printf(cl->var.log, LOG_BOTH, "Pick %s = %s @ %3d Hz %s...\n", crtc ? "crtc" : "mode", head,
                         m->refresh, modelist_key_refresh(m->key) == 0 ? "(Installed) " : "");
    }
}

void modelist_print_picks(SHELL_CL* cl, const MODE_ENTRY* table) {
    if (!cl->fullreport) return;
    // CRTC picks come first; a row with both marks is printed in both passes.
    print_picks_of(cl, table, true);
    print_picks_of(cl, table, false);
}

void modelist_print(SHELL_CL* cl, const MODE_ENTRY* table, const QRL_CFG* cfg) {
    shell_log_printf(cl->var.log, LOG_BOTH, "Memory size = %d M\n", static_cast<int>(cfg->mem_size >> 20));
    for (const MODE_ENTRY* m = table; m->key != MODE_KEY_END; ++m) {
        if (!m->available) continue;
        char head[48];
        format_mode_head(head, sizeof head, *m);
        shell_log_printf(cl->var.log, LOG_BOTH, "%s bpp (%3d Hz): %s\n", head, m->refresh,
                         modelist_key_refresh(m->key) != 0 ? "Specific refresh" : "Installed");
    }
}

void shell_print_test_list(SHELL_CL* cl, const TEST_ENTRY* tests, i16 count) {
    FILE* log = cl->var.log;
    shell_log_printf(log, LOG_BOTH, "Test name list:\n");
    shell_log_printf(log, LOG_BOTH, "===============\n");
    shell_log_printf(log, LOG_BOTH, "#    Description                      Test name               Error ID \n");
    shell_log_printf(log, LOG_BOTH, "---  -------------------------------  ----------------------  ---------\n");
    for (i16 i = 0; i < count; ++i)
        shell_log_printf(log, LOG_BOTH, "%-3d  %-31s  %-22s  %s\n", i + 1, tests[i].description, tests[i].name,
                         tests[i].error_id);
    // The current bus: FB/PCI without AGP, else the AGP rate selected.
    int current = 0;  // 0 FB/PCI, 1 AGP1X, 2 AGP2X, 3 AGP4X, 4 AGP8X
    if (cl->agp) {
        const u8 rate = cl->var.agp_rate;
        // Any rate but 8, 4 or 2, including 0, counts as AGP1X.
        current = rate == 8 ? 4 : rate == 4 ? 3 : rate == 2 ? 2 : 1;
    }
    char mark[5];
    // Rate 4 gives current 3, so only mark[3] becomes a star and the line shows 4=AGP4X*.
    for (int i = 0; i < 5; ++i) mark[i] = i == current ? '*' : ' ';
    shell_log_printf(log, LOG_BOTH, "\nError ID prefix codes: 0=FB/PCI%c, 1=AGP1X%c, 2=AGP2X%c, 4=AGP4X%c, 8=AGP8X%c\n",
                     mark[0], mark[1], mark[2], mark[3], mark[4]);
    shell_log_printf(log, LOG_BOTH, "* = current status\n");
}
