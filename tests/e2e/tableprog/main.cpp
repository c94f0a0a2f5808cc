// shelltest's start-up, run and exit, as every program on the shell has them:
// detect and open the adapter, take the installed modes, run the selected
// tests and print the summary.  Around the run it prints the video BIOS's
// display routing, which the run must leave as it found it, and after it the
// status of every slot the tests visited.
#include <cstdio>
#include <cstring>

#include "display/dualcrtc_services.h"
#include "platform/platform.h"
#include "inc/qrl.h"
#include "qrl/openapp.h"
#include "shell/results.h"
#include "shell/driver.h"
#include "shell/fonts.h"
#include "shell/modes.h"
#include "shell/parser.h"
#include "shell/startup_report.h"
#include "shell/status_file.h"
#include "tests/e2e/tableprog/shelltest.h"

namespace {
ProgramRun run;
QRL_CFG local_cfg;

[[noreturn]] void leave(i16 code) {
    if (cl.var.installed_modes != nullptr) {
        shell_free_installed_mode_list(static_cast<INSTALLED_MODE*>(cl.var.installed_modes));
        cl.var.installed_modes = nullptr;
    }
    QRL_close();
    code = shell_close(&cl, code);
    if (code != 0) shell_wait_key_1(cl.nw ? 0 : 1);
    plat_exit(code);
}

void print_bios_routing(const char* when) {
    DUALCRTC_ROUTING r{};
    dualcrtc_read_routing(&r);
    std::printf("shelltest: BIOS routing %s: crt %d tv %d tmds %d lvds %d exttmds %d lcd %lx %lx\n", when, r.crt,
                r.tv, r.tmds, r.lvds, r.ext_tmds, static_cast<unsigned long>(r.lcd_expansion[0]),
                static_cast<unsigned long>(r.lcd_expansion[1]));
}
// The status of every slot each test visited, for the tests to check.
void print_visited_slots() {
    for (int i = 0; i < SHELLTEST_TEST_COUNT; ++i) {
        const MODE_RESULT* results = shelltest_tests[i].results;
        if (results == nullptr) continue;
        for (int slot = 0; slot < SHELL_NSLOTS; ++slot)
            if (results[slot].flags & 0xF)
                std::printf("shelltest: test %d slot %d status %d\n", i + 1, slot, results[slot].status);
    }
}
}  // namespace

i16 shelltest_fail_pair = 0;

void shelltest_parse_option(SHELL_CL*, i16 index, i16, i16* handled) {
    *handled = 0;
    if (index < 0 || index >= shell_arg_count || index >= SHELL_ARG_ENTRIES) return;
    const char* option = shell_arg_list[index];
    if (option != nullptr && (option[0] == '-' || option[0] == '/') && std::strcmp(option + 1, "failpair") == 0) {
        shelltest_fail_pair = 1;
        *handled = 1;
    }
}

// shelltest as a program on the shell; the menu's title is its name.
const ProgramStart PROGRAM{
    .name = SHELLTEST_NAME,
    .version = SHELLTEST_VERSION,
    .log_name = SHELLTEST_LOG_NAME,
    .status_name = SHELLTEST_STATUS_NAME,
    .chk_name = SHELLTEST_CHK_NAME,
    .help = shelltest_help,
    .tests = shelltest_tests,
    .test_count = SHELLTEST_TEST_COUNT,
    .refs = shelltest_reference_arrays,
    .option_fn = shelltest_parse_option,
};

int main(int argc, char** argv) {
    shell_install();
    shell_status_prescan(argc, argv, SHELLTEST_STATUS_NAME);
    shell_start_banner(&cl, PROGRAM);
    run.text_mode = shell_get_text_mode();
    cl.no_reference_data = 0;

    const i16 parsed = shell_parse_command_line(&cl, PROGRAM, argc, argv, run);
    if (parsed == PARSE_ERROR) return 1;
    if (parsed == PARSE_HELP) return 0;
    shell_status_start(&cl);

    const i16 found = detect(cl.var.instance);
    if (found != 1) {
        shell_report_startup_failure(&cl, STARTUP_DETECT, found);
        leave(1);
    }
    const i16 opened = QRL_openapp(cl.var.reg_aperture, cl.var.mem_aperture);
    if (opened != QRL_OPEN_OK) {
        shell_report_startup_failure(&cl, STARTUP_APERTURE, opened);
        leave(1);
    }
    cl.nordfload = 1;
    QRL_copy_cfg(&local_cfg);
    if (!shell_take_installed_modes(&cl)) leave(1);
    if (modelist_check_picks(&cl, mode_table, &local_cfg) == 0) {
        shell_log_printf(cl.var.log, LOG_BOTH, "Error: Given mode selections leave no modes available.\n");
        leave(1);
    }
    if (cl.nl) {
        shell_print_test_list(&cl, shelltest_tests, SHELLTEST_TEST_COUNT);
        leave(0);
    }

    print_bios_routing("before");
    std::snprintf(run.title, sizeof run.title, "%s", SHELLTEST_NAME);
    shell_run_tests(&cl, PROGRAM, run);
    print_bios_routing("after");
    print_visited_slots();

    shell_set_text_mode(run.text_mode);
    shell_print_summary(&cl, shelltest_tests, mode_table, SHELLTEST_TEST_COUNT, 1);
    leave(cl.failure ? 1 : 0);
}
