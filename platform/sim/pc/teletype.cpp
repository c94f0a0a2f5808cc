// The video BIOS's console output (int 10h AH = 0Eh).  While the BIOS data
// area describes a fitted monochrome adapter (mode 7, CRTC port 0x3B4) each
// character lands as a character/attribute cell at the BIOS cursor in the
// adapter's text memory; carriage return, line feed and backspace move the
// cursor, and the screen scrolls at its last row.  Console output for the
// colour adapter is not kept.
//
// Character and attribute writes (AH = 09h) land on page 0 of the current
// text mode, at the cursor, which they do not move; a count that runs past
// column 79 is clipped at the end of the row.  When standard output is a
// terminal the characters are shown there as well, so an operator sees
// them (plat_screen_writes_on_console); files and pipes get nothing from
// here.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"
#include "platform/sim/pc/services.h"

namespace sim {

namespace {
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr u8 NORMAL = 0x07;

bool mono_described(Machine& m) {
    const u8* low = m.lin_base();
    return m.desc().mono && low[BDA_VIDEO_MODE] == 7 && low[BDA_CRTC_PORT] == 0xB4;
}

void scroll_up(u8* cells) {
    std::memmove(cells, cells + 2 * COLUMNS, 2 * COLUMNS * (ROWS - 1));
    for (int i = 0; i < COLUMNS; ++i) {
        cells[2 * (COLUMNS * (ROWS - 1) + i)] = ' ';
        cells[2 * (COLUMNS * (ROWS - 1) + i) + 1] = NORMAL;
    }
}
}  // namespace

void teletype_output(Machine& m, REGS& r) {
    if (!mono_described(m)) return;
    u8* low = m.lin_base();
    u8* cells = low + memory_map::MONO_TEXT;
    int x = low[BDA_CURSOR], y = low[BDA_CURSOR + 1];
    switch (r.h.al) {
        case '\r': x = 0; break;
        case '\n': ++y; break;
        case '\b':
            if (x > 0) --x;
            break;
        default:
            cells[2 * (y * COLUMNS + x)] = r.h.al;
            cells[2 * (y * COLUMNS + x) + 1] = NORMAL;
            if (++x == COLUMNS) {
                x = 0;
                ++y;
            }
    }
    if (y >= ROWS) {
        scroll_up(cells);
        y = ROWS - 1;
    }
    low[BDA_CURSOR] = static_cast<u8>(x);
    low[BDA_CURSOR + 1] = static_cast<u8>(y);
}

void write_char_attr(Machine& m, REGS& r) {
    if (r.h.bh != 0) return;
    u8* low = m.lin_base();
    const bool mono = low[BDA_VIDEO_MODE] == 7;
    u8* cells = low + (mono ? memory_map::MONO_TEXT : memory_map::COLOUR_TEXT);
    const int x = low[BDA_CURSOR], y = low[BDA_CURSOR + 1];
    if (x >= COLUMNS || y >= ROWS) return;
    const int count = std::min<int>(r.w.cx, COLUMNS - x);
    for (int i = 0; i < count; ++i) {
        cells[2 * (y * COLUMNS + x + i)] = r.h.al;
        cells[2 * (y * COLUMNS + x + i) + 1] = r.h.bl;
    }
    if (count > 0 && plat_screen_writes_on_console()) {
        for (int i = 0; i < count; ++i) std::fputc(r.h.al, stdout);
        std::fflush(stdout);
    }
}

}  // namespace sim
