// The display commands: moving the debugger window to one of nine places,
// panning the display by line, by x or by the surface start offset with the
// window kept in place, and the readings of the pan origin.
#include <algorithm>
#include <cstdio>

#include "debugger/dbw_commands_memory.h"
#include "debugger/dbw_commands_misc.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "shell/strutil.h"

namespace {
constexpr u32 KEEP_OFFSET = 0xFFFFFFFFu;
constexpr i32 KEEP = -1;
constexpr i32 PAN_STEP_MASK = ~7;
constexpr const char* NOT_AT_PROMPT = "This command is not supported under the command prompt.";

const DBW_TOKENS& tokens() { return dbw_module.tokens; }

// Where `move` puts the window, as fractions of the free room (0, 1/2, 1).
struct Place {
    const char* name;
    int across, down;  // halves of the free room
};
constexpr Place PLACES[] = {{"l", 0, 1},  {"r", 2, 1},  {"t", 1, 0},  {"b", 1, 2}, {"tl", 0, 0},
                            {"tr", 2, 0}, {"bl", 0, 2}, {"br", 2, 2}, {"c", 1, 1}};


// A silent call's pan is followed by a pause on the console.
void pause_when_silent() {
    if (!dbw_state.silent) return;
    dbw_console_key("Press any key to continue....");
}

// One valid argument at most `highest`, else the syntax line.
bool one_argument(DbwCall& c, i64 highest, u32* value) {
    const DBW_TOKENS& t = tokens();
    if (c.token_count != 2 || !t.valid[1] || static_cast<i64>(t.value[1]) > highest) {
        c.print_syntax = 1;
        return false;
    }
    *value = t.value[1];
    return true;
}

// The bytes of a count of pixels at the screen's depth.
u64 pixel_bytes(const DbwCall& c, i64 pixels) { return static_cast<u64>(pixels) * static_cast<u64>(c.cfg->depth) / 8; }

// The pan ends with a pause in silent mode, then an empty line.
void panned(DbwCall& c) {
    pause_when_silent();
    c.blank_lines = 1;
}
}  // namespace

bool dbw_view_fits(const DbwCall& c, i64 x, i64 line, u64 surface_offset) {
    if (x < 0 || line < 0 || c.cfg->yres < 1) return false;
    const i64 end_pixel = x + c.cfg->xres + (line + c.cfg->yres - 1) * static_cast<i64>(c.cfg->pitch);
    return surface_offset + pixel_bytes(c, end_pixel) <= dbw_video_bytes(c);
}

i64 dbw_last_view_line(const DbwCall& c, i64 x) {
    const u64 line_bytes = pixel_bytes(c, c.cfg->pitch);
    const u64 surface = QRL_cfgptr->surface_offset;
    const u64 room = dbw_video_bytes(c);
    if (line_bytes == 0 || !dbw_view_fits(c, x, 0, surface)) return -1;
    // The screen's first line at the last line that leaves room for the rest.
    const u64 first_rest = pixel_bytes(c, x + c.cfg->xres + (c.cfg->yres - 1) * static_cast<i64>(c.cfg->pitch));
    if (surface + first_rest > room) return -1;
    i64 line = static_cast<i64>((room - surface - first_rest) / line_bytes);
    while (line >= 0 && !dbw_view_fits(c, x, line, surface)) --line;  // the rounding of 4-bit pixels
    return line;
}

void dbw_pan(DbwCall& c, i32 line, i32 x, u32 surface_offset) {
    u32 image = 0, image_handle = 0;  // the window's own picture while it is lifted
    QRL_swap_rects(c.window_x, c.window_y, c.window_x, c.window_y, c.window_width, c.window_height, line, x,
                   surface_offset, &image, &image_handle, &c.saved_area, &c.saved_handle, c.cfg);
}

