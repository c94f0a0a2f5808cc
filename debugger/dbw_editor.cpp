// The debugger's line editor: one command line from the keyboard (cursor
// keys, insert mode, history recall) or from a script file (comments, long
// lines in pieces, ESC aborting the script).
#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/dbw_call.h"
#include "platform/platform.h"
#include "qrl/dbwparse.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "qrl/palette.h"
#include "qrl/regmap.h"

namespace {
// PC keyboard scan codes of the editing keys.
enum Scan : u16 {
    SCAN_ESC = 0x01,
    SCAN_BACKSPACE = 0x0E,
    SCAN_ENTER = 0x1C,
    SCAN_HOME = 0x47,
    SCAN_UP = 0x48,
    SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D,
    SCAN_END = 0x4F,
    SCAN_DOWN = 0x50,
    SCAN_INSERT = 0x52,
    SCAN_DELETE = 0x53,
};
// The character code that plat_getch returns for ESC while a script runs; the keyboard loop
// compares scan codes and uses SCAN_ESC instead.
constexpr int KEY_ESC = 0x1B;
// The monochrome cursor's start scan line: a block in insert mode, an
// underline in overwrite mode.
constexpr u8 MONO_CURSOR_BLOCK = 1;
constexpr u8 MONO_CURSOR_LINE = 13;
// The runtime library's line read takes 79 bytes: 78 characters and the end.
constexpr int SCRIPT_READ = 79;

struct Editor {
    i32 x, y;
    u32 foreground, background;
    i16 length;
    // The caller's buffer, without a terminating zero until dbw_read_line ends. It needs `length`
    // + 1 bytes for typed text, and at least 79 for a script, whose pieces may be longer than
    // `length`.
    char* line;
    const char* overwrite_cursor;
    const char* blank;
    const FONT_DESC* font;
    const QRL_CFG* cfg;
    // The cursor stays between 0 and `size`; at `size` it stands just past the last character.
    int size = 0, cursor = 0;
    bool insert = false;
    // Taken after the prompt is printed, so later output returns to the prompt's row.
    int mono_row = 0;

    static bool visible() { return !dbw_module.echo_off && !dbw_state.silent; }
    static bool window() { return visible() && !dbw_state.mono; }
    // Column 0 lies one character right of x because the prompt takes the first cell: with x 0, a
    // font 8 wide and no view offset, column 0 is at 8 and column -1 at 0.
    i32 column_x(int column) const { return x + (column + 1) * font->width + dbw_state.view_x; }
    i32 row_y() const { return y + dbw_state.view_y; }

