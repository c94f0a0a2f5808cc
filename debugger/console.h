// The decoder console: operator messages and questions of the decoder-side
// services, to the screen in text modes and to the graphics console while a
// graphics mode is set, with every answer read from the current command
// stream; and the stack of command streams that scripts open.
#pragma once
#include <cstdio>

#include "inc/qrl_types.h"

extern FILE* dbgCurrentStream;
extern u32 dbgPromptPending;

// Where the console's standard input and output are (stdin and stdout).
extern FILE* dbgStandardInput;

constexpr unsigned DBG_STREAM_STACK_DEPTH = 10;

int pushDbgCommandStream(FILE* stream);
FILE* popDbgCommandStream();

int dbgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int dbgFprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* dbgFgets(char* buffer, int size, FILE* stream);
char* dbgConInput(char* buffer, int size);

// The screen is in a graphics mode; false while the register aperture is
// not open yet.
bool dbg_graphics_mode();
// The stream's (or, for null, the standard input's) plain line read: 0, or
// -1 at its end.  The prompt arguments are not used.
int dbg_plain_gets(char* buffer, int size, const char* prompt, u32 prompt_pending, FILE* stream);

// The graphics console window of the decoder debugger.  Until it is there,
// its output is dropped and its input is the stream's plain line read.
struct DBG_CONSOLE_SERVICES {
    void (*puts)(const char* text);
    // -1 when the operator aborts the line.
    int (*gets)(char* buffer, int size, const char* prompt, u32 prompt_pending, FILE* stream);
};
extern DBG_CONSOLE_SERVICES dbg_console_services;

void dbg_console_reset_state();
