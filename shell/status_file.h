// The production status file of `ps` (ERRORID.TMP): the one line a factory
// batch script reads after a run.  Every writer goes through here: the
// emptying at start-up, the driver's hang marker, the summary's error ID of a
// failed test and the final line at the shell's close.
//
// The file always holds at most one line: each write replaces the whole file,
// also under `logappend`.  "PASS" is written only for a run that ends with
// exit code 0; a file that cannot be written is reported and ends the run
// with exit code 1.
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

// What the file is left holding when the program ends.
enum class StatusEnd {
    NONE,         // no status file this run (no `ps`, or no name)
    SHELL_ERROR,  // the six-character shell or start-up error ID
    KEEP,         // a failed mode: the summary's error ID stays
    PASS,         // exit code 0
    EMPTY,        // any other end: nothing a script could take for a pass
};

// The rule for the end of a run that ends with `code`.
StatusEnd shell_status_end(const SHELL_CL* c, i16 code);

// Right after the command line is parsed: the file is emptied, so a run that
// dies before its close leaves no earlier "PASS" behind.
void shell_status_start(SHELL_CL* c);

// Before each test (not under `logappend`): "<error ID>H", which stands when
// the test hangs.  Not tried again once the file was found unwritable.
void shell_status_hang_marker(SHELL_CL* c, const char* error_id);

// The summary's error ID of a failed test; an ID that begins with a blank is
// written without it.  False when the file could not be written.
bool shell_status_test_error(SHELL_CL* c, const char* error_id);

// The final line at the close of a run ending with `code`; returns the exit
// code to end with: 1 when the file could not be written, else `code`.
i16 shell_status_close(SHELL_CL* c, i16 code);

// A write of the file failed during this run.
bool shell_status_unwritable(const SHELL_CL* c);

// Before the simulated PC starts (a rejected machine description ends the
// program there, before the command line is parsed): with `ps` among the
// arguments the file is emptied already, under its default name or the one
// `logpath`/`lp` gives, on the command line or in a response file.
void shell_status_prescan(int argc, char** argv, const char* status_name);
