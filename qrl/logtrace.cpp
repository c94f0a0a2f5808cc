// The register-access trace file.
#include "qrl/logtrace.h"

#include <ctime>

#include "qrl/debug.h"
#include "platform/platform.h"
#include "qrl/regnames.h"

// The stream and both flags are static, so every LogTrace object shares one file, while the name
// and the number options belong to each object.
std::FILE* LogTrace::trace_file_ptr_ = nullptr;
u16 LogTrace::enabled_ = 0;
bool LogTrace::failed_ = false;

LogTrace logtrace;

namespace {
constexpr const char* DEFAULT_NAME = "logtrace.ic";
}

// Opens nothing at load time, because enabled_ is still 0 and open() returns at once.
LogTrace::LogTrace() { open(DEFAULT_NAME); }
LogTrace::LogTrace(const char* name) { open(name); }

// Clearing the shared pointer keeps another object's destructor from closing the same stream
// again.
LogTrace::~LogTrace() {
    if (trace_file_ptr_ == nullptr) return;
    std::fputs("\n//This is the end of the trace file.\n", trace_file_ptr_);
    std::fclose(trace_file_ptr_);
    trace_file_ptr_ = nullptr;
}

void LogTrace::enable(u16 flag) {
    // A repeated call stops here; opening again with "wt" would empty the trace written so far.
    if (flag != 1 || enabled_) return;
    // Must come before open(), which does nothing while the flag is 0.
    enabled_ = 1;
    logtrace.open(DEFAULT_NAME);
}

void LogTrace::open(const char* name) {
    if (!enabled_) return;
    if (trace_file_ptr_) std::fclose(trace_file_ptr_);
    trace_file_ptr_ = plat_open_regular_file(name, "wt");
    if (trace_file_ptr_ == nullptr) {
        // A trace that was asked for but cannot be created ends the program with status 1.
        std::printf("Could not open file %s", name);
        plat_exit(1);
    }
    name_ = name;
    // The date and time come from the PC's clock, which holds local time as
    // the C library's time() does under DOS: taken as they are, unshifted.
    const std::time_t now = plat_time();
    const std::tm* local = std::gmtime(&now);
    char date[16], time_of_day[16];
    // %D and %T each give eight characters, such as 03/15/99 and 14:05:09, so 16 bytes are enough.
    std::strftime(date, sizeof date, "%D", local);
    std::strftime(time_of_day, sizeof time_of_day, "%T", local);
    std::FILE* f = trace_file_ptr_;
    std::fputs("//-------------------------------------------------------------------------\n", f);
    std::fprintf(f, "// %s\n", name);
    std::fputs("//\n", f);
    std::fputs("// This file has been auto generated and contains a list of all\n", f);
    std::fputs("// register and memory accesses made by your application\n", f);
    std::fputs("//\n", f);
    std::fprintf(f, "// Date Generated: %s\n", date);
    std::fprintf(f, "// Time Generated: %s\n", time_of_day);
    std::fputs("// ------------------------------------------------------------------------\n", f);
    // Buffered output may fail only when flushed, so the header is forced out before the result is
    // taken. This assignment also clears a failure left from the previous file.
    failed_ = std::fflush(f) != 0 || std::ferror(f) != 0;
}

int LogTrace::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprintf(format, args);
    va_end(args);
    return n;
}

int LogTrace::vprintf(const char* format, va_list args) {
    if (!enabled_) return 0;
    QRL_assert(trace_file_ptr_ != nullptr, "trace_file_ptr", "logtrace", 91);
    const int chars = std::vfprintf(trace_file_ptr_, format, args);
    // Flushing after each call keeps the lines on disk if the program dies later. A failure stays
    // recorded until the next open() or reset().
    if (std::fflush(trace_file_ptr_) != 0) failed_ = true;
    QRL_assert(0 <= chars, "0 <= chars", "logtrace", 98);
    return chars;
}

