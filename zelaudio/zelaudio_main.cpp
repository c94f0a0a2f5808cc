// zelaudio: the audio-path test.  zelaudio_main drives the shell and the hardware
// library through start-up, finds and starts the decoder, runs the tests in
// mode 234 and leaves through the exit routine.
#include <sys/stat.h>

#include <cstdio>

#include "debugger/dbw.h"
#include "debugger/graphics_console.h"
#include "videoin/decoder.h"
#include "videoin/k1.h"
#include "platform/platform.h"
#include "inc/qrl.h"
#include "qrl/fbswitch.h"
#include "shell/results.h"
#include "shell/runner.h"
#include "shell/driver.h"
#include "shell/fonts.h"
#include "shell/modes.h"
#include "shell/parser.h"
#include "shell/program_start.h"
#include "shell/status_file.h"
#include "inc/zel_product.h"
#include "zelaudio/zelaudio.h"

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


// The start-up that zelaudio shares with the other programs: every failure
// ends through zelaudio_exit; no dumps with `debug`, and picks that leave no
// mode end the run.
constexpr ProgramStart START{zelaudio_exit, zelaudio_tests, ZELAUDIO_TEST_COUNT, false, true};

void check_bus_master() {
    QRL_copy_cfg(&local_cfg);
    const u32 bus_cntl = QRL_regr32(qrl_reg::BUS_CNTL);
    if (local_cfg.bm_flag != 0 && (bus_cntl & qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask()) == 0) return;
    shell_log_printf(cl.var.log, LOG_BOTH, "Error: Bus mastering is disabled (bm_flag = %d, BUS_CNTL = %08lXh).\n",
                     local_cfg.bm_flag, static_cast<unsigned long>(bus_cntl));
    if (!cl.bmchkskip) zelaudio_exit(&cl, 1);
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

// The overlay key and display base as they were before the run.
struct SavedDisplay {
    u32 key_cntl;
    u32 display_base;
};

// The frame buffer switched in for the run, the decoder started and the
// window title and debugger commands set.
SavedDisplay prepare_run() {
    QRL_copy_cfg(&local_cfg);
    const SavedDisplay saved{QRL_regr32(qrl_reg::OV0_KEY_CNTL), QRL_regr32(qrl_reg::DISPLAY_BASE_ADDR)};
    switch_frame_buffer(0);
    zelaudio_start_decoder(&cl, &options);
    zelaudio_format_title(&options, title, sizeof title);
    dbw_set_extension(dbwExtCommand);
    return saved;
}

void run_tests() {
    shell_run_tests(selection_flag, first_selection, token_count, &cl, zelaudio_tests, mode_table, font_8x14(),
                    saved_text_mode, ZELAUDIO_TEST_COUNT, title, ZELAUDIO_VERSION, shell_run_test, zelaudio_test_hook,
                    shell_report_results, zelaudio_reference_arrays, ZELAUDIO_CHK_NAME);
}

void print_summary() {
    shell_set_text_mode(saved_text_mode);
    shell_print_banner(&cl, ZELAUDIO_NAME, ZELAUDIO_VERSION, LOG_SCREEN);
    shell_print_summary(&cl, zelaudio_tests, mode_table, ZELAUDIO_TEST_COUNT, 1);
}

// The frame buffer, overlay key and display base put back and the decoder's
// clocks stopped.
void restore_board(const SavedDisplay& saved) {
    switch_frame_buffer(1);
    QRL_regw32(qrl_reg::OV0_KEY_CNTL, saved.key_cntl);
    QRL_regw32(qrl_reg::DISPLAY_BASE_ADDR, saved.display_base);
    if (zelaudio_second_generation(&options)) zelaudio_stop_decoder_clocks();
    k1_stop();
}


}  // namespace

// Installed, so that an engine time-out ends through
// zelaudio_fifo_timeout_handler.
void zelaudio_arm_timeout(SHELL_CL* c) {
    if (c->timeout_terminate) FIFO_set_timeout(1, 1, 0, zelaudio_fifo_timeout_handler);
}

int zelaudio_main(int argc, char** argv) {
    shell_install();
    dbw_install();
    dbg_graphics_console_install();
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

    shell_start_rom_services(&cl);
    shell_start_detect_and_open(&cl, START);
    check_bus_master();
    cl.nordfload = 1;  // ZELAUDIO.RDF is only ever written
    shell_start_installed_modes(&cl, START, &local_cfg);
    shell_start_mode_list(&cl, START, &local_cfg);
    shell_start_test_list(&cl, START);
    shell_start_agp(&cl, START);
    shell_start_pm4(&cl, START);
    zelaudio_arm_timeout(&cl);

    const SavedDisplay saved = prepare_run();
    run_tests();
    print_summary();
    restore_board(saved);
    shell_end_reference_data(&cl, START, zelaudio_reference_arrays, ZELAUDIO_NAME, ZELAUDIO_RDF_NAME,
                             ZELAUDIO_GEN_NAME);
    remove_left_over_diag_file();
    zelaudio_exit(&cl, cl.failure ? 1 : 0);
}