    // Text from a column of the line (-1: the prompt's column).
    void put(int column, const std::string& text) const {
        if (!visible() || text.empty()) return;
        if (dbw_state.mono) {
            disp_gotoxy(static_cast<u8>(column + 1), static_cast<u8>(mono_row));
            disp_printf("%s", text.c_str());
            return;
        }
        QRL_draw_text(column_x(column), row_y(), foreground, background, 0, text.c_str(), font, cfg);
    }
    // The line from a column on, with blanks over what a longer line left.
    void show_from(int column, int old_size) const {
        // The maximum keeps the range from running backwards when the column lies beyond the text.
        std::string s(line + column, line + std::max(column, size));
        // If the size drops from 10 to 9 and drawing starts at column 4, characters 4 to 8 are
        // followed by one blank, which covers the old last character.
        s.append(static_cast<size_t>(std::max(0, old_size - std::max(column, size))), blank[0]);
        put(column, s);
    }
    void place_mono_cursor() const {
        if (visible() && dbw_state.mono) disp_gotoxy(static_cast<u8>(cursor + 1), static_cast<u8>(mono_row));
    }
    void draw_cursor() const {
        if (!window()) return place_mono_cursor();
        // A script piece can be longer than `length`, so the drawn cursor is held at the column
        // just after the visible part.
        dbw_draw_cursor(column_x(std::min<int>(cursor, length)), row_y(), foreground, background, insert,
                        overwrite_cursor, font, cfg);
    }
    // The character under the cursor again, or the blank beyond the line.
    void erase_cursor() const {
        // The monochrome display has a cursor of its own, so no character has to be restored
        // there.
        if (!window()) return;
        const int column = std::min<int>(cursor, length);
        put(column, std::string(1, column < size ? line[column] : blank[0]));
    }
    void replace(const char* text) {
        const int old = size;
        // Text longer than the line is cut to `length`. The old size, saved first, lets show_from
        // blank out the rest of a longer line.
        size = static_cast<int>(std::min(std::strlen(text), static_cast<size_t>(length)));
        std::memcpy(line, text, static_cast<size_t>(size));
        cursor = size;
        show_from(0, old);
    }
};

void set_mono_cursor_shape(bool insert) {
    // The index port selects the register that the next data write goes to, so the order matters.
    plat_outp(qrl_port::MONO_CRTC_INDEX, qrl_mono_crtc::CURSOR_START);
    plat_outp(qrl_port::MONO_CRTC_DATA, insert ? MONO_CURSOR_BLOCK : MONO_CURSOR_LINE);
}

// Only the very start of the text counts. An indented comment is not recognised here;
// read_script_line then enters what stands before any slashes.
bool is_comment(const char* text) { return text[0] == ';' || (text[0] == '/' && text[1] == '/'); }

// A script line ends at its first backspace, line feed, carriage return or
// "//".
size_t script_line_length(const char* text) {
    // For "regr32 10 // id" the slashes are at position 10, so the length is 10 and the space
    // before them is kept.
    size_t n = std::strcspn(text, "\b\n\r");
    if (const char* slashes = std::strstr(text, "//"); slashes != nullptr)
        n = std::min(n, static_cast<size_t>(slashes - text));
    return n;
}

// One line of the script; the result.
i16 read_script_line(Editor& e, std::FILE* script, std::FILE* log) {
    char piece[SCRIPT_READ + 1] = {};
    // At most 78 characters are read at a time. A line of 100 comes back as 78 and then 22 on the
    // next call, each handled as a line of its own, including the comment test.
    if (std::fgets(piece, SCRIPT_READ, script) == nullptr) return DBW_LINE_SCRIPT_END;
    if (is_comment(piece)) {
        if (log != nullptr) std::fputs(piece, log);
        return DBW_LINE_COMMENT;
    }
    e.size = static_cast<int>(script_line_length(piece));
    std::memcpy(e.line, piece, static_cast<size_t>(e.size));
    e.cursor = e.size;
    // Only `length` characters are shown, while e.line receives the whole piece.
    e.put(0, std::string(piece, static_cast<size_t>(std::min<int>(e.size, e.length))));
    // The operator's ESC stops the script; any other key is dropped.
    if (plat_kbhit()) {
        const int key = plat_getch();
        // Extended keys arrive as 0 or 0xE0 followed by a second code. Both are taken, or the
        // second would pass for a key of its own at the next line.
        if (key == 0 || key == 0xE0) (void)plat_getch();
        if (key == KEY_ESC) {
            e.put(-1, std::string(static_cast<size_t>(e.length), e.blank[0]));
            // With the size at 0 the caller gets an empty line along with the end of the script.
            e.size = 0;
            e.cursor = 0;
            return DBW_LINE_SCRIPT_END;
        }
    }
    return DBW_LINE_ENTERED;
}

// The newest history entry: the first `length` characters of the line.
void remember(const char* text, i16 length, i16* count) {
    // Empty lines are not kept.
    if (*text == 0) return;
    auto& history = dbw_module.history;
    if (*count >= DBW_HISTORY) {
        // When the history is full the oldest entry is dropped and the others move down one place,
        // which frees the last slot.
        std::memmove(history[0], history[1], sizeof history[0] * (DBW_HISTORY - 1));
        *count = DBW_HISTORY - 1;
    }
    char* entry = history[*count];
    // The copy below leaves out the terminating zero, so clearing the entry first is what ends the
    // text.
    std::memset(entry, 0, sizeof history[0]);
    std::memcpy(entry, text, std::min(std::strlen(text), static_cast<size_t>(length)));
    ++*count;
}
}  // namespace

void dbw_draw_cursor(i32 x, i32 y, u32 foreground, u32 background, bool insert, const char* overwrite_cursor,
                     const FONT_DESC* font, const QRL_CFG* cfg) {
    if (insert) {
        fb_fill_rect(x, y, font->width, font->height, foreground, cfg);
        return;
    }
    const char text[2] = {overwrite_cursor[0], 0};
    QRL_draw_text(x, y, foreground, background, 0, text, font, cfg);
}

