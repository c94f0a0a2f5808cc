// zellb: the capture loopback test.  zellb_main drives the shell and the
// hardware library through start-up with the program's own detection, runs
// the tests in the 24-bit modes and leaves through the exit routine with
// the TV standard used shown as the last console line.
#include "debugger/dbw.h"
#include "debugger/dbw_help.h"
#include <cstdio>
#include <cstring>

#include "videoin/decoder.h"
#include "zellb/decoder_bus.h"
#include "videoin/dsp_download.h"
#include "display/dualcrtc.h"
#include "shell/logging_options.h"
#include "platform/platform.h"
#include "inc/qrl.h"
#include "shell/results.h"
#include "shell/runner.h"
#include "shell/driver.h"
#include "shell/fonts.h"
#include "shell/modes.h"
#include "shell/parser.h"
#include "shell/program_start.h"
#include "shell/status_file.h"
#include "shell/textmode.h"
#include "zellb/zellb.h"

namespace {
ZellbOptions options;
u16 saved_text_mode;
i16 first_selection = 1;
i16 selection_flag = 0;
i16 token_count = 0;
char title[96];
QRL_CFG local_cfg;
u8 tv_standard = 0;

// The start-up that zellb shares with the other programs, with its own
// detection; the dumps with `debug`, and picks that leave no mode end the run.
constexpr ProgramStart START{zelaudio_exit, zellb_tests, ZELLB_TEST_COUNT, true, true, zellb_detect};


// The FIFO time-out handler with `t`, `timeout:` or `tdbw`; the handler call
// stays off, so an engine time-out ends in the library's report.
void arm_timeout_handler() {
    if (cl.timeout_terminate) FIFO_set_timeout(1, 0, 0, zellb_fifo_timeout_handler);
}

// The video BIOS's standard, unless an option forced NTSC or PAL.
void choose_tv_standard() {
    tv_standard = query_tv_standard_code(1);
    if (options.tv_standard == 0 || options.tv_standard == 1) tv_standard = static_cast<u8>(options.tv_standard);
}

void run_tests() {
    std::snprintf(title, sizeof title, "%s Test Program", ZELLB_NAME);
    shell_run_tests(selection_flag, first_selection, token_count, &cl, zellb_tests, mode_table, font_8x14(),
                    saved_text_mode, ZELLB_TEST_COUNT, title, ZELLB_VERSION, shell_run_test, zellb_test_filter,
                    shell_report_results, zellb_reference_arrays, ZELLB_CHK_NAME);
}

void print_summary() {
    shell_set_text_mode(saved_text_mode);
    shell_print_banner(&cl, ZELLB_NAME, ZELLB_VERSION, LOG_SCREEN);
    shell_print_summary(&cl, zellb_tests, mode_table, ZELLB_TEST_COUNT, 1);
}

}  // namespace

void zellb_main_reset_state() {
    options = ZellbOptions{};
    saved_text_mode = 0;
    first_selection = 1;
    selection_flag = 0;
    token_count = 0;
    std::memset(title, 0, sizeof title);
    local_cfg = QRL_CFG{};
    tv_standard = 0;
}

// Every decoder access of the decoder services goes over the bus the probe
// finds, the firmware download injects through it too, and the display code
// takes the loopback program's variants.
void zellb_route_decoder_access() {
    decoder_reg_path = {decoder_bus_read32, decoder_bus_write};
    dsp_download_services.inject = inject_fifo_file;
    dualcrtc_variant = DUALCRTC_VARIANT_LOOPBACK;
}

int zellb_main(int argc, char** argv) {
    shell_install();
    dbw_install();
    dbw_use_one_line_siconfig_help();
    shell_option_set.older = true;
    shell_status_prescan(argc, argv, ZELLB_STATUS_NAME);
    (void)plat_data_selector();
    zellb_route_decoder_access();

    shell_print_banner(&cl, ZELLB_NAME, ZELLB_VERSION, LOG_SCREEN);
    saved_text_mode = shell_get_text_mode();
    cl.no_reference_data = 0;
    cl.program_options = &options;
    zellb_option_defaults(&cl);
    decoder_device.graphics_console = 0;

    const i16 parsed = shell_parse_command_line(&cl, 0, argc, argv, &first_selection, &selection_flag, &token_count,
                                                zellb_tests, ZELLB_TEST_COUNT, zellb_help, ZELLB_NAME, ZELLB_VERSION,
                                                ZELLB_LOG_NAME, ZELLB_STATUS_NAME, saved_text_mode, zellb_parse_option);
    if (parsed == 0) return 1;
    if (parsed == 2) return 0;
    shell_status_start(&cl);
    decoder_device.direct_mode = 0;

    shell_start_rom_services(&cl);
    shell_start_detect_and_open(&cl, START);
    QRL_copy_cfg(&local_cfg);
    shell_start_reference_data(&cl, START, zellb_reference_arrays, ZELLB_RDF_NAME);
    shell_start_installed_modes(&cl, START, &local_cfg);
    shell_start_mode_list(&cl, START, &local_cfg);
    shell_start_test_list(&cl, START);
    shell_start_agp(&cl, START);
    shell_start_pm4(&cl, START);
    arm_timeout_handler();
    choose_tv_standard();

    run_tests();
    print_summary();
    shell_end_reference_data(&cl, START, zellb_reference_arrays, ZELLB_NAME, ZELLB_RDF_NAME, ZELLB_GEN_NAME);
    std::printf("-%d-\n", tv_standard);
    zelaudio_exit(&cl, cl.failure ? 1 : 0);
}
