// The shell's one install call and its one state reset.
#include "agp_run.h"
#include "display/dualcrtc.h"
#include "driver.h"
#include "errors.h"
#include "help.h"
#include "images.h"
#include "menu.h"
#include "modes.h"
#include "options.h"
#include "ovlmarker.h"
#include "pm4_run.h"
#include "parser.h"
#include "pass_status.h"
#include "prompt.h"
#include "rdf.h"
#include "results.h"
#include "runner.h"
#include "select.h"
#include "shell.h"
#include "videoin.h"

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
}
