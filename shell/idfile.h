// The lines a runner writes after a test: the tracking line and the test's
// line in "IDFILE.LOG" with the time the test took.
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

constexpr const char* SHELL_IDFILE = "IDFILE.LOG";
constexpr double SHELL_TICKS_PER_SECOND = 18.2;

// The low word of the BIOS tick counter (0040:006C).
u16 shell_tick_word();
// Ticks from start to end of the 16-bit tick word, across its wrap.
u16 shell_elapsed_ticks(u16 start, u16 end);
// The time of day as "hh:mm:ss" (DOS time).
void shell_time_of_day(char out[9]);

// "%s: Test#%03d - %s\n" (error ID, 1-based test number, time of day),
// appended to the track file (`track:` name, else the check file).  A file
// that cannot be opened is skipped.
void shell_write_track_line(SHELL_CL* c, const char* chk_file, const char* error_id, int test_number);
// "%s %-31s %s\n" (error ID, description, seconds as "%7.2f", or "N/A" in
// the no-run form of `idf`), appended to IDFILE.LOG.
void shell_write_idfile_line(SHELL_CL* c, const char* error_id, const char* description, u16 start_tick);
