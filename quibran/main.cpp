// quibran: the main adapter test.  main drives the shell and the hardware
// library through start-up, the run and the summary to an exit code.
#include <cstdio>

#include "dbw.h"
#include "platform.h"
#include "qrl.h"
#include "quibran.h"
#include "results.h"
#include "runner.h"
#include "shell/agp_run.h"
#include "shell/pm4_run.h"
#include "shell/driver.h"
#include "shell/parser.h"
#include "shell/rdf.h"
#include "shell/fonts.h"
#include "shell/modes.h"
#include "shell/startup_report.h"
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

// The video-BIOS stubs under `norom`.
void step_rom_services() {
    if (cl.norom) QRL_set_rom_services(1);
}

// Adapter detection, aperture opening (each with its start-up failure
// report and, with `debug`, the dumps) and the copy of the configuration.
QRL_CFG local_cfg;
void step_detect_and_open() {
    const i16 found = detect(cl.var.instance);
    if (found != 1) {
        shell_report_startup_failure(&cl, STARTUP_DETECT, found);
        quibran_exit(&cl, 1);
    }
    if (cl.debug) shell_report_startup_failure(&cl, STARTUP_DETECT, -1);
    const i16 opened = QRL_openapp(cl.var.reg_aperture, cl.var.mem_aperture);
    if (opened != QRL_OPEN_OK) {
        shell_report_startup_failure(&cl, STARTUP_APERTURE, opened);
        quibran_exit(&cl, 1);
    }
    if (cl.debug) shell_report_startup_failure(&cl, STARTUP_APERTURE, -1);
    QRL_copy_cfg(&local_cfg);
}

// Reference data from QUIBRAN.RDF unless `nordfload`.  A failed load ends
// the run, except that `updaterdf` creates a missing file at the end.
void step_load_reference_data() {
    if (cl.nordfload) return;
    i16 nonnull = 0;
    i16 opened = 0;
    const i16 loaded = rdf_load(&cl, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, 0,
                                QUIBRAN_RDF_NAME, &nonnull, &opened);
    if (!loaded && !(cl.updaterdf && !opened)) quibran_exit(&cl, 1);
}

// The installed-mode list, the usable mode-table rows, the picks and `ml`.
void step_installed_modes_and_mode_list() {
    if (!shell_take_installed_modes(&cl)) quibran_exit(&cl, 1);
    modelist_check_picks(&cl, mode_table, &local_cfg);
    if (cl.crtc_pick || cl.mode_pick) modelist_print_picks(&cl, mode_table);
    if (cl.ml) {
        modelist_print(&cl, mode_table, &local_cfg);
        quibran_exit(&cl, 0);
    }
}

// AGP set-up when AGP is on; a failure ends the run with 1.
void step_agp_config() {
    if (cl.agp && !QRL_agp_config(&cl, quibran_tests, QUIBRAN_TEST_COUNT)) quibran_exit(&cl, 1);
}

// `nl`: the test list, then exit 0.
void step_test_list() {
    if (cl.nl) {
        shell_print_test_list(&cl, quibran_tests, QUIBRAN_TEST_COUNT);
        quibran_exit(&cl, 0);
    }
}

// The command processor when PM4 is on; a failure ends the run with 1.
void step_pm4_config() {
    if (cl.pm4 && !QRL_pm4_config(&cl)) quibran_exit(&cl, 1);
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
    if (!cl.updaterdf) return;
    i16 opened = 0;
    if (!rdf_update(&cl, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, 0, QUIBRAN_NAME,
                    QUIBRAN_RDF_NAME, QUIBRAN_GEN_NAME, &opened))
        quibran_exit(&cl, 1);
}
}  // namespace

int main(int argc, char** argv) {
    shell_install();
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

    step_rom_services();
    step_detect_and_open();
    step_load_reference_data();
    step_installed_modes_and_mode_list();
    step_agp_config();
    step_test_list();
    step_pm4_config();
    step_timeout_handler();

    std::snprintf(title, sizeof title, "%s Test Program", QUIBRAN_NAME);
    const bool run_started = step_run_tests();

    shell_set_text_mode(saved_text_mode);
    shell_print_banner(&cl, QUIBRAN_NAME, QUIBRAN_VERSION, LOG_SCREEN);
    step_print_summary();
    step_update_reference_data();

    quibran_exit(&cl, run_started ? quibran_exit_code(&cl) : 1);
}
