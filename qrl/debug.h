// Debug formatting and the library's assertions.
#pragma once
#include "inc/qrl_types.h"

constexpr int FORMAT_MAX_CHARS = 256;

char* debug_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
char* debug_buffer();
int debug_zero();

void QRL_assert_set_restore(u8 flag, u16 video_mode);
[[noreturn]] void QRL_assert_failed(const char* expression, const char* file, int line);
int QRL_assert(int condition, const char* expression, const char* file, int line);
// The failed width check of a field: "((value_scratch) >> (0x0E)) == 0",
// the width in two hex digits.
[[noreturn]] void QRL_width_check_failed(u32 width, const char* file, int line);

// No restore requested and an empty format buffer, as at load time.
void debug_reset_state();
