#include "qrl/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_assert.h"
#include "platform/platform.h"
#include "qrl/cfg.h"


namespace {
char format_buffer[FORMAT_MAX_CHARS];
u8 restore_flag = 0;
u16 restore_mode = 0;
}  // namespace

void debug_reset_state() {
    std::memset(format_buffer, 0, sizeof format_buffer);
    restore_flag = 0;
    restore_mode = 0;
}

char* debug_format(const char* fmt, ...) {
    QRL_assert(std::strlen(fmt) < FORMAT_MAX_CHARS, "strlen(fmt) < FORMAT_MAX_CHARS", "debug", 43);
    va_list ap;
    va_start(ap, fmt);
    // Bounded: a text longer than the buffer is cut, never written past it.
    std::vsnprintf(format_buffer, sizeof format_buffer, fmt, ap);
    va_end(ap);
    return format_buffer;
}

char* debug_buffer() { return format_buffer; }

int debug_zero() { return 0; }

void QRL_assert_set_restore(u8 flag, u16 video_mode) {
    restore_flag = flag;
    restore_mode = video_mode;
}

// The screen back in text mode when the program asked for it, the report on
// standard error, then the platform's end of an assertion: exit code 3 in a
// program.
void QRL_assert_failed(const char* expression, const char* file, int line) {
    if (restore_flag && qrl_hooks.assert_text_mode) qrl_hooks.assert_text_mode(restore_mode);
    std::fflush(stdout);
    const std::string report =
        std::string("Assertion failed: ") + expression + ", file " + file + ", line " + std::to_string(line) + "\n";
    std::fputs(report.c_str(), stderr);
    plat_assertion_failed(report.c_str());
}

void QRL_width_check_failed(u32 width, const char* file, int line) {
    char text[48];
    std::snprintf(text, sizeof text, "((value_scratch) >> (0x%02X)) == 0", static_cast<unsigned>(width));
    QRL_assert_failed(text, file, line);
}

int QRL_assert(int condition, const char* expression, const char* file, int line) {
    if (condition) return condition;
    QRL_assert_failed(expression, file, line);
}
