// The decoder console and the command-stream stack.
#include "debugger/console.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/regaccess.h"

// Carries the debugger's line input and formatted output, choosing on each call between the C
// streams and a replaceable pair of console services by reading the display mode from the CRTC
// register. Command lines are read from the current stream, echoed when that stream is not the
// standard input, and returned with comments cut off. A bounded stack holds the streams of nested
// scripts; pushing and popping leave the current stream alone, so the caller assigns it.
FILE* dbgCurrentStream = stdin;
u32 dbgPromptPending = 0;
FILE* dbgStandardInput = stdin;

namespace {
constexpr u32 CRTC_GRAPHICS_MODE = 1u << 24;  // CRTC_GEN_CNTL: extended (graphics) display mode
constexpr size_t FORMAT_BUFFER = 260;

struct StreamStack {
    FILE* streams[DBG_STREAM_STACK_DEPTH];
    unsigned count;
};
StreamStack DbgCommandStreamStack = {};

// Default output service: until another is installed, text printed in graphics mode is discarded.
void drop_text(const char*) {}

// Formats into the 260-byte buffer; a longer text is cut.  The length of
// what the buffer holds.
int format(char (&buffer)[FORMAT_BUFFER], const char* fmt, va_list args) {
    const int n = std::vsnprintf(buffer, FORMAT_BUFFER, fmt, args);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    // Measured again because vsnprintf returns the untruncated length: a 300-character text gives
    // 300, but the buffer holds 259.
    return static_cast<int>(std::strlen(buffer));
}

// The graphics console starts a row for every call: the text goes without
// its last newline.
void to_graphics_console(char* text) {
    if (char* nl = std::strrchr(text, '\n')) *nl = 0;
    dbg_console_services.puts(text);
}
}  // namespace

// Before the register aperture is open (an option's message while the
// command line is read) the screen is still the text mode the program
// started in.
bool dbg_graphics_mode() {
    if (QRL_cfgptr == nullptr || QRL_cfgptr->reg_pointer == 0) return false;
    return (QRL_regr32(qrl_reg::CRTC_GEN_CNTL) & CRTC_GRAPHICS_MODE) != 0;
}

// Ignores the prompt and the pending value. A null stream means the standard input, the convention
// dbgFgets relies on; -1 reports end of input or an error.
int dbg_plain_gets(char* buffer, int size, const char*, u32, FILE* stream) {
    return std::fgets(buffer, size, stream ? stream : dbgStandardInput) ? 0 : -1;
}

DBG_CONSOLE_SERVICES dbg_console_services = {drop_text, dbg_plain_gets};

// Returns 0 and stores nothing when the stack is full, otherwise 1.
int pushDbgCommandStream(FILE* stream) {
    if (DbgCommandStreamStack.count >= DBG_STREAM_STACK_DEPTH) {
        dbgPrintf("***ERROR: Script call is nested more than %u levels deep\n", DBG_STREAM_STACK_DEPTH);
        return 0;
    }
    DbgCommandStreamStack.streams[DbgCommandStreamStack.count++] = stream;
    return 1;
}

FILE* popDbgCommandStream() {
    if (DbgCommandStreamStack.count == 0) {
        dbgPrintf("***INTERNAL WARNING: DbgCommandStreamStack is empty\n");
        return dbgStandardInput;
    }
    // Push never lets the count pass the depth, so this catches a corrupted count before it
    // indexes outside the array.
    if (DbgCommandStreamStack.count > DBG_STREAM_STACK_DEPTH) {
        dbgPrintf("***INTERNAL ERROR: stack index error in popDbgCommandStream(). Press any key...\n");
        plat_getch();
        return dbgStandardInput;
    }
    return DbgCommandStreamStack.streams[--DbgCommandStreamStack.count];
}

int dbgPrintf(const char* fmt, ...) {
    char buffer[FORMAT_BUFFER];
    va_list args;
    va_start(args, fmt);
    const int n = format(buffer, fmt, args);
    va_end(args);
    if (dbg_graphics_mode()) {
        to_graphics_console(buffer);
    } else {
        std::fputs(buffer, stdout);
        // Flushed so that a prompt without a newline shows before input is awaited.
        std::fflush(stdout);
    }
    return n;
}

int dbgFprintf(FILE* stream, const char* fmt, ...) {
    char buffer[FORMAT_BUFFER];
    va_list args;
    va_start(args, fmt);
    const int n = format(buffer, fmt, args);
    va_end(args);
    if (stream == stdout && dbg_graphics_mode()) {
        to_graphics_console(buffer);
    } else {
        std::fputs(buffer, stream);
        std::fflush(stream);
    }
    return n;
}

char* dbgFgets(char* buffer, int size, FILE* stream) {
    if (dbg_graphics_mode()) {
        FILE* s = stream == dbgStandardInput ? nullptr : stream;
        return dbg_console_services.gets(buffer, size, "", dbgPromptPending, s) == -1 ? nullptr : buffer;
    }
    return std::fgets(buffer, size, stream);
}

char* dbgConInput(char* buffer, int size) {
    if (dbgFgets(buffer, size, dbgCurrentStream) == nullptr) return nullptr;
    if (char* nl = std::strrchr(buffer, '\n')) *nl = 0;

    // "coninput question": the operator answers this one line.
    constexpr size_t WORD = sizeof("coninput") - 1;
    // The character after the word must be a space or the end, so "coninputs" stays an ordinary
    // command.
    if (strncasecmp(buffer, "coninput", WORD) == 0 && (buffer[WORD] == 0 || buffer[WORD] == ' ')) {
        const char* question = buffer[WORD] == ' ' ? buffer + WORD + 1 : "";
        // The question points into the buffer, so it must be printed before the answer overwrites
        // it.
        dbgPrintf("%s", question);
        if (dbgFgets(buffer, size, dbgStandardInput) == nullptr) return nullptr;
        if (char* nl = std::strchr(buffer, '\n')) *nl = 0;
    }

    char* comment = std::strchr(buffer, '#');
    char* slashes = std::strstr(buffer, "//");
    // Picks whichever comment marker comes first, or null when there is neither.
    if (comment == nullptr || (slashes != nullptr && slashes < comment)) comment = slashes;

    if (dbgCurrentStream != dbgStandardInput) {
        // The echo keeps the comment's text: "run 5 # note" prints as "run 5 @ note", while the
        // caller gets "run 5 " with its trailing space.
        if (comment) *comment = '@';
        dbgPrintf("%s\n", buffer);
    }
    if (comment) *comment = 0;
    return buffer;
}

// Stacked streams are forgotten, not closed, and any installed console services give way to the
// defaults.
void dbg_console_reset_state() {
    dbgCurrentStream = stdin;
    dbgPromptPending = 0;
    dbgStandardInput = stdin;
    DbgCommandStreamStack = {};
    dbg_console_services = {drop_text, dbg_plain_gets};
}
