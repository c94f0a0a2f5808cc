// Inside the register debugger: the state of one call (window, scripts,
// log, the command being carried out), the state kept from call to call,
// the command handlers' interface and the line editor.
#pragma once
#include <cstdio>

#include "debugger/dbw.h"
#include "inc/qrl_types.h"
#include "qrl/dbwsupport.h"

constexpr i16 DBW_COLUMNS = 40;
constexpr i16 DBW_ROWS = 8;
constexpr i16 DBW_MONO_ROWS = 24;  // a page on the monochrome display
constexpr i16 DBW_MARGIN = 8;
constexpr i16 DBW_EDIT_LENGTH = DBW_COLUMNS - 2;
constexpr int DBW_LINE_SIZE = 80;
constexpr int DBW_SCRIPT_DEPTH = 10;
constexpr int DBW_HISTORY = 10;
constexpr int DBW_COMMAND_COUNT = 97;

// Results of the line editor.
constexpr i16 DBW_LINE_ENTERED = 28;
constexpr i16 DBW_LINE_LEAVE = 1;
constexpr i16 DBW_LINE_SCRIPT_END = -1;
constexpr i16 DBW_LINE_COMMENT = -2;

// The texts every call shows.
inline constexpr const char* DBW_UNKNOWN_COMMAND = "Unknown command. Use 'HELP'.";
inline constexpr const char* DBW_NOT_SUPPORTED = "Operation not supported.";
inline constexpr const char* DBW_CANT_OPEN = "Can't open file.";
inline constexpr const char* DBW_NOT_AVAILABLE = "Command not available in this version.";

// One call of dbw_main.
struct DbwCall {
    u32 foreground = 0, background = 0;
    QRL_CFG* cfg = nullptr;  // the screen description
    const FONT_DESC* font = nullptr;
    bool entered_silent = false;  // both colours were 0
    bool window_mode = false;     // neither monochrome nor silent: the window is drawn
    int mono_row_at_entry = 0;    // the monochrome cursor row when the call began
    char banner[DBW_LINE_SIZE] = {};

    i16 window_x = 0, window_y = 0, window_width = 0, window_height = 0;
    i16 text_x = 0, text_y = 0;
    i16 line = 1;  // text row of the last output; the command line is drawn there
    u32 saved_area = 0, saved_handle = 0;  // the screen under the window

    std::FILE* scripts[DBW_SCRIPT_DEPTH] = {};
    i16 level = 0;  // the script stack's top entry
    std::FILE* log = nullptr;

    // The command being carried out.
    char text[DBW_LINE_SIZE] = {};
    i16 command = -1;
    i16 token_count = 0;
    i16 print_result = 0, print_syntax = 0, blank_lines = 0;
    const char* extension_syntax = nullptr;
    char result[DBW_RESULT_SIZE] = {};
    bool quit = false;

    // The last start addresses of the memory dumps.
    u32 last_d = 0, last_dv = 0, last_dvl = 0;

    // The script on top of the stack, or null: read the keyboard.
    std::FILE* script() const { return scripts[level]; }
    // The text area inside the window's margins.
    i16 area_width() const;
    i16 area_height() const;
};

// What persists from one call to the next, besides the drawing state
// (dbw_state).
struct DbwModule {
    i16 disabled = 0;
    DBW_EXT_FN extension = nullptr;
    i16 echo_request = 0, echo_off = 0;
    char history[DBW_HISTORY][DBW_LINE_SIZE] = {};
    i16 history_count = 0;
    DBW_TOKENS tokens = {};
    u8 shell_mono = 0;  // BIOS text output switched to the monochrome display for good
    bool one_line_siconfig_help = false;  // the loopback program's help screen
};
extern DbwModule dbw_module;

// A command's work; null in the table: not built in this version.
using DbwHandler = void (*)(DbwCall& call);
DbwHandler dbw_command_handler(i16 command);
// The command number of a word (any letter case), or -1.
i16 dbw_find_command(const char* word);

// Formats the result text (cut to the buffer) and asks for it to be printed.
void dbw_result(DbwCall& call, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints a text through dbw_print_output in the call's window, advancing
// after it when asked.
void dbw_call_output(DbwCall& call, const char* text, int advance);
// Text on the monochrome display, each newline starting a new line there.
void dbw_mono_text(const char* text);
// Appends that many newlines to "dbwfile" (none for a count below 1, the
// file still created); a file that cannot be written is reported on the
// console.
void dbw_pad_dbwfile(int newlines);
// Ends a page of output: ".." (shown, never logged) on the call's output row,
// then a key.  True when the key was ESC.
bool dbw_page_break(DbwCall& call);

// The editor's cursor in the window at (x, y) (the pan origin included): the
// overwrite cursor's character, or in insert mode a filled character cell
// (the fonts have no block glyph).
void dbw_draw_cursor(i32 x, i32 y, u32 foreground, u32 background, bool insert, const char* overwrite_cursor,
                     const FONT_DESC* font, const QRL_CFG* cfg);

// The line editor: reads one line at (x, y) (without the pan origin) from the
// script, or from the keyboard when `script` is null.  Returns
// DBW_LINE_ENTERED, DBW_LINE_LEAVE (ESC on an empty line), DBW_LINE_SCRIPT_END
// (end of the script, or the operator aborted it) or DBW_LINE_COMMENT.
// Lines entered go into the module's history, whose count is `*history_count`.
i16 dbw_read_line(i32 x, i32 y, u32 foreground, u32 background, i16 length, char* line, const char* prompt,
                  const char* overwrite_cursor, const char* insert_cursor, const char* blank, i16* history_count,
                  const FONT_DESC* font, const QRL_CFG* cfg, std::FILE* script, std::FILE* log);

// The processor clock not measured, as at load time.
void dbw_cpu_reset_state();
