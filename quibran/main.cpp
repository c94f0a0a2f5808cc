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

// quibran as a program on the shell: every failure ends through
// quibran_exit; `debug` shows the detection and aperture dumps; picks that
// leave no mode do not end the run; an engine time-out calls the program's
// handler, with the command processor's waits timed too under `pm4`.
constexpr ProgramStart PROGRAM{
    .name = QUIBRAN_NAME,
    .version = QUIBRAN_VERSION,
    .log_name = QUIBRAN_LOG_NAME,
    .status_name = QUIBRAN_STATUS_NAME,
    .rdf_name = QUIBRAN_RDF_NAME,
    .gen_name = QUIBRAN_GEN_NAME,
    .chk_name = QUIBRAN_CHK_NAME,
    .help = quibran_help,
    .tests = quibran_tests,
    .test_count = QUIBRAN_TEST_COUNT,
    .refs = quibran_reference_arrays,
    .filter = filter_test,
    .options = &program_options,
    .option_defaults = set_program_option_defaults,
    .option_fn = parse_program_option,
    .exit = quibran_exit,
    .debug_dumps = true,
    .picks_must_leave_modes = false,
    .timeout = {fifo_timeout_handler, true, true},
};

// The text mode, the selection and the menu's title for the run.
ProgramRun run;

// The configuration as opened, for the mode list.
QRL_CFG local_cfg;
void step_copy_configuration() { QRL_copy_cfg(&local_cfg); }

// `longmodelist`: the text test runs over the long mode list.  The driver
// never places the AGP region in the upper half of video memory.
void step_program_settings() {
    if (static_cast<ProgramOptions*>(get_program_options(&cl))->longmodelist)
        quibran_tests[QUIBRAN_TEXT_ROW].keys = quibran_text_long_keys;
    cl.mf_agp_align = 0;
}

// The run: the test driver over the selected tests.  False when the run
// could not start: the driver answers 1 without a stopped run when Fast Write
// was asked for and cannot be enabled, an error that ends the program with 1.
bool step_run_tests() {
    const i16 stopped = shell_run_tests(&cl, PROGRAM, run);
    return !(stopped == 1 && cl.stopped == 0);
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

    shell_start_banner(&cl, PROGRAM);
    run.text_mode = shell_get_text_mode();
    shell_start_program_options(&cl, PROGRAM);
    dbw_disable(1);  // `reenabledbw` and `longmodelist` enable the debugger

    const i16 parsed = shell_parse_command_line(&cl, PROGRAM, argc, argv, run);
    if (parsed == PARSE_ERROR) return 1;
    if (parsed == PARSE_HELP) return 0;
    shell_status_start(&cl);  // no earlier "PASS" outlives a run that dies
    step_program_settings();

    shell_start_rom_services(&cl);
    shell_start_detect_and_open(&cl, PROGRAM);
    step_copy_configuration();
    // A failed load of QUIBRAN.RDF ends the run, except that `updaterdf`
    // creates a missing file at the end.
    shell_start_reference_data(&cl, PROGRAM);
    shell_start_installed_modes(&cl, PROGRAM, &local_cfg);
    shell_start_mode_list(&cl, PROGRAM, &local_cfg);
    shell_start_agp(&cl, PROGRAM);
    shell_start_test_list(&cl, PROGRAM);
    shell_start_pm4(&cl, PROGRAM);
    shell_start_timeout(&cl, PROGRAM);

    shell_start_title(PROGRAM, run);
    const bool run_started = step_run_tests();

    // No wait after the summary: after a failure the exit routine asks for
    // the '1' key.  QUIBRAN.RDF is written back with `updaterdf`: created
    // when missing, else merged with this run's failed checksums through
    // QUIBRAN.GEN.
    shell_end_summary(&cl, PROGRAM, run);
    shell_end_reference_data(&cl, PROGRAM);

    quibran_exit(&cl, run_started ? quibran_exit_code(&cl) : 1);
}
