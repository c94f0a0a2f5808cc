// The capture-board path: the capture board's first-generation decoder and
// capture engine take the adapter under test's TV output.  The board is set
// to the test's mode by the library's own timing rows, its decoder is
// programmed and its engine writes into its own video memory; the bars are
// drawn and the report shown on the adapter under test.  Every access to
// the board lies between select_capture_adapter and select_test_adapter,
// and the adapter under test is current again on every return.
#include <cstdio>

#include "display/overlay.h"
#include "qrl/clock.h"
#include "qrl/fifo.h"
#include "qrl/openmode.h"
#include "qrl/regaccess.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "videoin/capture_port.h"
#include "videoin/k1_standards.h"
#include "videoin/vip.h"
#include "zellb/loopback.h"
#include "zellb/zellb.h"

namespace {
constexpr int COMPARE_TRIES = 10, COMPARE_RUNS = 3, BODY_TRIES = 3;
constexpr i32 COMPARE_WAIT_TICKS = 2;
constexpr u32 K1_LOOPBACK_WORD = 0x01000100;
constexpr u32 SET_DISPLAY_OFFSET = 0x20;
constexpr u32 NO_POINTER = 0xFFFFFFFFu;

// The BIOS mode whose timing row the board is set with, by width.
struct BoardMode {
    i16 width, bios_mode;
};
constexpr BoardMode BOARD_MODES[] = {{640, 0x12}, {800, 0x6A}, {1024, 0x55}};

// Capture buffer 0 in the capture board's memory, at the offset the test's
// mode on the adapter under test gives.
u32 board_field(TEST* t) { return QRL_cfgptr->fb_pointer + loopback_field_offset(t->cfg); }

// The test's mode on the capture board, from the library's timing row
// (the diagnostic mode set) rather than the board's video BIOS.
void set_board_mode(TEST* t) {
    const QRL_CFG* c = t->cfg;
    i16 bios_mode = 0;
    for (const BoardMode& m : BOARD_MODES)
        if (m.width == c->xres) bios_mode = m.bios_mode;
    const i16 kept = openmode_get_diag_modeset();
    openmode_set_diag_modeset(1);
    QRL_openmode(c->xres, c->yres, c->depth, c->pixel_format, c->pitch, 0, SET_DISPLAY_OFFSET, bios_mode,
                 openmode_diag_timing(bios_mode), NO_POINTER, 0);
    openmode_set_diag_modeset(kept);
}
}  // namespace

void find_bar_edges_orv(TEST* t, i32 width, i32 edges[EDGE_COUNT]) { find_bar_edges_at(board_field(t), width, edges); }

i16 compare_bar_levels_orv(TEST* t, u8 input, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]) {
    char heading[48];
    std::snprintf(heading, sizeof heading, "Target levels [Input %d] [Comb 0]", input);
    BarCount bars[BAR_COUNT];
    bool failed = true;
    for (int tries = 0; tries < COMPARE_TRIES && failed; ++tries) {
        select_capture_adapter();
        QRL_wait_ticks(COMPARE_WAIT_TICKS);
        compare_field(board_field(t), expected, edges, bars);
        select_test_adapter();
        if (too_few_samples(bars)) return LOOPBACK_TOO_FEW;
        draw_level_report(t, heading, expected, bars);
        failed = any_bar_fails(bars);
    }
    return failed ? LOOPBACK_PIXEL_FAILURES : LOOPBACK_PASS;
}

i16 measure_loopback_orv(TEST* t, u8 input) {
    i32 edges[EDGE_COUNT] = {};
    select_capture_adapter();
    vip_write(get_k1_vip_device(), qrl_k1::K1_REG_07A * 4, K1_LOOPBACK_WORD, 4);
    select_test_adapter();
    draw_color_bars(t, 0, 0, t->cfg->xres, t->cfg->yres);
    YCbCr yuv[BAR_COUNT];
    BarLevel expected[BAR_COUNT];
    expected_bar_levels(t, yuv, expected);
    select_capture_adapter();
    find_bar_edges_orv(t, loopback_params.capture_width, edges);
    select_test_adapter();
    i16 result = LOOPBACK_PASS;
    for (int run = 0; run < COMPARE_RUNS; ++run) result = compare_bar_levels_orv(t, input, expected, edges);
    select_capture_adapter();
    cap0_disable();
    select_test_adapter();
    return result;
}

namespace {
// The board in the test's mode with its decoder started.
void prepare_board(TEST* t) {
    select_capture_adapter();
    set_board_mode(t);
    start_k1_decoder();
    select_test_adapter();
}

// One try: the board programmed and capturing (showing its buffer 0 on the
// repeat's first try), then the measurement.
i16 board_try(TEST* t, u8 standard, u8 input, bool first) {
    select_capture_adapter();
    prepare_k1_capture(t, standard, input);
    if (first) show_capture_overlay(t, loopback_params.capture_width, loopback_params.capture_height);
    select_test_adapter();
    return measure_loopback_orv(t, input);
}
}  // namespace

i16 loopback_test_orv(TEST* t, u8 input) {
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    if (static_cast<ZellbOptions*>(t->options)->capture_open == 0) {
        shell_report_test_error(&error_flag, &status, saved_status, t, 0, 0,
                                "Cannot set up the PCI ORV for loopback test.");
        shell_test_end(saved_status, abort_request, &status, t);
        return status;
    }
    prepare_board(t);
    const u8 standard = loopback_tv_standard(t);
    for (i32 repeat = 0; repeat < t->var->subtest_repeat; ++repeat) {
        i16 result = 1;
        for (int tries = 0; tries < BODY_TRIES && result != LOOPBACK_PASS; ++tries)
            result = board_try(t, standard, input, tries == 0);
        if (result != LOOPBACK_PASS)
            zellb_report_error(&error_flag, &status, saved_status, t, loopback_message(input, result));
        t->var->subtest_current = repeat;
        if (shell_subtest_prompt(t) == 1) break;
    }
    select_capture_adapter();
    hide_capture_overlay(t);
    ovl_disable();
    select_test_adapter();
    shell_test_end(saved_status, abort_request, &status, t);
    return status;
}
