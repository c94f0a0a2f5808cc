// The debugger's text output: results and messages line by line in the
// window (scrolling its text area), on the monochrome display, in the log,
// or in silent mode appended to "dbwfile".
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "debugger/dbw_call.h"
#include "platform/platform.h"
#include "qrl/dbwparse.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "qrl/palette.h"

namespace {
constexpr const char* SILENT_OUTPUT = "dbwfile";
constexpr u16 ESCAPE_SCAN = 0x01;

// Appends a text to "dbwfile" (created when missing, even for an empty
// text); a file that cannot be written is reported on the console.
void append_to_dbwfile(const std::string& text) {
    std::FILE* f = plat_open_regular_file(SILENT_OUTPUT, "a");
    bool ok = f != nullptr && (text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size());
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "Can't write %s.\n", SILENT_OUTPUT);
}
}  // namespace

void dbw_pad_dbwfile(int newlines) { append_to_dbwfile(std::string(static_cast<size_t>(std::max(0, newlines)), '\n')); }

void dbw_next_line(i16* line, i16 rows, i32 x, i32 y, i32 width, i32 height, u32 background, const FONT_DESC* font,
                   const QRL_CFG* cfg) {
    if (dbw_state.mono) {
        disp_printf("\r\n");
        return;
    }
    if (dbw_state.silent) return;
    if (*line >= rows - 1)
        QRL_scroll_window(x, y, width, height, background, font, cfg);
    else
        ++*line;
}

void dbw_print_output(i32 text_x, i32 text_y, i16* line, int advance, i16 rows, const char* text, i32 window_x,
                      i32 window_y, i32 window_width, i32 window_height, u32 foreground, u32 background,
                      const FONT_DESC* font, const QRL_CFG* cfg, std::FILE* log) {
    const bool echo = dbw_module.echo_off == 0;
    auto next_line = [&] {
        dbw_next_line(line, rows, window_x + DBW_MARGIN, window_y + DBW_MARGIN, window_width - 2 * DBW_MARGIN,
                      window_height - 2 * DBW_MARGIN, background, font, cfg);
    };
    auto draw = [&](const std::string& piece) {
        dbw_print(text_x + dbw_state.view_x, text_y + *line * font->height + dbw_state.view_y, foreground, background,
                  0, piece.c_str(), font, cfg);
    };
    if (echo && !dbw_state.silent) next_line();
    if (*text == 0) return;
    if (dbw_state.silent) return append_to_dbwfile(std::string(text) + "\n");

    // In the window a piece wider than the text area goes on over the next
    // rows; the monochrome display and the log take it whole.
    const size_t columns = !dbw_state.mono && font->width > 0
                               ? static_cast<size_t>((window_width - 2 * DBW_MARGIN) / font->width)
                               : std::string::npos;
    for (const char* p = text; *p;) {
        const char* end = p;
        while (*end && *end != '\n') ++end;
        const std::string piece(p, end);
        if (echo) {
            for (size_t at = 0; at < piece.size() || at == 0; at += columns) {
                if (at > 0) next_line();
                draw(piece.substr(at, columns));
                if (columns == 0 || columns == std::string::npos) break;
            }
        }
        if (log != nullptr) std::fprintf(log, ";%s\n", piece.c_str());
        if (*end == '\n') {
            if (echo) next_line();
            ++end;
        }
        p = end;
    }
    if (advance && echo) next_line();
}

void dbw_mono_text(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            disp_printf("\r\n");
        else
            disp_printf("%c", *p);
    }
}

void dbw_call_output(DbwCall& c, const char* text, int advance) {
    dbw_print_output(c.text_x, c.text_y, &c.line, advance, DBW_ROWS, text, c.window_x, c.window_y, c.window_width,
                     c.window_height, c.foreground, c.background, c.font, c.cfg, c.log);
}

bool dbw_page_break(DbwCall& c) {
    dbw_print_output(c.text_x, c.text_y, &c.line, 0, DBW_ROWS, "..", c.window_x, c.window_y, c.window_width,
                     c.window_height, c.foreground, c.background, c.font, c.cfg, nullptr);
    u16 ascii = 0, scan = 0;
    QRL_read_key(&ascii, &scan);
    return scan == ESCAPE_SCAN;
}

void dbw_result(DbwCall& c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(c.result, sizeof c.result, format, args);
    va_end(args);
    c.print_result = 1;
}
