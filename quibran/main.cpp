// quibran: the main adapter test.  main drives the shell and the hardware
// library through start-up, the run and the summary to an exit code.
#include <cstdio>

#include "debugger/dbw.h"
#include "platform/platform.h"
#include "inc/qrl.h"
#include "quibran/quibran.h"
#include "shell/results.h"
#include "shell/runner.h"
#include "shell/driver.h"
#include "shell/parser.h"
#include "shell/fonts.h"
#include "shell/modes.h"
#include "shell/program_start.h"
#include "shell/status_file.h"

namespace {
// The option record lives for the whole run.
ProgramOptions program_options;
u16 saved_text_mode;
// Selection outputs of the parser, read by the test driver.
[[maybe_unused]] i16 first_selection = 1;
[[maybe_unused]] i16 selection_flag = 0;
[[maybe_unused]] i16 token_count = 0;
char title[80];

// ---------------------------------------------------------------------------
// Start-up steps.  A step whose service is not built yet only lets the
// sequence run.
// ---------------------------------------------------------------------------

// Command line: 0 error (end with 1), 1 go on, 2 help shown (end with 0).
i16 step_parse_command_line(int argc, char** argv) {
    return shell_parse_command_line(&cl, 0, argc, argv, &first_selection, &selection_flag, &token_count,
                                    quibran_tests, QUIBRAN_TEST_COUNT, quibran_help, QUIBRAN_NAME, QUIBRAN_VERSION,
                                    QUIBRAN_LOG_NAME, QUIBRAN_STATUS_NAME, saved_text_mode, parse_program_option);
}

// The start-up that quibran shares with the other programs: every failure
// ends through quibran_exit; `debug` shows the detection and aperture dumps,
// and picks that leave no mode do not end the run.
constexpr ProgramStart START{quibran_exit, quibran_tests, QUIBRAN_TEST_COUNT, true, false};

// The configuration as opened, for the mode list.
QRL_CFG local_cfg;
void step_copy_configuration() { QRL_copy_cfg(&local_cfg); }

// Reference data from QUIBRAN.RDF unless `nordfload`.  A failed load ends
// the run, except that `updaterdf` creates a missing file at the end.
void step_load_reference_data() {
    shell_start_reference_data(&cl, START, quibran_reference_arrays, QUIBRAN_RDF_NAME);
}

// The FIFO time-out handler with `t`, `timeout:` or `tdbw`.
void step_timeout_handler() {
    if (cl.timeout_terminate) FIFO_set_timeout(1, 1, cl.pm4, fifo_timeout_handler);
}

// The run: the test driver over the selected tests.  False when the run
// could not start: the driver answers 1 without a stopped run when Fast Write
// was asked for and cannot be enabled, an error that ends the program with 1.
bool step_run_tests() {
    const i16 stopped = shell_run_tests(selection_flag, first_selection, token_count, &cl, quibran_tests,
                                        mode_table, font_8x14(), saved_text_mode, QUIBRAN_TEST_COUNT, title,
                                        QUIBRAN_VERSION, shell_run_test, filter_test, shell_report_results,
                                        quibran_reference_arrays, QUIBRAN_CHK_NAME);
    return !(stopped == 1 && cl.stopped == 0);
}

// The summary after the run.
// No wait here: after a failure the exit routine asks for the '1' key.
void step_print_summary() { shell_print_summary(&cl, quibran_tests, mode_table, QUIBRAN_TEST_COUNT, 1); }

// QUIBRAN.RDF written back with `updaterdf`: created when missing, else
// merged with this run's failed checksums through QUIBRAN.GEN.
void step_update_reference_data() {
    shell_end_reference_data(&cl, START, quibran_reference_arrays, QUIBRAN_NAME, QUIBRAN_RDF_NAME, QUIBRAN_GEN_NAME);
}
}  // namespace

int main(int argc, char** argv) {
    shell_install();
    dbw_install();
    // The PC is up before the program starts: a bad machine description ends
    // the run before anything is printed, and before the parse, so `ps`
    // empties the production status file first.
    shell_status_prescan(argc, argv, QUIBRAN_STATUS_NAME);
    (void)plat_data_selector();

    shell_print_banner(&cl, QUIBRAN_NAME, QUIBRAN_VERSION, LOG_SCREEN);
    saved_text_mode = shell_get_text_mode();
    cl.no_reference_data = 0;
    cl.program_options = &program_options;
    set_program_option_defaults(&cl);
    dbw_disable(1);  // `reenabledbw` and `longmodelist` enable the debugger

    i16 parsed = step_parse_command_line(argc, argv);
    if (parsed == 0) return 1;
    if (parsed == 2) return 0;
    shell_status_start(&cl);  // no earlier "PASS" outlives a run that dies

    if (static_cast<ProgramOptions*>(get_program_options(&cl))->longmodelist)
        quibran_tests[QUIBRAN_TEXT_ROW].keys = quibran_text_long_keys;
    // The driver never places the AGP region in the upper half of video memory.
    cl.mf_agp_align = 0;

    shell_start_rom_services(&cl);
    shell_start_detect_and_open(&cl, START);
    step_copy_configuration();
    step_load_reference_data();
    shell_start_installed_modes(&cl, START, &local_cfg);
    shell_start_mode_list(&cl, START, &local_cfg);
    shell_start_agp(&cl, START);
    shell_start_test_list(&cl, START);
    shell_start_pm4(&cl, START);
    step_timeout_handler();

    std::snprintf(title, sizeof title, "%s Test Program", QUIBRAN_NAME);
    const bool run_started = step_run_tests();

    shell_set_text_mode(saved_text_mode);
    shell_print_banner(&cl, QUIBRAN_NAME, QUIBRAN_VERSION, LOG_SCREEN);
    step_print_summary();
    step_update_reference_data();

    quibran_exit(&cl, run_started ? quibran_exit_code(&cl) : 1);
}
