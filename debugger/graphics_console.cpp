// The graphics console.  Output goes through the debugger's output routine
// into the text area of the `fizz` window, which starts a row for every
// piece; input is edited on the row below the last output, or on the
// prompt's row when the decoder debugger has just written its prompt.
#include "debugger/graphics_console.h"

#include <algorithm>
#include <cstring>

#include "debugger/console.h"
#include "debugger/dbw.h"
#include "debugger/dbw_call.h"
#include "qrl/draw.h"
#include "videoin/decoder.h"

DBW_EXT_ARGS* dbgConsoleArgs = nullptr;

namespace {
constexpr size_t PIECE = 79;
constexpr i16 EDIT_LENGTH = 77;
constexpr u32 FOREGROUND = 0x80FFFFFFu;
constexpr u32 BACKGROUND = 0x80000001u;
constexpr const char* OVERWRITE_CURSOR = "_";
constexpr const char* INSERT_CURSOR = "\xDB";
constexpr const char* BLANK = " ";

// The output routine takes the window and scrolls the text area inside its
// margins.
void output_piece(const DBW_EXT_ARGS& a, const char* piece) {
    dbw_print_output(a.text_x, a.text_y, a.line, 0, a.rows, piece, a.window_x, a.window_y, a.window_width,
                     a.window_height, FOREGROUND, BACKGROUND, a.font, a.cfg, a.log);
}
}  // namespace

void dbgConsolePuts(const char* text) {
    if (decoder_device.graphics_console == 0 || dbgConsoleArgs == nullptr) return;
    const DBW_EXT_ARGS& a = *dbgConsoleArgs;
    size_t left = std::strlen(text);
    char piece[PIECE + 1];
    while (left > PIECE) {
        std::memcpy(piece, text, PIECE);
        piece[PIECE] = 0;
        output_piece(a, piece);
        text += PIECE;
        left -= PIECE;
    }
    output_piece(a, text);
}

int dbgConsoleGets(char* buffer, int size, const char* prompt, u32 prompt_pending, std::FILE* stream) {
    if (dbgConsoleArgs == nullptr) return dbg_plain_gets(buffer, size, prompt, prompt_pending, stream);
    if (size <= 0) return -1;
    const DBW_EXT_ARGS& a = *dbgConsoleArgs;
    if (prompt_pending == 0) {
        dbgConsolePuts("\n");
        --*a.line;
    }
    // The editor takes a script's line in pieces of up to 78 characters,
    // whatever the length it edits: it reads into a line of its own size.
    char line[DBW_LINE_SIZE] = {};
    i16 history = 0;
    const i16 length = static_cast<i16>(std::min<int>(EDIT_LENGTH, size - 1));
    const i16 read = dbw_read_line(a.text_x, *a.line * a.font->height + a.text_y, FOREGROUND, BACKGROUND, length,
                                   line, prompt, OVERWRITE_CURSOR, INSERT_CURSOR, BLANK, &history, a.font, a.cfg, stream,
                                   nullptr);
    std::snprintf(buffer, static_cast<size_t>(size), "%s", line);
    return read == DBW_LINE_SCRIPT_END ? -1 : read;
}

void dbg_graphics_console_install() { dbg_console_services = {dbgConsolePuts, dbgConsoleGets}; }

void graphics_console_reset_state() { dbgConsoleArgs = nullptr; }
