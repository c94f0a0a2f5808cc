// zelaudio: the audio-path test.  zelaudio_main drives the shell and the hardware
// library through start-up, finds and starts the decoder, runs the tests in
// mode 234 and leaves through the exit routine.
#include <sys/stat.h>

#include <cstdio>

#include "dbw.h"
#include "decoder.h"
#include "platform.h"
#include "qrl.h"
#include "qrl/fbswitch.h"
#include "qrl/openapp.h"
#include "results.h"
#include "runner.h"
#include "shell/agp_run.h"
#include "shell/driver.h"
#include "shell/fonts.h"
#include "shell/modes.h"
#include "shell/parser.h"
#include "shell/pm4_run.h"
#include "shell/rdf.h"
#include "shell/startup_report.h"
#include "shell/status_file.h"
#include "zel_product.h"
#include "zelaudio.h"

namespace {
ZelaudioOptions options;
u16 saved_text_mode;
i16 first_selection = 1;
i16 selection_flag = 0;
i16 token_count = 0;
char title[96];
QRL_CFG local_cfg;
u32 saved_fb_location;
u32 saved_display_base;

constexpr u32 BUS_MASTER_DISABLED = 0x40;

void detect_and_open() {
    const i16 found = detect(cl.var.instance);
    if (found != 1) {
        shell_report_startup_failure(&cl, STARTUP_DETECT, found);
        zelaudio_exit(&cl, 1);
    }
    const i16 opened = QRL_openapp(cl.var.reg_aperture, cl.var.mem_aperture);
    if (opened != QRL_OPEN_OK) {
        shell_report_startup_failure(&cl, STARTUP_APERTURE, opened);
        zelaudio_exit(&cl, 1);
    }
}

void check_bus_master() {
    QRL_copy_cfg(&local_cfg);
    const u32 bus_cntl = QRL_regr32(qrl_reg::BUS_CNTL);
    if (local_cfg.bm_flag != 0 && (bus_cntl & BUS_MASTER_DISABLED) == 0) return;
    shell_log_printf(cl.var.log, LOG_BOTH, "Error: Bus mastering is disabled (bm_flag = %d, BUS_CNTL = %08lXh).\n",
                     local_cfg.bm_flag, static_cast<unsigned long>(bus_cntl));
    if (!cl.bmchkskip) zelaudio_exit(&cl, 1);
}

void installed_modes_and_lists() {
    if (!shell_take_installed_modes(&cl)) zelaudio_exit(&cl, 1);
    if (modelist_check_picks(&cl, mode_table, &local_cfg) == 0) {
        shell_log_printf(cl.var.log, LOG_BOTH, "Error: Given mode selections leave no modes available.\n");
        zelaudio_exit(&cl, 1);
    }
    if (cl.crtc_pick || cl.mode_pick) modelist_print_picks(&cl, mode_table);
    if (cl.ml) {
        modelist_print(&cl, mode_table, &local_cfg);
        zelaudio_exit(&cl, 0);
    }
    if (cl.nl) {
        shell_print_test_list(&cl, zelaudio_tests, ZELAUDIO_TEST_COUNT);
        zelaudio_exit(&cl, 0);
    }
}

void configure_engines() {
    if (cl.agp && !QRL_agp_config(&cl, zelaudio_tests, ZELAUDIO_TEST_COUNT)) zelaudio_exit(&cl, 1);
    if (cl.pm4 && !QRL_pm4_config(&cl)) zelaudio_exit(&cl, 1);
    // The handler call stays off: an engine time-out ends in the library's report.
    if (cl.timeout_terminate) FIFO_set_timeout(1, 0, 0, zelaudio_fifo_timeout_handler);
}

void switch_frame_buffer(i16 restore) {
    if (cl.idf_skip) return;
    QRL_fb_switch(restore, &local_cfg, &saved_fb_location, &saved_display_base);
    QRL_regw32(qrl_reg::OV0_BASE_ADDR, QRL_regr32(qrl_reg::MC_FB_LOCATION) << 16);
}

// A left-over "_~K2DIAG" goes at the start and the end of a run when it is
// a plain file; a directory or anything else of that name is left alone.
void remove_left_over_diag_file() {
    struct stat st {};
    if (::lstat(ZELAUDIO_DIAG_FILE, &st) == 0 && S_ISREG(st.st_mode)) std::remove(ZELAUDIO_DIAG_FILE);
}

}  // namespace

