// The pointer commands: `getoff` reports the offset of the pixel under the
// pointer and pans by a screen at the edges; `zoom` and `zoomw` show the
// pixels around the pointer enlarged in a window of their own.  The pointer
// follows the mouse, or the keyboard, and the hardware cursor of the CRTC
// the debugger follows shows it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "debugger/dbw_commands_memory.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dbwsupport.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
constexpr u32 CURSOR_BYTES = 1024;  // video memory that holds the cursor image
constexpr i16 CURSOR_SIZE = 16, CURSOR_HOT = 8;
constexpr u16 LEFT_BUTTON = 1, RIGHT_BUTTON = 2;
constexpr u16 SCAN_R = 0x13;
constexpr u32 POINTER_KEEP_OFFSET = 0xFFFFFFFFu;
constexpr u32 CRTC_ENABLED = 1u << 25;  // CRTC_GEN_CNTL, CRTC2_GEN_CNTL

// The pointer image: '.' transparent, '0' the first colour, '1' the second.
constexpr const char* CURSOR_ROWS[CURSOR_SIZE] = {
    "....00....00....", "....10....01....", "....10....01....", "....10....01....",
    "....10....01....", "....00....00....", "0000..0000..0000", "1110..0110..0111",
    "1110..0110..0111", "0000..0000..0000", "....00....00....", "....10....01....",
    "....10....01....", "....10....01....", "....10....01....", "....00....00....",
};

// The image in the cursor's 2-bit pixels (2 transparent, 0 and 1 the
// colours), four pixels a byte, the first in the top bits.
std::array<u8, CURSOR_SIZE * CURSOR_SIZE / 4> cursor_image() {
    std::array<u8, CURSOR_SIZE * CURSOR_SIZE / 4> image{};
    for (int row = 0; row < CURSOR_SIZE; ++row) {
        for (int x = 0; x < CURSOR_SIZE; ++x) {
            const char ch = CURSOR_ROWS[row][x];
            const u8 code = ch == '.' ? 2 : ch == '1' ? 1 : 0;
            image[static_cast<size_t>(row * CURSOR_SIZE / 4 + x / 4)] |= static_cast<u8>(code << (6 - 2 * (x % 4)));
        }
    }
    return image;
}

// The zoom window: frames, cells and place, as `zoom` sets them up.
struct DBW_ZOOM {
    i16 outer_x = 2, outer_y = 2;
    i16 inner_x = 2, inner_y = 2;
    i16 gap_x = 2, gap_y = 2;
    i16 pitch_x = 6, pitch_y = 6;
    i16 fill_width = 5, fill_height = 5;  // 6 x 6 hides the grid
    i16 across = 18, down = 18;
    i16 x = 0, y = 0, width = 0, height = 0;
};

// The pointer of one command: the mouse, the cursor and the memory under
// the cursor image.
struct Pointer {
    explicit Pointer(DbwCall& call) : c(call) {}
    DbwCall& c;
    bool mouse = false;
    const QRL_HWCURSOR* cursor = nullptr;
    u32 cursor_offset = 0;
    bool memory_saved = false;
    std::array<u8, CURSOR_BYTES> saved{};
    i16 x = 0, y = 0;
    u16 buttons = 0, previous = 0;
    bool click = false;  // a right click (or R) not acted on yet
    bool done = false;   // the left button (or ESC)
};

// Saves the memory for the cursor image below the last lines, defines the
// cursor of the followed CRTC there, centres the pointer (the mouse within
// the range) and shows the cursor.  Without room for the image in video
// memory, or without a followed CRTC, the pointer works without a cursor.
void start_pointer(Pointer& p, u32 colour0, u32 colour1, i16 range_width, i16 range_height) {
    DbwCall& c = p.c;
    const QRL_CFG& s = *c.cfg;
    const i64 line = static_cast<i64>(s.max_lines) - 8;
    if (line >= 0) {
        p.cursor_offset = QRL_pixel_address(0, static_cast<i32>(line));
        if (static_cast<u64>(p.cursor_offset) + CURSOR_BYTES <= dbw_video_bytes(c)) {
            QRL_fb_to_cpu(p.saved.data(), p.cursor_offset, CURSOR_BYTES);
            p.memory_saved = true;
        }
    }
    if (p.memory_saved && (dbw_state.crtc == 1 || dbw_state.crtc == 2)) p.cursor = qrl_hooks.cursors[dbw_state.crtc - 1];
    const i32 scale = dbw_state.line_factor > 0 ? dbw_state.line_factor : 1;
    if (p.cursor != nullptr) {
        const auto image = cursor_image();
        p.cursor->define(p.cursor_offset, CURSOR_SIZE, CURSOR_SIZE, CURSOR_HOT, CURSOR_HOT, colour0, colour1,
                         image.data());
        p.cursor->set_position(s.xres / 2, s.yres / 2 * scale);
    }
    p.x = static_cast<i16>(s.xres / 2);
    p.y = static_cast<i16>(s.yres / 2);
    if (p.mouse) {
        mouse_set_range(range_width, range_height);
        const i16 size[2] = {s.xres, s.yres};
        mouse_center(size);
    }
    if (p.cursor != nullptr) p.cursor->enable();
}

