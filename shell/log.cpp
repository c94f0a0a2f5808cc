// The shell's print routine, the program banner, the log's flush and close.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "shell/shell.h"

namespace {
// A flush that reports failure is tried again, a few times at most.
constexpr int FLUSH_TRIES = 3;

void flush_stream(FILE* f) {
    for (int i = 0; i < FLUSH_TRIES; ++i)
        if (std::fflush(f) == 0) return;
}

void screen_or_report(const char* text) {
    if (cl.pcdr) {
        if (cl.var.pcd) {
            ++cl.var.pcd_line;
            std::fprintf(cl.var.pcd, "%d=%s", cl.var.pcd_line, text);
            flush_stream(cl.var.pcd);
        }
    } else {
        std::printf("%s", text);
    }
}
}  // namespace

int shell_log_printf(FILE* log, i16 level, const char* fmt, ...) {
    // A message fits the 255 characters of a line as a rule; a longer one
    // (a host path in it, which is never cut) is printed whole.
    char line[SHELL_MESSAGE_MAX + 1];
    std::string longer;
    const char* text = line;
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n > SHELL_MESSAGE_MAX) {
        longer.resize(static_cast<size_t>(n));
        std::vsnprintf(longer.data(), longer.size() + 1, fmt, again);
        text = longer.c_str();
    }
    va_end(again);

    if (level == LOG_SCREEN || level == LOG_BOTH) screen_or_report(text);
    if ((level == LOG_FILE || level == LOG_BOTH) && log) std::fprintf(log, "%s", text);
    if (log) flush_stream(log);
    // A write the stream lost stays lost, whatever a later flush answers.
    if (log != nullptr && log == cl.var.log && std::ferror(log)) shell_log_failed(&cl);
    return 0;
}

void shell_log_failed(SHELL_CL* c) {
    if (c->log_unwritable) return;
    c->log_unwritable = 1;
    c->failure = 1;
    // Not in the log, which is the file that fails; on the screen, or in the
    // status report once that is open (it opens after the log).
    if (c->pcdr && c->var.pcd == nullptr)
        std::printf("Unable to create file %s.\n", c->var.log_path);
    else
        shell_log_printf(nullptr, LOG_SCREEN, "Unable to create file %s.\n", c->var.log_path);
}

bool shell_close_log(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    if (c->log_on != 1 || v.log == nullptr) return true;
    flush_stream(v.log);
    const bool lost = std::ferror(v.log) != 0;
    const bool closed = std::fclose(v.log) == 0;
    v.log = nullptr;
    c->log_on = 0;
    if (lost || !closed) shell_log_failed(c);
    return !lost && closed;
}

void shell_print_banner(SHELL_CL* c, const char* program, const char* version, i16 level) {
    char banner[SHELL_BANNER_MAX + 1];
    std::snprintf(banner, sizeof banner, "%s version %s", program, version);  // cut at 99
    shell_log_printf(c->var.log, level, "%s\n", banner);
}

void shell_flush_log() {
    if (cl.var.log) flush_stream(cl.var.log);
    if (cl.var.pcd) flush_stream(cl.var.pcd);
}
