// The overlay model's assertion report, through which every stage fails, and
// its trace log "ovlhwlib.log".
#pragma once
#include <cstdlib>

#include "inc/qrl_types.h"

// Formats "\nHOLMIR Assertion failed in <module> on line <check>\n\n<message>
// \n\n!! ABORTING !!\n\n", writes it to the trace log, prints it on standard
// output and ends the program as the library's assertion does (exit code 3,
// or the platform's assertion ending that a test installs).  No check of the
// model returns to its caller.
[[noreturn]] void ovl_report(const char* module, int check, const char* message);

// The record given, or a new zeroed one for a caller that gives none (the
// stage's Free function gives it back); a failed allocation is the stage's
// report.
template <class T>
T* ovl_record(T* given, const char* module, int check, const char* message) {
    if (given != nullptr) return given;
    T* fresh = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (fresh == nullptr) ovl_report(module, check, message);
    return fresh;
}

// Logging on and off (the driver's ovl_log_on and ovl_log_off).
void OvlLogEnable();
void OvlLogDisable();
// Appends the text to "ovlhwlib.log" in the current directory while logging
// is on.  The first text of the run creates the file empty, every later one
// appends; the file is opened and closed for each text, so that it is whole
// when a report ends the program.  A file that cannot be opened is passed
// over in silence.
void OvlLog(const char* text);
// OvlLog of a printf-style text, formatted only while logging is on.
void ovl_logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logging off and no file created yet, as at program start.
void ovl_report_reset_state();
