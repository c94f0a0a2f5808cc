// A program on the shell as one record, and the start-up and end-of-run
// steps that the programs share.  The record says who the program is: its
// name and version (the banner), its files, its test table and help, its
// option record and callback, and how its start-up differs (its exit routine,
// through which every step below ends the run: exit code 1 on a failure, 0
// after the listing of `ml` or `nl`; its detection; its time-out handler).
// The parser, the test driver and every step take the record whole; a
// program's main lists the steps in its own order.
#pragma once
#include "inc/qrl_types.h"
#include "qrl/fifo.h"
#include "shell/shell.h"

struct QRL_CFG;
struct MODE_ENTRY;
struct FONT_DESC;

// The per-test dispatcher (shell_run_test in every program): 1 go on, 7 stop.
typedef i16 (*SHELL_DISPATCH_FN)(SHELL_CL* cl, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                                 i16 index, i16 count, QRL_UDWORD** refs, const char* chk_name,
                                 SHELL_FILTER_FN filter);
// The report after a test chosen in the menu (shell_report_results); its
// result is not used.
typedef i16 (*SHELL_REPORT_FN)(SHELL_CL* cl, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);

// The FIFO time-out armed with `t`, `timeout:` or `tdbw`: the program's
// handler (none: the program arms no time-out), whether a time-out calls it
// (else the library reports it and ends the run), and whether the command
// processor's waits are timed too when `pm4` is on.
struct ProgramTimeout {
    FIFO_TIMEOUT_HANDLER handler = nullptr;
    bool calls_handler = false;
    bool with_pm4 = false;
};

struct ProgramStart {
    // Who the program is: the banner's name and version; the default log
    // file, the production status file ("" for none), the reference data
    // file, the file the update generates and the checksum file.
    const char* name = "";
    const char* version = "";
    const char* log_name = "";
    const char* status_name = "";
    const char* rdf_name = "";
    const char* gen_name = "";
    const char* chk_name = "";
    const char* const* help = nullptr;
    // The test table, its reference arrays and the mode filter of its runs.
    TEST_ENTRY* tests = nullptr;
    i16 test_count = 0;
    QRL_UDWORD** refs = nullptr;
    SHELL_FILTER_FN filter = nullptr;
    // The program's option record, its defaults and its option callback.
    void* options = nullptr;
    void (*option_defaults)(SHELL_CL* c) = nullptr;
    SHELL_OPTION_FN option_fn = nullptr;
    // The parser's flags (PARSE_NO_TESTS for a program without a test table).
    i16 parse_flags = 0;
    // The program's exit routine; it never returns.
    void (*exit)(SHELL_CL* c, i16 code) = nullptr;
    // With `debug`, the detection and aperture dumps after each success.
    bool debug_dumps = false;
    // Mode picks that leave no mode of the table usable end the run.
    bool picks_must_leave_modes = false;
    // The reference data file is only ever written, never loaded.
    bool rdf_write_only = false;
    ProgramTimeout timeout{};
    // The adapter detection of the instance; null: the library's.
    i16 (*detect)(i16 instance) = nullptr;
    // The per-test dispatcher and the report after a test chosen in the
    // menu; null: the shell's (shell_run_test, shell_report_results).
    SHELL_DISPATCH_FN dispatch = nullptr;
    SHELL_REPORT_FN report = nullptr;
};

// What the start-up learns for the run: the text mode found at start (the
// help pages, the menu and the end of the run go back to it), the test
// selection that the parser found on the command line, and the menu's title.
struct ProgramRun {
    u16 text_mode = 0;
    i16 first_selection = 1;  // index of the first selection token in the argument list
    i16 selection_flag = 0;   // 1: the command line selected tests; else the menu
    i16 token_count = 0;      // entries of the argument list
    char title[96] = "";
};

// The banner, "<name> version <version>", on the screen.
void shell_start_banner(SHELL_CL* c, const ProgramStart& p);

// The program's option record in `c` with its defaults; the program keeps
// reference data.
void shell_start_program_options(SHELL_CL* c, const ProgramStart& p);

// The menu's title, "<name> Test Program".
void shell_start_title(const ProgramStart& p, ProgramRun& run);

// `norom`: the video-BIOS services become their stubs.
void shell_start_rom_services(const SHELL_CL* c);

// The adapter of the instance the options chose, detected, and its apertures
// opened; a failure is reported as a start-up failure and ends the run.
void shell_start_detect_and_open(SHELL_CL* c, const ProgramStart& p);

// The installed-mode list (unless `noinstmodes`), the mode-table rows that
// the picks and the configuration `cfg` leave usable, and the picks printed
// when any was given.
void shell_start_installed_modes(SHELL_CL* c, const ProgramStart& p, const QRL_CFG* cfg);

// `ml`: the mode list, then the end of the run.
void shell_start_mode_list(SHELL_CL* c, const ProgramStart& p, const QRL_CFG* cfg);

// `nl`: the test list, then the end of the run.
void shell_start_test_list(SHELL_CL* c, const ProgramStart& p);

// The reference data file loaded unless `nordfload` (set here for a program
// whose file is only written); a failure ends the run, except with
// `updaterdf` when the file could not be opened (the run then creates it).
void shell_start_reference_data(SHELL_CL* c, const ProgramStart& p);

// AGP set up when AGP is on, and the command processor when PM4 is on; a
// failure ends the run.
void shell_start_agp(SHELL_CL* c, const ProgramStart& p);
void shell_start_pm4(SHELL_CL* c, const ProgramStart& p);

// With `t`, `timeout:` or `tdbw`, the timed waits armed with the program's
// handler.
void shell_start_timeout(const SHELL_CL* c, const ProgramStart& p);

// After the run: the text mode found at start back, the banner again and
// the result summary.
void shell_end_summary(SHELL_CL* c, const ProgramStart& p, const ProgramRun& run);

// With `updaterdf`, the reference data written back (created when missing,
// else merged through the generated file); a failure ends the run.
void shell_end_reference_data(SHELL_CL* c, const ProgramStart& p);
