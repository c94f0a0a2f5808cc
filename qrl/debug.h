// Debug formatting and the library's assertions.
#pragma once
#include "qrl_types.h"

constexpr int FORMAT_MAX_CHARS = 256;

char* debug_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
char* debug_buffer();
int debug_zero();

void QRL_assert_set_restore(u8 flag, u16 video_mode);
[[noreturn]] void QRL_assert_failed(const char* expression, const char* file, int line);
int QRL_assert(int condition, const char* expression, const char* file, int line);

// The text-mode set that an assertion uses when a restore was asked for;
// the shell installs its own at start-up.
extern void (*QRL_assert_text_mode_fn)(int mode);
