// TV out: a mode that the display routing sends to the TV encoder takes its
// pixel clock, CRTC timing and encoder programming from a stored parameter
// set (display/tvout_params.h).  This module holds the parameter record,
// picks the set of a mode, programs it into the CRTC1 side and the TV
// encoder (the external one on the VIP bus, or the chip's own), and keeps
// the pixel-PLL gain override of the shell's ppllgain: option and the
// pixel-PLL correction after dual-CRTC mode sets on Ostra adapters.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

struct CRTC_TIMING;
struct DUALCRTC_ROUTING;
struct DUALCRTC_MODESET;

constexpr int TVO_FIFO_SIZE = 512;

// The parameter record, byte-packed, in the order its fields are captured
// and dumped.  The tv_ fields program the external encoder (VIP registers),
// the chip_tv_ fields the chip's own encoder.
#pragma pack(push, 1)
struct CRTC_PARAMETERS {
    u32 ppll_cntl;
    u32 ppll_ref_div;
    u32 ppll_div;
    u8 vclk_cntl;
    u32 htotal_cntl;
    u32 crtc_h_total_disp, crtc_h_sync_strt_wid, crtc_v_total_disp, crtc_v_sync_strt_wid;
    u32 crtc_gen_cntl, crtc_ext_cntl, crtc_more_cntl;
    u32 crtc_offset;
    u32 crtc_offset_cntl, crtc_pitch;
    u32 fp_h_sync_strt_wid, fp_v_sync_strt_wid, fp_horz_vert_active, fp_crtc_h_total_disp, fp_crtc_v_total_disp;
    u32 grph_buffer_cntl, ovr_clr, ovr_wid_left_right, ovr_wid_top_bottom;
    u16 fp_gen_cntl;
    u32 tmds_cntl, tmds_sync_char_seta, tmds_sync_char_setb, tmds_transmitter_cntl, tmds_pll_cntl;
    u32 lvds_gen_cntl, lvds_pll_cntl;
    u16 disp_output_cntl;
    u32 disp_tv_out_cntl;
    u32 byte_clk_aux_cntl;
    u32 tv_master_cntl;
    u32 tv_rgb_cntl, tv_clkout_cntl, tv_sync_cntl;
    u32 tv_htotal, tv_hdisp, tv_hstart, tv_vtotal, tv_vdisp, tv_ftotal, tv_frestart, tv_hrestart, tv_vrestart;
    u32 tv_vscaler_cntl1, tv_vscaler_cntl2, tv_timing_cntl;
    u32 tv_gain_limit_settings, tv_linear_gain_settings;
    u32 tv_y_fall_cntl, tv_y_rise_cntl, tv_y_saw_tooth_cntl;
    u32 tv_modulator_cntl1, tv_modulator_cntl2, tv_pre_dac_mux_cntl, tv_dac_cntl;
    u32 tv_uv_adr;
    u32 tv_upsamp_and_gain_cntl;
    u32 tv_upsamp_coeff0_0, tv_upsamp_coeff0_1, tv_upsamp_coeff0_2, tv_upsamp_coeff1_0, tv_upsamp_coeff1_1,
        tv_upsamp_coeff1_2, tv_upsamp_coeff2_0, tv_upsamp_coeff2_1, tv_upsamp_coeff2_2, tv_upsamp_coeff3_0,
        tv_upsamp_coeff3_1, tv_upsamp_coeff3_2, tv_upsamp_coeff4_0, tv_upsamp_coeff4_1, tv_upsamp_coeff4_2;
    u32 tv_vsync_diff_cntl, tv_vsync_diff_limits;
    u32 tv_mv_mode_cntl, tv_mv_stripe_cntl, tv_mv_level_cntl, tv_mv_level_cntl2;
    u32 tv_vbi_cc_cntl, tv_vbi_eds_cntl, tv_vbi_20bit_cntl, tv_vbi_dto_cntl, tv_vbi_level_cntl;
    u32 tv_clock_sel_cntl, tv_sync_size;
    u32 tv_frame_lock_cntl, tv_sync_lock_cntl, tv_tvo_sync_pat_accum, tv_tvo_sync_threshold, tv_tvo_sync_pat_expect;
    u32 tv_delay_one_map_a, tv_delay_one_map_b, tv_delay_zero_map_a, tv_delay_zero_map_b;
    u32 tv_tvo_data_delay_a, tv_tvo_data_delay_b;
    u32 tv_fifo[TVO_FIFO_SIZE];
    u32 tv_pll_fine_cntl, tv_pll_cntl, tv_pll_cntl1, tv_dto_increments, tv_pll_cntl0;
    u32 crt_pll_fine_cntl, crt_pll_cntl, crt_dto_increments;
    u32 l54_pll_fine_cntl, l54_dto_increments;
    u32 chip_tv_master_cntl;
    u32 chip_tv_rgb_cntl, chip_tv_sync_cntl;
    u32 chip_tv_htotal, chip_tv_hdisp, chip_tv_hstart, chip_tv_vtotal, chip_tv_vdisp, chip_tv_ftotal,
        chip_tv_frestart, chip_tv_hrestart, chip_tv_vrestart;
    u32 chip_tv_vscaler_cntl1, chip_tv_vscaler_cntl2, chip_tv_timing_cntl;
    u32 chip_tv_gain_limit_settings, chip_tv_linear_gain_settings;
    u32 chip_tv_y_fall_cntl, chip_tv_y_rise_cntl, chip_tv_y_saw_tooth_cntl;
    u32 chip_tv_modulator_cntl1, chip_tv_modulator_cntl2, chip_tv_pre_dac_mux_cntl, chip_tv_dac_cntl;
    u32 chip_tv_uv_adr;
    u32 chip_tv_upsamp_and_gain_cntl, chip_tv_vsync_diff_cntl, chip_tv_vsync_diff_limits;
    u32 chip_tv_mv_mode_cntl, chip_tv_mv_stripe_cntl, chip_tv_mv_level_cntl, chip_tv_mv_level_cntl2;
    u32 chip_tv_vbi_cc_cntl, chip_tv_vbi_eds_cntl, chip_tv_vbi_20bit_cntl, chip_tv_vbi_dto_cntl,
        chip_tv_vbi_level_cntl;
    u32 chip_tv_fifo[TVO_FIFO_SIZE];
    u32 chip_tv_pll_fine_cntl, chip_tv_pll_cntl, chip_tv_pll_cntl1, chip_tv_dto_increments;
};
#pragma pack(pop)

