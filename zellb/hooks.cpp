// zellb's per-mode hooks: the capture board opened before the capture-board
// tests, the second-generation decoder prepared around its tests, the mode
// filter that skips those tests without the decoder, and the adapter switch
// between the adapter under test and the capture board.
#include <cstdio>

#include "videoin/decoder.h"
#include "zellb/decoder_bus.h"
#include "inc/qrl.h"
#include "qrl/clock.h"
#include "qrl/fbswitch.h"
#include "qrl/openapp.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/runner.h"
#include "zellb/colour_bars.h"
#include "zellb/zellb.h"

// Declared here so that zellb_test_filter can recognise these two test bodies by their addresses.
i16 loopback_svideo_k2(TEST* t);
i16 loopback_composite_k2(TEST* t);
void zellb_table_reset_state();

namespace {
QRL_CFG capture_cfg{};
// Null until select_capture_adapter first runs.
QRL_CFG* saved_cfgptr = nullptr;
u8 k1_vip_device = 1;
// k2_test_setup passes these two to QRL_fb_switch in both phases, so they must keep their values
// from one to the other.
u32 kept_fb_location = 0;
u32 kept_display_base = 0;

constexpr u32 CAPTURE_ROM_SEGMENT = 0xC000;
// BIOS_1_SCRATCH of the capture board: the ROM segment C000h in the low word.
constexpr u32 CAPTURE_BOARD_BIOS_WORD = 0x0208C000;
constexpr u32 DECODER_CLOCKS_STOPPED = 0xFC;

// The options pointer is untyped: t must belong to a test whose options are a ZellbOptions.
ZellbOptions& options_of(TEST* t) { return *static_cast<ZellbOptions*>(t->options); }

void overlay_base_from_frame_buffer() {
    // The low half of MC_FB_LOCATION holds the start in 64 KB units and the shift drops the high
    // half: 0xD7FFD000 gives 0xD0000000.
    QRL_regw32(qrl_reg::OV0_BASE_ADDR, QRL_regr32(qrl_reg::MC_FB_LOCATION) << 16);
}

// The capture board's forced values, its search and its apertures.
void open_capture_board(TEST* t, ZellbOptions& o) {
    QRL_set_forced_chipid(o.capture_device);
    QRL_force_chipid_on();
    if (o.bndn_forced == 1) {
        QRL_set_forced_bndn(o.bn, o.dn);
        QRL_force_bndn_on();
    }
    QRL_set_forced_romseg(CAPTURE_ROM_SEGMENT);
    QRL_set_forced_memsize(o.capture_memsize);
    QRL_force_memsize_on();
    // The apertures are opened only after the search has returned 1; if either step fails,
    // capture_open keeps its old value.
    if (detect_capture_board(1) == 1 &&
        QRL_openapp(t->cl->var.reg_aperture, t->cl->var.mem_aperture) == QRL_OPEN_OK)
        o.capture_open = 1;
}
}  // namespace

// Calls must alternate with select_test_adapter: a second call in a row would save the capture
// board's own pointer and lose the test adapter's.
void select_capture_adapter() {
    saved_cfgptr = QRL_get_cfgptr(1);
    QRL_set_cfgptr(&capture_cfg);
}

void select_test_adapter() {
    if (saved_cfgptr != nullptr) QRL_set_cfgptr(saved_cfgptr);
}

QRL_CFG* zellb_capture_cfg() { return &capture_cfg; }

void set_k1_vip_device(u8 device) { k1_vip_device = device; }
u8 get_k1_vip_device() { return k1_vip_device; }

// Does its work once: phase 1 and an open board return 1 at once. After a failure capture_open is
// still 0, so the next set-up tries again.
i16 orv_test_setup(TEST* t, i16 phase) {
    ZellbOptions& o = options_of(t);
    if (phase == 1 || o.capture_open) return 1;
    select_capture_adapter();
    open_capture_board(t, o);
    i16 result = 0;
    if (o.capture_open) {
        // These three calls concern the capture board, so they must come before the switch back.
        QRL_set_memsize(o.capture_memsize, 0);
        QRL_regw32(qrl_reg::BIOS_1_SCRATCH, CAPTURE_BOARD_BIOS_WORD);
        QRL_set_xtal(static_cast<double>(o.reference_clock));
        result = 1;
    }
    // Reached on success and failure alike, so the test adapter is current again on return.
    select_test_adapter();
    return result;
}

// Phase 0 prepares the decoder; any other phase stops it and then switches the frame buffer back.
// The overlay base is derived from MC_FB_LOCATION, so it is set anew after each switch.
i16 k2_test_setup(TEST* t, i16 phase) {
    if (phase == 0) {
        QRL_fb_switch(0, t->cfg, &kept_fb_location, &kept_display_base);
        overlay_base_from_frame_buffer();
        decoder_load_defaults(options_of(t).dsp_pll);
        decoder_power_up();
        return 1;
    }
    decoder_bus_write(qrl_decoder::CLOCK_SEL_CNTL, 0);
    decoder_bus_write(qrl_decoder::MASTER_CNTL, DECODER_CLOCKS_STOPPED);
    QRL_fb_switch(1, t->cfg, &kept_fb_location, &kept_display_base);
    overlay_base_from_frame_buffer();
    return 1;
}

void zellb_test_filter(SHELL_CL*, TEST_ENTRY* tests, void*, i16 index, i32*, i32, i16, i16, u32, u32, u32, u32,
                       QRL_CFG*, i16* skip) {
    const TEST_FN body = tests[index].test;
    if (body != loopback_svideo_k2 && body != loopback_composite_k2) return;
    // The probe also leaves the decoder's bus and address in decoder_device for the test that
    // follows. *skip is written only when the test is to be skipped.
    if (init_and_probe_decoder() == 1) return;
    std::printf("No Kinetra 2 chip is detected.\n");
    *skip = 1;
}

void zellb_reset_state() {
    zellb_main_reset_state();
    zellb_table_reset_state();
    loopback_params_reset_state();
    // From here on the values repeat the initialisers at the top of the file; change both
    // together.
    capture_cfg = QRL_CFG{};
    saved_cfgptr = nullptr;
    k1_vip_device = 1;
    kept_fb_location = kept_display_base = 0;
}
