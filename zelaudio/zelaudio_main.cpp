// zelaudio: the audio-path test.  zelaudio_main runs the shell's program
// frame with zelaudio's own steps: the bus-master check once the adapter is
// open, the decoder found and started before the run in mode 234, the board
// put back after it, and a left-over diagnostics file removed at the start
// and the end.
#include <sys/stat.h>

#include <cstdio>

#include "debugger/dbw.h"
#include "debugger/graphics_console.h"
#include "videoin/decoder.h"
#include "videoin/k1.h"
#include "inc/qrl.h"
#include "qrl/fbswitch.h"
#include "shell/program_frame.h"
#include "zelaudio/zelaudio.h"

namespace {

// The overlay key and display base as they were before the run.
struct SavedDisplay {
    u32 key_cntl;
    u32 display_base;
};

// What the program's steps keep for the run: the option record, the
// configuration for the frame-buffer switch, the frame buffer's place and
// the display as they were before the switch.
struct ZelaudioRun {
    ZelaudioOptions options{};
    QRL_CFG cfg{};
    u32 saved_fb_location = 0;
    u32 saved_display_base = 0;
    SavedDisplay saved{};
};
ZelaudioRun state;

void install() {
    dbw_install();
    dbg_graphics_console_install();
}

// A left-over "_~K2DIAG" goes at the start and the end of a run when it is
// a plain file; a directory or anything else of that name is left alone.
void remove_left_over_diag_file() {
    struct stat st {};
    if (::lstat(ZELAUDIO_DIAG_FILE, &st) == 0 && S_ISREG(st.st_mode)) std::remove(ZELAUDIO_DIAG_FILE);
}

void at_start() {
    remove_left_over_diag_file();
    decoder_device.graphics_console = 0;
}

// Bus mastering on in the configuration and in BUS_CNTL, or the run ends
// unless `bmchkskip`.
void check_bus_master(SHELL_CL* c) {
    QRL_copy_cfg(&state.cfg);
    const u32 bus_cntl = QRL_regr32(qrl_reg::BUS_CNTL);
    if (state.cfg.bm_flag != 0 && (bus_cntl & qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask()) == 0) return;
    shell_log_printf(c->var.log, LOG_BOTH, "Error: Bus mastering is disabled (bm_flag = %d, BUS_CNTL = %08lXh).\n",
                     state.cfg.bm_flag, static_cast<unsigned long>(bus_cntl));
    if (!c->bmchkskip) zelaudio_exit(c, 1);
}

void switch_frame_buffer(const SHELL_CL* c, i16 restore) {
    if (c->idf_skip) return;
    QRL_fb_switch(restore, &state.cfg, &state.saved_fb_location, &state.saved_display_base);
    QRL_regw32(qrl_reg::OV0_BASE_ADDR, QRL_regr32(qrl_reg::MC_FB_LOCATION) << 16);
}

// The frame buffer switched in for the run, the decoder started and the
// menu's title and the debugger commands set.
void prepare_run(SHELL_CL* c, ProgramRun& run) {
    QRL_copy_cfg(&state.cfg);
    state.saved = SavedDisplay{QRL_regr32(qrl_reg::OV0_KEY_CNTL), QRL_regr32(qrl_reg::DISPLAY_BASE_ADDR)};
    switch_frame_buffer(c, 0);
    zelaudio_start_decoder(c, &state.options);
    zelaudio_format_title(&state.options, run.title, sizeof run.title);
    dbw_set_extension(dbwExtCommand);
}

// The frame buffer, overlay key and display base put back and the decoder's
// clocks stopped.
void restore_board(SHELL_CL* c) {
    switch_frame_buffer(c, 1);
    QRL_regw32(qrl_reg::OV0_KEY_CNTL, state.saved.key_cntl);
    QRL_regw32(qrl_reg::DISPLAY_BASE_ADDR, state.saved.display_base);
    if (zelaudio_second_generation(&state.options)) zelaudio_stop_decoder_clocks();
    k1_stop();
}

void at_end(SHELL_CL*) { remove_left_over_diag_file(); }

// zelaudio as a program on the shell: every failure ends through
// zelaudio_exit; no dumps with `debug`; picks that leave no mode end the
// run; ZELAUDIO.RDF is only ever written; an engine time-out calls the
// program's handler.
constexpr ProgramStart PROGRAM{
    .name = ZELAUDIO_NAME,
    .version = ZELAUDIO_VERSION,
    .log_name = ZELAUDIO_LOG_NAME,
    .status_name = ZELAUDIO_STATUS_NAME,
    .rdf_name = ZELAUDIO_RDF_NAME,
    .gen_name = ZELAUDIO_GEN_NAME,
    .chk_name = ZELAUDIO_CHK_NAME,
    .help = zelaudio_help,
    .tests = zelaudio_tests,
    .test_count = ZELAUDIO_TEST_COUNT,
    .refs = zelaudio_reference_arrays,
    .filter = zelaudio_test_hook,
    .options = &state.options,
    .option_defaults = zelaudio_option_defaults,
    .option_fn = zelaudio_parse_option,
    .exit = zelaudio_exit,
    .debug_dumps = false,
    .picks_must_leave_modes = true,
    .rdf_write_only = true,
    .timeout = {zelaudio_fifo_timeout_handler, true, false},
};

constexpr ProgramSteps STEPS{install, at_start, check_bus_master, prepare_run, restore_board, at_end};
}  // namespace

void zelaudio_main_reset_state() { state = ZelaudioRun{}; }

void zelaudio_arm_timeout(SHELL_CL* c) { shell_start_timeout(c, PROGRAM); }

int zelaudio_main(int argc, char** argv) { return shell_program_main(PROGRAM, STEPS, argc, argv); }
