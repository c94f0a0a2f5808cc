// The start-up steps that the programs on the shell share.  A program's main
// lists them in its own order, with one record that says how the program
// differs: its exit routine, through which every step below ends the run
// (exit code 1 on a failure, 0 after the listing of `ml` or `nl`), its test
// table, and the two choices in which the programs' start-ups differ.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"
#include "shell/shell.h"

struct QRL_CFG;

struct ProgramStart {
    // The program's exit routine; it never returns.
    void (*exit)(SHELL_CL* c, i16 code);
    TEST_ENTRY* tests;
    i16 test_count;
    // With `debug`, the detection and aperture dumps after each success.
    bool debug_dumps;
    // Mode picks that leave no mode of the table usable end the run.
    bool picks_must_leave_modes;
    // The adapter detection of the instance (the library's, or the program's own).
    i16 (*detect)(i16 instance) = ::detect;
};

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

// The reference data file loaded unless `nordfload`; a failure ends the
// run, except with `updaterdf` when the file could not be opened (the run
// then creates it).
void shell_start_reference_data(SHELL_CL* c, const ProgramStart& p, QRL_UDWORD** refs, const char* rdf_name);

// With `updaterdf`, the reference data written back (created when missing,
// else merged through the generated file); a failure ends the run.
void shell_end_reference_data(SHELL_CL* c, const ProgramStart& p, QRL_UDWORD** refs, const char* program,
                              const char* rdf_name, const char* gen_name);

// AGP set up when AGP is on, and the command processor when PM4 is on; a
// failure ends the run.
void shell_start_agp(SHELL_CL* c, const ProgramStart& p);
void shell_start_pm4(SHELL_CL* c, const ProgramStart& p);
