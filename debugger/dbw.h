// The register debugger DBW: its entries, the record a program's own
// commands receive, its text output and the processor clock measurement.
#pragma once
#include <cstdio>

#include "inc/qrl_types.h"

struct QRL_CFG;
struct FONT_DESC;
struct DBW_TOKENS;

// 0x104: major version in the high byte.
u16 dbw_version();

// 1: every entry into the debugger returns at once; 0: the debugger works.
void dbw_disable(i16 flag);
// The stored disable flag.
i16 dbw_is_disabled();
// The debugger's state as at load time: enabled, no extension, CRTC1
// followed, the processor clock not measured.
void dbw_reset_state();
// Every piece of debugger state back to its load-time value.
void debugger_reset_state();

// Runs the debugger once on the screen that `cfg` describes, until the
// operator or the script leaves it.  Both colours 0: silent script mode (one
// command line of the script, output appended to "dbwfile").  Bit 31 in both
// colours keeps the debugger off the monochrome display.  `script` (may be
// null) is read before the keyboard.
void dbw_main(u32 foreground, u32 background, QRL_CFG* cfg, const char* script);
// dbw_main with bit 31 set in both colours.
void dbw_enter(u32 foreground, u32 background, QRL_CFG* cfg, const char* script);
// dbw_main with both colours 0.
void dbw_run_script(QRL_CFG* cfg, const char* script);
// The CRTC whose offset register the debugger pans (n modulo 3); only on
// adapters with the dual-CRTC block.
void dbw_select_crtc(i16 n);
// Fills the shell prompt's debugger slots; each program's main calls it right
// after shell_install().
void dbw_install();

// One row of the command table: the command word and its syntax line.
struct DBW_COMMAND {
    const char* name;
    const char* syntax;
};
// The 97 commands, ended by a row with a null name; the row number is the
// command number.
extern const DBW_COMMAND dbw_commands[];

// What a program's own command handler receives for every command word the
// debugger hands on (a word that is no command, and `pcilist`).  The handler
// may set the command number, the flags and the result text, or leave its own
// syntax text; the debugger then prints what it asked for.
struct DBW_EXT_ARGS {
    QRL_CFG* cfg;              // the screen description of the call
    i16* command;              // -1 when the word is not one of the 97 commands
    i16 token_count;           // the command word counts
    i16* print_result;         // 1: print `result`
    i16* print_syntax;         // 1: print `syntax`, or the table's syntax line
    i16* blank_lines;          // empty lines written after the command
    char* result;              // the 80-character result buffer
    const DBW_COMMAND* commands;
    DBW_TOKENS* tokens;
    i16 text_x, text_y;        // text origin of the window
    i16* line;                 // the output line counter
    i16 rows;                  // text rows of the window (8)
    i16 window_x, window_y, window_width, window_height;
    u32 foreground, background;
    const FONT_DESC* font;
    std::FILE* log;            // the open log file, or null
    const char* syntax;        // null before each call
};
using DBW_EXT_FN = void (*)(DBW_EXT_ARGS* args);
void dbw_set_extension(DBW_EXT_FN handler);
DBW_EXT_FN dbw_extension();

// The result buffer's size: every result text is formatted into it, cut to
// fit.
constexpr int DBW_RESULT_SIZE = 80;

// Advances the output by one line: a newline on the monochrome display;
// else, unless silent, the text area (x, y, width, height) scrolls up by
// one text line when the counter is at the last row, or the counter grows.
void dbw_next_line(i16* line, i16 rows, i32 x, i32 y, i32 width, i32 height, u32 background,
                   const FONT_DESC* font, const QRL_CFG* cfg);
// Prints a result or message of one or more lines ('\n' separated) below the
// current line, logging each piece behind ';'; in silent mode appends it to
// "dbwfile".  A piece wider than the window continues on the next rows.
// `advance` 1: one more line after it.
void dbw_print_output(i32 text_x, i32 text_y, i16* line, int advance, i16 rows, const char* text, i32 window_x,
                      i32 window_y, i32 window_width, i32 window_height, u32 foreground, u32 background,
                      const FONT_DESC* font, const QRL_CFG* cfg, std::FILE* log);

// The processor clock in MHz from the time-stamp counter over thirteen
// 38-millisecond waits; measured once unless `force` is set.
double measureCpuMhz(int force);
// "<MHz> <MHz rounded to 10>\n" on the decoder console.
void printCpuMhz();