int zelaudio_main(int argc, char** argv) {
    shell_install();
    shell_status_prescan(argc, argv, ZELAUDIO_STATUS_NAME);
    (void)plat_data_selector();

    shell_print_banner(&cl, ZELAUDIO_NAME, ZELAUDIO_VERSION, LOG_SCREEN);
    remove_left_over_diag_file();
    saved_text_mode = shell_get_text_mode();
    cl.no_reference_data = 0;
    cl.program_options = &options;
    zelaudio_option_defaults(&cl);
    decoder_device.graphics_console = 0;

    const i16 parsed = shell_parse_command_line(&cl, 0, argc, argv, &first_selection, &selection_flag, &token_count,
                                                zelaudio_tests, ZELAUDIO_TEST_COUNT, zelaudio_help, ZELAUDIO_NAME,
                                                ZELAUDIO_VERSION, ZELAUDIO_LOG_NAME, ZELAUDIO_STATUS_NAME,
                                                saved_text_mode, zelaudio_parse_option);
    if (parsed == 0) return 1;
    if (parsed == 2) return 0;
    shell_status_start(&cl);

    if (cl.norom) QRL_set_rom_services(1);
    detect_and_open();
    check_bus_master();
    cl.nordfload = 1;  // ZELAUDIO.RDF is only ever written
    installed_modes_and_lists();
    configure_engines();

    QRL_copy_cfg(&local_cfg);
    const u32 saved_key_cntl = QRL_regr32(qrl_reg::OV0_KEY_CNTL);
    const u32 saved_display = QRL_regr32(qrl_reg::DISPLAY_BASE_ADDR);
    switch_frame_buffer(0);
    zelaudio_start_decoder(&cl, &options);
    zelaudio_format_title(&options, title, sizeof title);
    dbw_set_extension(dbwExtCommand);

    shell_run_tests(selection_flag, first_selection, token_count, &cl, zelaudio_tests, mode_table, font_8x14(),
                    saved_text_mode, ZELAUDIO_TEST_COUNT, title, ZELAUDIO_VERSION, shell_run_test, zelaudio_test_hook,
                    shell_report_results, zelaudio_reference_arrays, ZELAUDIO_CHK_NAME);

    shell_set_text_mode(saved_text_mode);
    shell_print_banner(&cl, ZELAUDIO_NAME, ZELAUDIO_VERSION, LOG_SCREEN);
    shell_print_summary(&cl, zelaudio_tests, mode_table, ZELAUDIO_TEST_COUNT, 1);
    switch_frame_buffer(1);
    QRL_regw32(qrl_reg::OV0_KEY_CNTL, saved_key_cntl);
    QRL_regw32(qrl_reg::DISPLAY_BASE_ADDR, saved_display);
    if (zelaudio_second_generation(&options)) zelaudio_stop_decoder_clocks();
    k1_stop();
    if (cl.updaterdf) {
        i16 opened = 0;
        if (!rdf_update(&cl, zelaudio_tests, zelaudio_reference_arrays, ZELAUDIO_TEST_COUNT, 0, ZELAUDIO_NAME,
                        ZELAUDIO_RDF_NAME, ZELAUDIO_GEN_NAME, &opened))
            zelaudio_exit(&cl, 1);
    }
    remove_left_over_diag_file();
    zelaudio_exit(&cl, cl.failure ? 1 : 0);
}