i16 dbw_read_line(i32 x, i32 y, u32 foreground, u32 background, i16 length, char* line, const char* prompt,
                  const char* overwrite_cursor, const char* /*insert_cursor*/, const char* blank,
                  i16* history_count, const FONT_DESC* font, const QRL_CFG* cfg, std::FILE* script,
                  std::FILE* log) {
    Editor e{x, y, foreground, background, length, line, overwrite_cursor, blank, font, cfg};
    if (dbw_state.mono) disp_cursor_on();
    if (Editor::visible()) {
        if (dbw_state.mono) {
            disp_printf("\r\n%s", prompt);
            e.mono_row = disp_wherey();
        } else {
            QRL_draw_text(x + dbw_state.view_x, y + dbw_state.view_y, foreground, background, 0, prompt, font, cfg);
        }
    }
    // A value equal to the count stands for the new line; smaller values index the history, the
    // newest at count - 1.
    int recall = *history_count;
    i16 result = 0;
    for (bool finished = false; !finished;) {
        e.draw_cursor();
        if (script != nullptr) {
            result = read_script_line(e, script, log);
            break;
        }
        u16 ascii = 0, scan = 0;
        QRL_read_key(&ascii, &scan);
        // The last key's scan code becomes the return value, so the caller can tell ESC on an
        // empty line from Enter.
        result = static_cast<i16>(scan);
        e.erase_cursor();
        // Taken before the edit so that the redraw knows how many old characters to cover.
        const int old = e.size;
        switch (scan) {
            case SCAN_BACKSPACE:
                if (e.cursor == 0) break;
                // With "abcd" and the cursor at 2, "cd" moves down one place, giving "acd" with
                // size 3 and cursor 1.
                std::memmove(line + e.cursor - 1, line + e.cursor, static_cast<size_t>(e.size - e.cursor));
                --e.size;
                --e.cursor;
                e.show_from(e.cursor, old);
                break;
            case SCAN_DELETE:
                if (e.cursor >= e.size) break;
                std::memmove(line + e.cursor, line + e.cursor + 1, static_cast<size_t>(e.size - e.cursor - 1));
                --e.size;
                e.show_from(e.cursor, old);
                break;
            case SCAN_LEFT: e.cursor = std::max(0, e.cursor - 1); break;
            case SCAN_RIGHT: e.cursor = std::min(e.size, e.cursor + 1); break;
            case SCAN_HOME: e.cursor = 0; break;
            case SCAN_END: e.cursor = e.size; break;
            case SCAN_INSERT:
                e.insert = !e.insert;
                if (dbw_state.mono) set_mono_cursor_shape(e.insert);
                break;
            case SCAN_ESC:
                // ESC first clears a line that has text; on an empty line it ends the input.
                if (e.size == 0) {
                    finished = true;
                    break;
                }
                for (int i = e.size - 1; i >= 0; --i) e.put(i, std::string(1, blank[0]));
                e.size = 0;
                e.cursor = 0;
                break;
            case SCAN_UP:
                if (recall > 0) {
                    --recall;
                    e.replace(dbw_module.history[recall]);
                }
                break;
            case SCAN_DOWN:
                if (recall < *history_count) {
                    ++recall;
                    // Stepping past the newest entry gives an empty line; text typed before the
                    // recall is not brought back.
                    e.replace(recall == *history_count ? "" : dbw_module.history[recall]);
                }
                break;
            case SCAN_ENTER: finished = true; break;
            default:
                // Control characters and keys without a character are ignored, and a full line
                // takes no more characters in either mode.
                if (ascii < 0x20 || e.size >= length) break;
                if (e.insert && e.cursor < e.size)
                    std::memmove(line + e.cursor + 1, line + e.cursor, static_cast<size_t>(e.size - e.cursor));
                line[e.cursor] = static_cast<char>(ascii);
                // Typing X in "abc" at cursor 1 gives "aXc" with size 3 in overwrite mode and
                // "aXbc" with size 4 in insert mode.
                if (e.cursor == e.size || e.insert) ++e.size;
                ++e.cursor;
                e.show_from(e.cursor - 1, old);
                break;
        }
        // Any other key ends the recall, so the next Up starts again from the newest entry.
        if (scan != SCAN_UP && scan != SCAN_DOWN) recall = *history_count;
    }
    // remember measures the text with strlen, so the terminating zero has to be in place before it
    // is called.
    line[e.size] = 0;
    if (result == DBW_LINE_ENTERED) remember(line, length, history_count);
    e.erase_cursor();
    return result;
}
