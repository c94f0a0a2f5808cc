// The graphics console: the window of the register debugger's `fizz` call,
// into which the decoder console writes and in which it edits its input
// lines while a graphics mode is set.
#pragma once
#include <cstdio>

#include "inc/qrl_types.h"

struct DBW_EXT_ARGS;

// The record of the `fizz` call that runs the decoder debugger; null outside
// that call.
extern DBW_EXT_ARGS* dbgConsoleArgs;

// Draws the text in the window, in pieces of at most 79 characters, while
// the decoder's graphics-console flag is set and a window is open.
void dbgConsolePuts(const char* text);
// One line into the buffer with the debugger's line editor (from the
// stream, when it is a script); -1 at the end of the script or when the
// operator aborted.  Without a window: the stream's plain line read.
int dbgConsoleGets(char* buffer, int size, const char* prompt, u32 prompt_pending, std::FILE* stream);

// Fills the decoder console's slots with the two routines above.
void dbg_graphics_console_install();

void graphics_console_reset_state();
