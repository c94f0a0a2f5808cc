// The overlay model's assertion report and trace log.
#include "display/overlay/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/plat_assert.h"
#include "platform/platform.h"

namespace {

constexpr const char* LOG_NAME = "ovlhwlib.log";

u16 log_on = 0;       // logging on
u16 log_created = 0;  // the first text of the run has opened the file

std::string vformat(const char* format, va_list ap) {
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, ap);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    return text;
}

}  // namespace

// Logged first, then shown, then the end: the log is complete even when the
// screen is not readable.  The model used to end here with exit code 0, the
// code of a passed run; it ends with the assertion code like every other
// assertion of the suite.
void ovl_report(const char* module, int check, const char* message) {
    const std::string report =
        format("\nHOLMIR Assertion failed in %s on line %d\n\n%s\n\n!! ABORTING !!\n\n", module, check, message);
    OvlLog(report.c_str());
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    plat_assertion_failed(report.c_str());
}

void OvlLogEnable() { log_on = 1; }
void OvlLogDisable() { log_on = 0; }

// The created flag is set before the open and stays set when the open fails,
// so a later text appends to whatever is there by then.  Only a regular file
// takes the trace: a FIFO or a device at the name is an open that fails, and
// never a wait.  The model has no error path, so a failed open, write or
// close only loses the text.
void OvlLog(const char* text) {
    if (!log_on) return;
    const char* mode = log_created ? "a" : "w";
    log_created = 1;
    std::FILE* f = plat_open_regular_file(LOG_NAME, mode);
    if (f == nullptr) return;
    std::fprintf(f, "%s", text);
    std::fclose(f);
}

void ovl_logf(const char* fmt, ...) {
    if (!log_on) return;
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vformat(fmt, ap);
    va_end(ap);
    OvlLog(text.c_str());
}

void ovl_report_reset_state() {
    log_on = 0;
    log_created = 0;
}
