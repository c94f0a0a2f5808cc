// The shared program frame: the shell's start-up steps in order, with the
// program's own steps at their places.
#include "shell/program_frame.h"

#include "inc/qrl.h"
#include "platform/platform.h"
#include "shell/driver.h"
#include "shell/parser.h"
#include "shell/status_file.h"
#include "shell/textmode.h"

namespace {
// The configuration as opened, for the mode lists.
QRL_CFG frame_cfg;

// The shell and the program's services, the production status file emptied
// before the parse (`ps`), and the simulated PC up, so that a bad machine
// description ends the run before anything is printed.
void bring_up(const ProgramStart& p, const ProgramSteps& steps, int argc, char** argv) {
    shell_install();
    if (steps.install != nullptr) steps.install();
    shell_status_prescan(argc, argv, p.status_name);
    (void)plat_data_selector();
}

// The banner, the text mode found at start and the option record with its
// defaults.
void open_program(const ProgramStart& p, const ProgramSteps& steps, ProgramRun& run) {
    shell_start_banner(&cl, p);
    if (steps.at_start != nullptr) steps.at_start();
    run.text_mode = shell_get_text_mode();
    shell_start_program_options(&cl, p);
}

// The adapter detected and opened, the program's checks, the reference data,
// the mode lists, AGP, PM4 and the time-out.
void start_adapter(const ProgramStart& p, const ProgramSteps& steps) {
    shell_start_rom_services(&cl);
    shell_start_detect_and_open(&cl, p);
    QRL_copy_cfg(&frame_cfg);
    if (steps.after_open != nullptr) steps.after_open(&cl);
    shell_start_reference_data(&cl, p);
    shell_start_installed_modes(&cl, p, &frame_cfg);
    shell_start_mode_list(&cl, p, &frame_cfg);
    shell_start_test_list(&cl, p);
    shell_start_agp(&cl, p);
    shell_start_pm4(&cl, p);
    shell_start_timeout(&cl, p);
}
}  // namespace

void program_frame_reset_state() { frame_cfg = QRL_CFG{}; }

int shell_program_main(const ProgramStart& p, const ProgramSteps& steps, int argc, char** argv) {
    ProgramRun run;
    bring_up(p, steps, argc, argv);
    open_program(p, steps, run);

    const i16 parsed = shell_parse_command_line(&cl, p, argc, argv, run);
    if (parsed == PARSE_ERROR) return 1;
    if (parsed == PARSE_HELP) return 0;
    shell_status_start(&cl);  // no earlier "PASS" outlives a run that dies

    start_adapter(p, steps);
    shell_start_title(p, run);
    if (steps.before_run != nullptr) steps.before_run(&cl, run);
    shell_run_tests(&cl, p, run);
    shell_end_summary(&cl, p, run);
    if (steps.after_run != nullptr) steps.after_run(&cl);
    shell_end_reference_data(&cl, p);
    if (steps.at_end != nullptr) steps.at_end(&cl);
    p.exit(&cl, cl.failure ? 1 : 0);
    return 1;  // the exit routine never returns
}