void finish_pointer(Pointer& p) {
    if (p.cursor != nullptr) p.cursor->disable();
    if (p.memory_saved) QRL_cpu_to_fb(p.saved.data(), p.cursor_offset, CURSOR_BYTES);
}

// The mouse's position and buttons: a right button let go is a click, the
// left button ends the command.
void read_mouse(Pointer& p) {
    if (!p.mouse) return;
    mouse_track_cursor(&p.buttons, &p.x, &p.y);
    if ((p.previous & RIGHT_BUTTON) && !(p.buttons & RIGHT_BUTTON)) p.click = true;
    p.previous = p.buttons;
    if (p.buttons & LEFT_BUTTON) p.done = true;
}

// A waiting key moves the pointer; R clicks like the right button, ESC ends
// like the left one.
void read_key(Pointer& p, i16 right_margin, i16 bottom_margin) {
    if (!plat_kbhit()) return;
    u16 ascii = 0, scan = 0;
    i16 done = 0;
    mouse_move_cursor(p.mouse ? 1 : 0, &ascii, &scan, &p.x, &p.y, &done, right_margin, bottom_margin, p.c.cfg);
    if (scan == SCAN_R) p.click = true;
    if (done) p.done = true;
}

// A text in the window at a column of a text row; nothing on the monochrome
// display or in silent mode.
void draw_at(const DbwCall& c, const char* text, int column, int row) {
    if (dbw_state.mono || dbw_state.silent) return;
    QRL_draw_text(c.text_x + column * c.font->width + dbw_state.view_x,
                  c.text_y + row * c.font->height + dbw_state.view_y, c.foreground, c.background, 0, text, c.font,
                  c.cfg);
}

void mono_rows_up(int rows) {
    disp_gotoxy(static_cast<u8>(disp_wherex()), static_cast<u8>(std::max(0, disp_wherey() - rows)));
}

void format_position(char (&text)[DBW_LINE_SIZE], i16 x, i16 y) {
    std::snprintf(text, sizeof text, "(%6d, %6d)", x + dbw_state.view_x, y + dbw_state.view_y);
}

void show_getoff_position(const DbwCall& c, i16 x, i16 y) {
    char text[DBW_LINE_SIZE];
    format_position(text, x, y);
    if (dbw_state.mono) {
        dbw_mono_text("\n");
        dbw_mono_text(text);
        dbw_mono_text(" \n");
        mono_rows_up(2);
    } else {
        draw_at(c, text, 8, c.line);
    }
}

// At an edge of the screen the view moves by a screen that way, within
// video memory.  True when it moved.
bool pan_at_edge(DbwCall& c, i16 x, i16 y) {
    const QRL_CFG& s = *c.cfg;
    i64 line = dbw_state.view_y, across = dbw_state.view_x;
    if (y == s.yres - 1)
        line = std::min<i64>(line + s.yres, static_cast<i64>(s.max_lines) - c.window_height);
    else if (y == 0)
        line = std::max<i64>(line - s.yres, 0);
    if (x == s.xres - 1)
        across = std::min<i64>(across + s.xres, s.pitch - s.xres);
    else if (x == 0)
        across = 0;
    across = std::max<i64>(across, 0) & ~7;  // the pan steps by 8 pixels
    if (!dbw_view_fits(c, across, dbw_state.view_y, QRL_cfgptr->surface_offset)) across = dbw_state.view_x;
    const i64 last = dbw_last_view_line(c, across);
    if (last < 0) return false;
    line = std::clamp<i64>(line, 0, last);
    if (line == dbw_state.view_y && across == dbw_state.view_x) return false;
    dbw_pan(c, static_cast<i32>(line), static_cast<i32>(across), POINTER_KEEP_OFFSET);
    return true;
}

// The start of vertical blank of each scanning CRTC, unless BLUEFELL_MODE
// is set.
void wait_vertical_blank() {
    if (std::getenv("BLUEFELL_MODE") != nullptr) return;
    if (QRL_regr32(qrl_reg::CRTC_GEN_CNTL) & CRTC_ENABLED) QRL_wait_vblank(1);
    if (QRL_cfgptr->dualcrtc != nullptr && (QRL_regr32(qrl_reg::CRTC2_GEN_CNTL) & CRTC_ENABLED)) QRL_wait_vblank2(1);
}

DBW_ZOOM zoom_window(const DbwCall& c) {
    DBW_ZOOM z;
    if (c.cfg->xres < 400) z.down = 9;
    z.width = static_cast<i16>(2 * z.outer_x + 2 * z.inner_x + z.pitch_x * z.across + z.gap_x);
    z.height = static_cast<i16>(2 * z.outer_y + 2 * z.inner_y + z.pitch_y * z.down + z.gap_y);
    z.x = static_cast<i16>(c.window_x + c.window_width - z.width);  // the debugger window's top right corner
    z.y = c.window_y;
    return z;
}

