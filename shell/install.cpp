// The shell's one install call and its one state reset.
#include "shell/agp_run.h"
#include "display/dualcrtc.h"
#include "shell/driver.h"
#include "shell/errors.h"
#include "shell/help.h"
#include "shell/images.h"
#include "shell/menu.h"
#include "shell/modes.h"
#include "shell/options.h"
#include "shell/ovlmarker.h"
#include "shell/pm4_run.h"
#include "shell/parser.h"
#include "shell/pass_status.h"
#include "shell/program_frame.h"
#include "shell/prompt.h"
#include "shell/rdf.h"
#include "shell/results.h"
#include "shell/runner.h"
#include "shell/select.h"
#include "shell/shell.h"
#include "videoin/videoin.h"

// Connects the shell's parts at start and clears their state on request. shell_install runs the
// parts' install functions in a fixed order, and shell_reset_state runs their reset functions;
// neither calls the other or checks a result.
void shell_install() {
    display_install();
    shell_install_hooks();
    shell_install_runners();
    shell_install_mode_table();
    shell_install_menu();
    shell_install_library_services();
    shell_install_rdf();
    videoin_install();
    shell_install_debug_services();
    shell_install_agp_services();
    shell_install_routing_services();
    shell_install_pm4_services();
    shell_install_images();
    shell_install_pass_status();
}

// A part that keeps state between calls needs its reset listed here, or old values outlast the
// reset. The image code has no entry because its compare record is local to one call.
void shell_reset_state() {
    shellrec_reset_state();
    parser_reset_state();
    options_reset_state();
    select_reset_state();
    modes_reset_state();
    modes_table_reset_state();
    driver_reset_state();
    runner_reset_state();
    results_reset_state();
    errors_reset_state();
    help_reset_state();
    rdf_reset_state();
    close_reset_state();
    prompt_reset_state();
    shell_agp_reset_state();
    ovlmarker_reset_state();
    program_frame_reset_state();
}