void LogTrace::write_reg(u32 offset, u32 value, u16 bit_size, u16 mm_io) {
    if (!enabled_) return;
    // The shift leaves zero only for 0 and 1, the two access kinds: 0 is a register routine, 1 an
    // I/O write.
    QRL_assert((mm_io >> 1) == 0, "(((mm_io)) >> ((1))) == 0", "logtrace", 312);
    QRL_assert(bit_size == 8 || bit_size == 16 || bit_size == 32,
               "(bit_size == 8) || (bit_size == 16) || (bit_size == 32)", "logtrace", 313);
    QRL_assert(trace_file_ptr_ != nullptr, "trace_file_ptr", "logtrace", 56);
    const i16 io = static_cast<i16>(mm_io);
    char reg[64];
    char comment[96];
    const char* name = QRL_regname(static_cast<u16>(offset), io);
    // Names the dword that holds the offset, for byte and word writes inside a register: an
    // unnamed offset 0x0052 looks up 0x0050 and prints that name followed by + 2.
    const char* aligned = QRL_regname(static_cast<u16>(offset & ~3u), io);
    if (name)
        std::snprintf(reg, sizeof reg, "%s", name);
    else if (aligned)
        std::snprintf(reg, sizeof reg, "%s + %d", aligned, static_cast<int>(offset & 3));
    else
        std::snprintf(reg, sizeof reg, "0x%04lx", static_cast<unsigned long>(offset));
    if (name || aligned)
        std::snprintf(comment, sizeof comment, "// off = 0x%04lx", static_cast<unsigned long>(offset));
    else
        std::snprintf(comment, sizeof comment, "// UNKNOWN REGISTER");
    std::string text = comment;
    char number[64];
    if (float_) {
        std::snprintf(number, sizeof number, ", float = %f", static_cast<double>(value));
        text += number;
    }
    if (decimal_) {
        // The cast shows the value as signed, so 0xFFFFFFFF prints as -1.
        std::snprintf(number, sizeof number, ", decimal = %d", static_cast<int>(value));
        text += number;
    }
    char statement[128];
    // Builds the access as a C call: a 32-bit register write of 5 to an unnamed offset 0x0050
    // becomes QRL_regw32(0x0050, 0x00000005);
    std::snprintf(statement, sizeof statement, "    QRL_%s%d(%s, 0x%08lx);", mm_io ? "iow" : "regw", bit_size, reg,
                  static_cast<unsigned long>(value));
    std::fprintf(trace_file_ptr_, "%-63s %10s\n", statement, text.c_str());
    std::fflush(trace_file_ptr_);
}

void LogTrace::set_float(u16 on) {
    QRL_assert((on >> 1) == 0, "(((nv)) >> ((1))) == 0", "logtrace", 136);
    float_ = on;
}

void LogTrace::set_decimal(u16 on) {
    QRL_assert((on >> 1) == 0, "(((nv)) >> ((1))) == 0", "logtrace", 141);
    decimal_ = on;
}

void LogTrace::rename(const char* name) {
    // The old trace is deleted, not carried over; open() starts the new file with its own header.
    // With tracing off, open() returns early and name_ stays as it was.
    std::remove(name_.c_str());
    open(name);
}

void LogTrace::reset() {
    if (trace_file_ptr_) std::fclose(trace_file_ptr_);
    // A null pointer makes the destructor skip its end line and close, and the cleared enabled_
    // lets enable() open a trace again.
    trace_file_ptr_ = nullptr;
    enabled_ = 0;
    failed_ = false;
    float_ = decimal_ = 0;
    name_ = "NO LOG FILE NAME";
}

void logtrace_enable(i16 flag) { LogTrace::enable(static_cast<u16>(flag)); }
void logtrace_reset_state() { logtrace.reset(); }
// The returned pointer refers to the text inside name_, so it holds only until the next open() or
// reset() changes that string.
const char* logtrace_failed_file() { return LogTrace::failed() ? logtrace.file_name().c_str() : nullptr; }