// White frame, black inside; with the white grid the inside is white again
// within the black inner frame.
void draw_zoom_frame(const DbwCall& c, const DBW_ZOOM& z, bool white_grid) {
    const i32 x = z.x + dbw_state.view_x, y = z.y + dbw_state.view_y;
    const u32 white = QRL_get_color(15), black = QRL_get_color(0);
    fb_fill_rect(x, y, z.width, z.height, white, c.cfg);
    fb_fill_rect(x + z.inner_x, y + z.inner_y, z.width - 2 * z.inner_x, z.height - 2 * z.inner_y, black, c.cfg);
    if (white_grid)
        fb_fill_rect(x + 2 * z.inner_x, y + 2 * z.inner_y, z.width - 4 * z.inner_x, z.height - 4 * z.inner_y, white,
                     c.cfg);
}

void zoom(DbwCall& c, bool white_grid) {
    const QRL_CFG& s = *c.cfg;
    Pointer p(c);
    p.mouse = mouse_reset() != 0;
    DBW_ZOOM z = zoom_window(c);
    dbw_call_output(c, "", 0);
    u32 area = 0, area_handle = 0;
    if (QRL_copy_rect(z.x, z.y, z.width, z.height, 0, &area, &area_handle, c.cfg) != 0) return;  // no memory
    draw_zoom_frame(c, z, white_grid);
    const bool crtc2 = dbw_state.crtc == 2;
    start_pointer(p, crtc2 ? QRL_get_color(0) : 0, crtc2 ? QRL_get_color(15) : 0xFFFFFF,
                  static_cast<i16>(s.xres - z.across), static_cast<i16>(s.yres - z.down));
    bool redrawn = true;  // the first round shows the view
    i16 shown_x = p.x, shown_y = p.y;
    for (;;) {
        read_mouse(p);
        if (s.depth == 4) p.x = static_cast<i16>(p.x & ~1);
        if (p.click) {
            p.click = false;
            const bool shown = z.fill_width == 5;
            z.fill_width = z.fill_height = shown ? 6 : 5;
            wait_vertical_blank();
            draw_zoom_frame(c, z, white_grid);
            redrawn = true;
        }
        if (redrawn || p.x != shown_x || p.y != shown_y) {
            char text[DBW_LINE_SIZE];
            format_position(text, p.x, p.y);
            if (dbw_state.mono) {
                dbw_mono_text(text);
                dbw_mono_text("\n");
            } else {
                draw_at(c, text, 7, c.line - 1);
            }
            wait_vertical_blank();
            const QRL_ZOOM cells{z.outer_x,    z.outer_y,     z.inner_x,      z.inner_y, z.gap_x,  z.gap_y,
                                 z.pitch_x,    z.pitch_y,     z.fill_width,   z.fill_height,
                                 z.across,     z.down,        z.x,            z.y};
            u32 pixel = 0;
            QRL_zoom_rect(p.x, p.y, &cells, &pixel, c.cfg);
            std::snprintf(text, sizeof text, "pixel  = %08lX", static_cast<unsigned long>(pixel));
            if (dbw_state.mono) {
                dbw_mono_text(text);
                dbw_mono_text("\n");
                mono_rows_up(2);
            } else {
                draw_at(c, text, 0, c.line);
            }
            shown_x = p.x;
            shown_y = p.y;
            redrawn = false;
        }
        read_key(p, static_cast<i16>(z.across - 1), static_cast<i16>(z.down - 1));
        if (p.done) break;
    }
    finish_pointer(p);
    QRL_copy_rect(z.x, z.y, z.width, z.height, 1, &area, &area_handle, c.cfg);
    dbw_result(c, "\n\noffset = %08lX",
               static_cast<unsigned long>(QRL_pixel_address(p.x + dbw_state.view_x, p.y + dbw_state.view_y)));
}
}  // namespace

void dbw_get_offset(DbwCall& c) {
    const QRL_CFG& s = *c.cfg;
    Pointer p(c);
    p.mouse = mouse_reset() != 0;
    start_pointer(p, 0, 0xFFFFFF, static_cast<i16>(s.xres - 1), static_cast<i16>(s.yres - 1));
    bool show = true;  // the first round shows the position
    i16 shown_x = p.x, shown_y = p.y;
    for (;;) {
        read_mouse(p);
        if (show || p.x != shown_x || p.y != shown_y) {
            show_getoff_position(c, p.x, p.y);
            shown_x = p.x;
            shown_y = p.y;
            show = false;
        }
        if (p.click) {
            p.click = false;
            if (pan_at_edge(c, p.x, p.y)) show_getoff_position(c, p.x, p.y);
        }
        read_key(p, 0, 0);
        if (p.done) break;
    }
    finish_pointer(p);
    const i32 x = p.x + dbw_state.view_x, y = p.y + dbw_state.view_y;
    dbw_result(c, "offset = %08lX\nx      = %08lX (%ld)\ny      = %08lX (%ld)",
               static_cast<unsigned long>(QRL_pixel_address(x, y)), static_cast<unsigned long>(x),
               static_cast<long>(x), static_cast<unsigned long>(y), static_cast<long>(y));
}

void dbw_zoom(DbwCall& c) { zoom(c, false); }
void dbw_zoom_white(DbwCall& c) { zoom(c, true); }
