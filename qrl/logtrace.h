// The register-access trace "logtrace.ic": off until the shell's -logtrace
// option turns it on, then open for the rest of the run and closed with an
// end line when the program ends.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

#include "inc/qrl_types.h"

class LogTrace {
public:
    LogTrace();
    explicit LogTrace(const char* name);
    ~LogTrace();
    LogTrace(const LogTrace&) = delete;
    LogTrace& operator=(const LogTrace&) = delete;

    // flag 1 turns tracing on and opens "logtrace.ic"; it cannot be turned off.
    static void enable(u16 flag);
    static u16 enabled() { return enabled_; }
    // While tracing is on: closes an open file, opens name and writes the header.
    void open(const char* name);
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vprintf(const char* format, va_list args);
    // One line per register write: the access, the register and the value.
    void write_reg(u32 offset, u32 value, u16 bit_size, u16 mm_io);
    void set_float(u16 on);
    void set_decimal(u16 on);
    u16 get_float() const { return float_; }
    u16 get_decimal() const { return decimal_; }
    void rename(const char* name);
    const std::string& file_name() const { return name_; }
    // A write of the file failed (a full disk) since it was opened.
    static bool failed() { return failed_; }

    // Closes the file without the end line, tracing off, options 0.
    void reset();

private:
    u16 float_ = 0;
    u16 decimal_ = 0;
    std::string name_ = "NO LOG FILE NAME";
    static std::FILE* trace_file_ptr_;
    static u16 enabled_;
    static bool failed_;
};

// The one trace of the program.
extern LogTrace logtrace;

// The shell option's service: LogTrace::enable.
void logtrace_enable(i16 flag);
// Tracing off and no file open, as at load time.
void logtrace_reset_state();
// The trace file's name when a write to it failed, else null.
const char* logtrace_failed_file();