// The record's fields by name, in record order; the two FIFO tables are one
// field each.
struct TvoutField {
    const char* name;
    u16 offset;
    u16 size;  // bytes: 1, 2 or 4, or the whole FIFO table
};
extern const TvoutField TVOUT_FIELDS[];
extern const int TVOUT_FIELD_COUNT;

// The module's state: the record tvout_program fills, and the gain
// override (0xFF: none; else the value for bits 8-15 of ppll_cntl).
struct TvoutState {
    CRTC_PARAMETERS params;
    u32 ppll_gain;
};
extern TvoutState tvout_state;
constexpr u32 TVOUT_NO_GAIN_OVERRIDE = 0xFF;

// Fills the record from the parameter set of the mode's timing row (width
// (horizontal display field + 1) x 8, lines vertical display field + 1), of
// the configuration record's TV standard (1 NTSC, any other PAL) and of the
// chip's group (Ostra, or the others); then applies the gain override.
// False, with the record untouched, when no set belongs to the mode.
bool tvout_select_params(CRTC_PARAMETERS* params, const CRTC_TIMING* timing);

// Programs the record into the CRTC1 side and, by the routing and the chip,
// into the external or the chip's own TV encoder.
void tvout_write_registers(const DUALCRTC_ROUTING* routing, const CRTC_PARAMETERS* params);

// The whole TV mode set: the parameter set into the module's record, the
// registers, the installed routing prepare handler, then the pixel-width
// code into CRTC_GEN_CNTL bits 8-11.  False when the mode has no set: then
// nothing is written and one line says so in the log.
bool tvout_program(const CRTC_TIMING* timing, i16 pixel_width, const DUALCRTC_ROUTING* routing);

// The library's pixel-clock hook: a mode goes to the TV encoder while the
// routing being set has the TV output (its tv field, set to 1 for the call).
QrlTvClock tvout_pixel_clock(const CRTC_TIMING* timing, i16 pixel_width);

// The shell's ppllgain: option: (v << 8) & FF00h replaces bits 8-15 of the
// sets' ppll_cntl from now on (not in zellb).
void tvout_set_ppll_gain(u32 v);

// After a dual-CRTC mode set on an Ostra adapter: when the TV encoder shows
// a 1024-wide mode on one CRTC and the other CRTC has an output too, the
// other CRTC's pixel PLL running with post divider 2 or 3 is corrected: a
// reference divider below 8 is doubled, else the feedback divider is halved
// and the post divider cleared.
void tvout_adjust_pixel_pll(const DUALCRTC_MODESET* request, int crtc1_outputs, int crtc2_outputs);

// The register blocks of the record as the programming writes them; the
// CRTC2 capture reads the same registers back into the fields (each value
// as the register holds it).
enum TvoutBlock {
    TVOUT_BLOCK_CRTC,              // crtc_h_total_disp to ovr_wid_top_bottom, without crtc_offset
    TVOUT_BLOCK_FLAT_PANEL,        // fp_h_sync_strt_wid to fp_crtc_v_total_disp
    TVOUT_BLOCK_TMDS,              // the five tmds_ fields
    TVOUT_BLOCK_EXTERNAL_TIMING,   // the external encoder's tv_ fields written before its FIFO
    TVOUT_BLOCK_EXTERNAL_CLOCKS,   // tv_clock_sel_cntl and its PLL fields, written after it
    TVOUT_BLOCK_INTERNAL,          // the chip's encoder's chip_tv_ fields written before its FIFO
};
void tvout_read_block(TvoutBlock block, CRTC_PARAMETERS* params);

// The programming of each TV encoder from the record, FIFO load included.
void tvout_program_external_encoder(const CRTC_PARAMETERS* params);
void tvout_program_internal_encoder(const CRTC_PARAMETERS* params);

// The FIFO reading protocol of each encoder into tv_fifo or chip_tv_fifo:
// per entry the index, the index with the load bit, a wait for the loaded
// bit, then the read data.  The wait runs out through the library's
// time-out as the loads' does; a wait that runs out (and comes back) ends
// the read at that entry, and false is returned.
bool tvout_read_external_fifo(CRTC_PARAMETERS* params);
bool tvout_read_internal_fifo(CRTC_PARAMETERS* params);

// 1 on the four families with the encoder inside the chip.
bool tvout_has_internal_encoder();

// The record and the gain override as at load time.
void tvout_reset_state();