void dbw_move_window(DbwCall& c) {
    if (dbw_state.mono || dbw_state.silent) {
        dbw_mono_text("\nInvalid command!");
        return;
    }
    const DBW_TOKENS& t = tokens();
    const Place* place = nullptr;
    if (c.token_count == 2)
        for (const Place& p : PLACES)
            if (str_compare_nocase(t.text[1], p.name) == 0) place = &p;
    if (place == nullptr) {
        c.print_syntax = 1;
        return;
    }
    const i32 room_x = c.cfg->xres - c.window_width, room_y = c.cfg->yres - c.window_height;
    const i16 x = static_cast<i16>(place->across == 1 ? room_x / 2 : place->across == 2 ? room_x : 0);
    const i16 y = static_cast<i16>(place->down == 1 ? room_y / 2 : place->down == 2 ? room_y : 0);
    u32 image = 0, image_handle = 0;
    QRL_swap_rects(c.window_x, c.window_y, x, y, c.window_width, c.window_height, KEEP, KEEP, KEEP_OFFSET, &image,
                   &image_handle, &c.saved_area, &c.saved_handle, c.cfg);
    c.text_x = static_cast<i16>(c.text_x + x - c.window_x);
    c.text_y = static_cast<i16>(c.text_y + y - c.window_y);
    c.window_x = x;
    c.window_y = y;
    c.blank_lines = 1;
}

// The pans keep the whole screen in video memory: a place whose screen would
// run past its end is refused like one above the limit.
void dbw_pan_line(DbwCall& c) {
    u32 line = 0;
    if (!one_argument(c, static_cast<i64>(c.cfg->max_lines) - 8, &line)) return;
    if (!dbw_view_fits(c, dbw_state.view_x, line, QRL_cfgptr->surface_offset)) {
        c.print_syntax = 1;
        return;
    }
    dbw_pan(c, static_cast<i32>(line), KEEP, KEEP_OFFSET);
    panned(c);
}

void dbw_pan_x(DbwCall& c) {
    u32 x = 0;
    if (!one_argument(c, c.cfg->xres - 8, &x)) return;
    if (!dbw_view_fits(c, static_cast<i64>(x) & PAN_STEP_MASK, dbw_state.view_y, QRL_cfgptr->surface_offset)) {
        c.print_syntax = 1;
        return;
    }
    dbw_pan(c, KEEP, static_cast<i32>(x), KEEP_OFFSET);
    panned(c);
}

void dbw_pan_surface(DbwCall& c) {
    const i64 last_line = static_cast<i64>(c.cfg->max_lines) - 8;
    u32 offset = 0;
    const i64 highest = last_line < 0 ? -1 : static_cast<i64>(QRL_pixel_address(0, static_cast<i32>(last_line)));
    if (!one_argument(c, highest, &offset)) return;
    if (!dbw_view_fits(c, dbw_state.view_x, dbw_state.view_y, offset & ~7u)) {
        c.print_syntax = 1;
        return;
    }
    dbw_pan(c, KEEP, KEEP, offset);
    panned(c);
}

void dbw_get_surface(DbwCall& c) {
    if (dbw_state.silent) return dbw_result(c, "%s", NOT_AT_PROMPT);
    dbw_result(c, "%08lX (byte offset)", static_cast<unsigned long>(QRL_cfgptr->surface_offset));
}

void dbw_get_line(DbwCall& c) {
    if (dbw_state.silent) return dbw_result(c, "%s", NOT_AT_PROMPT);
    dbw_result(c, "%04X (%d) lines", static_cast<unsigned>(dbw_state.view_y), static_cast<int>(dbw_state.view_y));
}

void dbw_get_x(DbwCall& c) {
    if (dbw_state.silent) return dbw_result(c, "%s", NOT_AT_PROMPT);
    dbw_result(c, "%04X (%d) pixels", static_cast<unsigned>(dbw_state.view_x), static_cast<int>(dbw_state.view_x));
}

void dbw_get_maxy(DbwCall& c) {
    const u32 maxy = c.cfg->max_lines;
    dbw_result(c, "maxy = %04X (%d)\nmem  = %08lX", static_cast<unsigned>(maxy), static_cast<int>(maxy),
               static_cast<unsigned long>(c.cfg->mem_size));
}
