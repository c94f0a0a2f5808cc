// TV-out programming: the parameter record of a TV mode, its choice among
// the stored sets, its programming into the CRTC1 side and the TV encoders,
// the pixel-PLL gain override and the pixel-PLL correction after dual-CRTC
// mode sets.  The encoders' FIFO loads wait on the encoder's done bit the way
// the library's FIFO waits do, so a stuck encoder ends in the program's
// time-out report instead of a hang.
#include "display/tvout.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "inc/crtc_timing.h"
#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "display/tvout_params.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

// Makes one row of the table below from a field's name, so the text, offset and size in a row
// can't disagree. For an array field such as tv_fifo, sizeof takes the whole array, which
// therefore needs a single row.
#define TVOUT_FIELD(f) TvoutField{#f, static_cast<u16>(offsetof(CRTC_PARAMETERS, f)), sizeof(CRTC_PARAMETERS::f)}
constexpr TvoutField TVOUT_FIELDS[] = {
    TVOUT_FIELD(ppll_cntl), TVOUT_FIELD(ppll_ref_div), TVOUT_FIELD(ppll_div), TVOUT_FIELD(vclk_cntl),
    TVOUT_FIELD(htotal_cntl), TVOUT_FIELD(crtc_h_total_disp), TVOUT_FIELD(crtc_h_sync_strt_wid),
    TVOUT_FIELD(crtc_v_total_disp), TVOUT_FIELD(crtc_v_sync_strt_wid), TVOUT_FIELD(crtc_gen_cntl),
    TVOUT_FIELD(crtc_ext_cntl), TVOUT_FIELD(crtc_more_cntl), TVOUT_FIELD(crtc_offset), TVOUT_FIELD(crtc_offset_cntl),
    TVOUT_FIELD(crtc_pitch), TVOUT_FIELD(fp_h_sync_strt_wid), TVOUT_FIELD(fp_v_sync_strt_wid),
    TVOUT_FIELD(fp_horz_vert_active), TVOUT_FIELD(fp_crtc_h_total_disp), TVOUT_FIELD(fp_crtc_v_total_disp),
    TVOUT_FIELD(grph_buffer_cntl), TVOUT_FIELD(ovr_clr), TVOUT_FIELD(ovr_wid_left_right),
    TVOUT_FIELD(ovr_wid_top_bottom), TVOUT_FIELD(fp_gen_cntl), TVOUT_FIELD(tmds_cntl),
    TVOUT_FIELD(tmds_sync_char_seta), TVOUT_FIELD(tmds_sync_char_setb), TVOUT_FIELD(tmds_transmitter_cntl),
    TVOUT_FIELD(tmds_pll_cntl), TVOUT_FIELD(lvds_gen_cntl), TVOUT_FIELD(lvds_pll_cntl),
    TVOUT_FIELD(disp_output_cntl), TVOUT_FIELD(disp_tv_out_cntl), TVOUT_FIELD(byte_clk_aux_cntl),
    TVOUT_FIELD(tv_master_cntl), TVOUT_FIELD(tv_rgb_cntl), TVOUT_FIELD(tv_clkout_cntl), TVOUT_FIELD(tv_sync_cntl),
    TVOUT_FIELD(tv_htotal), TVOUT_FIELD(tv_hdisp), TVOUT_FIELD(tv_hstart), TVOUT_FIELD(tv_vtotal),
    TVOUT_FIELD(tv_vdisp), TVOUT_FIELD(tv_ftotal), TVOUT_FIELD(tv_frestart), TVOUT_FIELD(tv_hrestart),
    TVOUT_FIELD(tv_vrestart), TVOUT_FIELD(tv_vscaler_cntl1), TVOUT_FIELD(tv_vscaler_cntl2),
    TVOUT_FIELD(tv_timing_cntl), TVOUT_FIELD(tv_gain_limit_settings), TVOUT_FIELD(tv_linear_gain_settings),
    TVOUT_FIELD(tv_y_fall_cntl), TVOUT_FIELD(tv_y_rise_cntl), TVOUT_FIELD(tv_y_saw_tooth_cntl),
    TVOUT_FIELD(tv_modulator_cntl1), TVOUT_FIELD(tv_modulator_cntl2), TVOUT_FIELD(tv_pre_dac_mux_cntl),
    TVOUT_FIELD(tv_dac_cntl), TVOUT_FIELD(tv_uv_adr), TVOUT_FIELD(tv_upsamp_and_gain_cntl),
    TVOUT_FIELD(tv_upsamp_coeff0_0), TVOUT_FIELD(tv_upsamp_coeff0_1), TVOUT_FIELD(tv_upsamp_coeff0_2),
    TVOUT_FIELD(tv_upsamp_coeff1_0), TVOUT_FIELD(tv_upsamp_coeff1_1), TVOUT_FIELD(tv_upsamp_coeff1_2),
    TVOUT_FIELD(tv_upsamp_coeff2_0), TVOUT_FIELD(tv_upsamp_coeff2_1), TVOUT_FIELD(tv_upsamp_coeff2_2),
    TVOUT_FIELD(tv_upsamp_coeff3_0), TVOUT_FIELD(tv_upsamp_coeff3_1), TVOUT_FIELD(tv_upsamp_coeff3_2),
    TVOUT_FIELD(tv_upsamp_coeff4_0), TVOUT_FIELD(tv_upsamp_coeff4_1), TVOUT_FIELD(tv_upsamp_coeff4_2),
    TVOUT_FIELD(tv_vsync_diff_cntl), TVOUT_FIELD(tv_vsync_diff_limits), TVOUT_FIELD(tv_mv_mode_cntl),
    TVOUT_FIELD(tv_mv_stripe_cntl), TVOUT_FIELD(tv_mv_level_cntl), TVOUT_FIELD(tv_mv_level_cntl2),
    TVOUT_FIELD(tv_vbi_cc_cntl), TVOUT_FIELD(tv_vbi_eds_cntl), TVOUT_FIELD(tv_vbi_20bit_cntl),
    TVOUT_FIELD(tv_vbi_dto_cntl), TVOUT_FIELD(tv_vbi_level_cntl), TVOUT_FIELD(tv_clock_sel_cntl),
    TVOUT_FIELD(tv_sync_size), TVOUT_FIELD(tv_frame_lock_cntl), TVOUT_FIELD(tv_sync_lock_cntl),
    TVOUT_FIELD(tv_tvo_sync_pat_accum), TVOUT_FIELD(tv_tvo_sync_threshold), TVOUT_FIELD(tv_tvo_sync_pat_expect),
    TVOUT_FIELD(tv_delay_one_map_a), TVOUT_FIELD(tv_delay_one_map_b), TVOUT_FIELD(tv_delay_zero_map_a),
    TVOUT_FIELD(tv_delay_zero_map_b), TVOUT_FIELD(tv_tvo_data_delay_a), TVOUT_FIELD(tv_tvo_data_delay_b),
    TVOUT_FIELD(tv_fifo), TVOUT_FIELD(tv_pll_fine_cntl), TVOUT_FIELD(tv_pll_cntl), TVOUT_FIELD(tv_pll_cntl1),
    TVOUT_FIELD(tv_dto_increments), TVOUT_FIELD(tv_pll_cntl0), TVOUT_FIELD(crt_pll_fine_cntl),
    TVOUT_FIELD(crt_pll_cntl), TVOUT_FIELD(crt_dto_increments), TVOUT_FIELD(l54_pll_fine_cntl),
    TVOUT_FIELD(l54_dto_increments), TVOUT_FIELD(chip_tv_master_cntl), TVOUT_FIELD(chip_tv_rgb_cntl),
    TVOUT_FIELD(chip_tv_sync_cntl), TVOUT_FIELD(chip_tv_htotal), TVOUT_FIELD(chip_tv_hdisp),
    TVOUT_FIELD(chip_tv_hstart), TVOUT_FIELD(chip_tv_vtotal), TVOUT_FIELD(chip_tv_vdisp),
    TVOUT_FIELD(chip_tv_ftotal), TVOUT_FIELD(chip_tv_frestart), TVOUT_FIELD(chip_tv_hrestart),
    TVOUT_FIELD(chip_tv_vrestart), TVOUT_FIELD(chip_tv_vscaler_cntl1), TVOUT_FIELD(chip_tv_vscaler_cntl2),
    TVOUT_FIELD(chip_tv_timing_cntl), TVOUT_FIELD(chip_tv_gain_limit_settings),
    TVOUT_FIELD(chip_tv_linear_gain_settings), TVOUT_FIELD(chip_tv_y_fall_cntl), TVOUT_FIELD(chip_tv_y_rise_cntl),
    TVOUT_FIELD(chip_tv_y_saw_tooth_cntl), TVOUT_FIELD(chip_tv_modulator_cntl1),
    TVOUT_FIELD(chip_tv_modulator_cntl2), TVOUT_FIELD(chip_tv_pre_dac_mux_cntl), TVOUT_FIELD(chip_tv_dac_cntl),
    TVOUT_FIELD(chip_tv_uv_adr), TVOUT_FIELD(chip_tv_upsamp_and_gain_cntl), TVOUT_FIELD(chip_tv_vsync_diff_cntl),
    TVOUT_FIELD(chip_tv_vsync_diff_limits), TVOUT_FIELD(chip_tv_mv_mode_cntl), TVOUT_FIELD(chip_tv_mv_stripe_cntl),
    TVOUT_FIELD(chip_tv_mv_level_cntl), TVOUT_FIELD(chip_tv_mv_level_cntl2), TVOUT_FIELD(chip_tv_vbi_cc_cntl),
    TVOUT_FIELD(chip_tv_vbi_eds_cntl), TVOUT_FIELD(chip_tv_vbi_20bit_cntl), TVOUT_FIELD(chip_tv_vbi_dto_cntl),
    TVOUT_FIELD(chip_tv_vbi_level_cntl), TVOUT_FIELD(chip_tv_fifo), TVOUT_FIELD(chip_tv_pll_fine_cntl),
    TVOUT_FIELD(chip_tv_pll_cntl), TVOUT_FIELD(chip_tv_pll_cntl1), TVOUT_FIELD(chip_tv_dto_increments),
};
#undef TVOUT_FIELD
// The count comes from the table itself, so a new row needs no change here. The extern gives the
// constant external linkage, which a const at namespace scope doesn't have by default.
extern const int TVOUT_FIELD_COUNT = static_cast<int>(std::size(TVOUT_FIELDS));

namespace {
// The table names every byte of the record once, in order.
constexpr bool fields_cover_the_record() {
    // The offset at which the next row must start. With a 4-byte first field it moves from 0 to 4;
    // if the second 4-byte field had no row, the following row would bring offset 8 and the check
    // would fail. Swapped rows, repeated rows and padding between fields fail the same way.
    u32 next = 0;
    for (const TvoutField& f : TVOUT_FIELDS) {
        if (f.offset != next) return false;
        next += f.size;
    }
    // The loop can't notice fields left out at the very end, or padding there; comparing the end
    // of the last row with the record's size does.
    return next == sizeof(CRTC_PARAMETERS);
}
// Checked while compiling, so a field added to CRTC_PARAMETERS without its row, or with the row in
// another place, stops the build.
static_assert(fields_cover_the_record(), "TVOUT_FIELDS lists every field of CRTC_PARAMETERS in record order");
}  // namespace

// Starts with a zeroed record and no gain override. tvout_program fills the record on each
// successful choice of a set, and tvout_set_ppll_gain changes the override; both stay until they
// are replaced or reset.
TvoutState tvout_state{{}, TVOUT_NO_GAIN_OVERRIDE};

// Assigns the whole state, so the last mode's record and the gain override go together. The
// registers aren't touched.
void tvout_reset_state() { tvout_state = TvoutState{{}, TVOUT_NO_GAIN_OVERRIDE}; }

namespace {
using namespace qrl_reg;
using namespace qrl_field;

// A register and the record field written to it, plus 1 for the horizontal
// starts.
struct FieldWrite {
    // An MMIO or a VIP address, depending on the table. The row doesn't say which, so a table must
    // be used with the bus it was written for.
    u32 reg;
    u16 field;  // offset in the record
    // Added to the record's value when write_fields writes the row; the record itself keeps the
    // value without it.
    u8 plus;
};
// The offset alone goes into the row, without the field's size. value_at copies four bytes from
// it, so a narrower field in these tables would bring its neighbour's bytes along.
#define AT(f) static_cast<u16>(offsetof(CRTC_PARAMETERS, f))

// Rows are written from first to last. The record's crtc_offset has no row, so neither write_crtc
// nor a read of this block touches it.
constexpr FieldWrite CRTC_WRITES[] = {
    {CRTC_H_TOTAL_DISP, AT(crtc_h_total_disp), 0}, {CRTC_H_SYNC_STRT_WID, AT(crtc_h_sync_strt_wid), 0},
    {CRTC_V_TOTAL_DISP, AT(crtc_v_total_disp), 0}, {CRTC_V_SYNC_STRT_WID, AT(crtc_v_sync_strt_wid), 0},
    {CRTC_GEN_CNTL, AT(crtc_gen_cntl), 0},         {CRTC_EXT_CNTL, AT(crtc_ext_cntl), 0},
    {CRTC_MORE_CNTL, AT(crtc_more_cntl), 0},       {CRTC_OFFSET_CNTL, AT(crtc_offset_cntl), 0},
    {CRTC_PITCH, AT(crtc_pitch), 0},               {GRPH_BUFFER_CNTL, AT(grph_buffer_cntl), 0},
    {OVR_CLR, AT(ovr_clr), 0},                     {OVR_WID_LEFT_RIGHT, AT(ovr_wid_left_right), 0},
    {OVR_WID_TOP_BOTTOM, AT(ovr_wid_top_bottom), 0},
};
// Written for every routing, whether or not a panel is routed to CRTC1.
constexpr FieldWrite FLAT_PANEL_WRITES[] = {
    {FP_H_SYNC_STRT_WID, AT(fp_h_sync_strt_wid), 0},     {FP_V_SYNC_STRT_WID, AT(fp_v_sync_strt_wid), 0},
    {FP_HORZ_VERT_ACTIVE, AT(fp_horz_vert_active), 0},   {FP_CRTC_H_TOTAL_DISP, AT(fp_crtc_h_total_disp), 0},
    {FP_CRTC_V_TOTAL_DISP, AT(fp_crtc_v_total_disp), 0},
};
// The record's fp_gen_cntl has no row because write_tmds changes its CRTC bit and writes it as 16
// bits.
constexpr FieldWrite TMDS_WRITES[] = {
    {TMDS_CNTL, AT(tmds_cntl), 0},
    {TMDS_SYNC_CHAR_SETA, AT(tmds_sync_char_seta), 0},
    {TMDS_SYNC_CHAR_SETB, AT(tmds_sync_char_setb), 0},
    {TMDS_TRANSMITTER_CNTL, AT(tmds_transmitter_cntl), 0},
    {TMDS_PLL_CNTL, AT(tmds_pll_cntl), 0},
};

// The external encoder's timing, filter and signal registers, in the order
// they are written before its FIFO is loaded.
constexpr FieldWrite EXTERNAL_TIMING_WRITES[] = {
    {qrl_vip_tv::CLKOUT_CNTL, AT(tv_clkout_cntl), 0},
    {qrl_vip_tv::SYNC_CNTL, AT(tv_sync_cntl), 0},
    {qrl_vip_tv::HTOTAL, AT(tv_htotal), 0},
    {qrl_vip_tv::HDISP, AT(tv_hdisp), 0},
    {qrl_vip_tv::HSTART, AT(tv_hstart), 1},
    {qrl_vip_tv::VTOTAL, AT(tv_vtotal), 0},
    {qrl_vip_tv::VDISP, AT(tv_vdisp), 0},
    {qrl_vip_tv::FTOTAL, AT(tv_ftotal), 0},
    {qrl_vip_tv::FRESTART, AT(tv_frestart), 0},
    {qrl_vip_tv::HRESTART, AT(tv_hrestart), 0},
    {qrl_vip_tv::VRESTART, AT(tv_vrestart), 0},
    {qrl_vip_tv::VSCALER_CNTL1, AT(tv_vscaler_cntl1), 0},
    {qrl_vip_tv::VSCALER_CNTL2, AT(tv_vscaler_cntl2), 0},
    {qrl_vip_tv::TIMING_CNTL, AT(tv_timing_cntl), 0},
    {qrl_vip_tv::GAIN_LIMIT_SETTINGS, AT(tv_gain_limit_settings), 0},
    {qrl_vip_tv::LINEAR_GAIN_SETTINGS, AT(tv_linear_gain_settings), 0},
    {qrl_vip_tv::Y_FALL_CNTL, AT(tv_y_fall_cntl), 0},
    {qrl_vip_tv::Y_RISE_CNTL, AT(tv_y_rise_cntl), 0},
    {qrl_vip_tv::Y_SAW_TOOTH_CNTL, AT(tv_y_saw_tooth_cntl), 0},
    {qrl_vip_tv::MODULATOR_CNTL1, AT(tv_modulator_cntl1), 0},
    {qrl_vip_tv::MODULATOR_CNTL2, AT(tv_modulator_cntl2), 0},
    {qrl_vip_tv::PRE_DAC_MUX_CNTL, AT(tv_pre_dac_mux_cntl), 0},
    {qrl_vip_tv::DAC_CNTL, AT(tv_dac_cntl), 0},
    {qrl_vip_tv::UPSAMP_AND_GAIN_CNTL, AT(tv_upsamp_and_gain_cntl), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x00, AT(tv_upsamp_coeff0_0), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x04, AT(tv_upsamp_coeff0_1), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x08, AT(tv_upsamp_coeff0_2), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x0C, AT(tv_upsamp_coeff1_0), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x10, AT(tv_upsamp_coeff1_1), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x14, AT(tv_upsamp_coeff1_2), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x18, AT(tv_upsamp_coeff2_0), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x1C, AT(tv_upsamp_coeff2_1), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x20, AT(tv_upsamp_coeff2_2), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x24, AT(tv_upsamp_coeff3_0), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x28, AT(tv_upsamp_coeff3_1), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x2C, AT(tv_upsamp_coeff3_2), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x30, AT(tv_upsamp_coeff4_0), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x34, AT(tv_upsamp_coeff4_1), 0},
    {qrl_vip_tv::UPSAMP_COEFF0_0 + 0x38, AT(tv_upsamp_coeff4_2), 0},
    {qrl_vip_tv::SIG_CLEAR_1, AT(tv_vsync_diff_cntl), 0},
    {qrl_vip_tv::SIG_CLEAR_0, AT(tv_vsync_diff_limits), 0},
    {qrl_vip_tv::MV_MODE_CNTL, AT(tv_mv_mode_cntl), 0},
    {qrl_vip_tv::MV_STRIPE_CNTL, AT(tv_mv_stripe_cntl), 0},
    {qrl_vip_tv::MV_LEVEL_CNTL, AT(tv_mv_level_cntl), 0},
    {qrl_vip_tv::MV_LEVEL_CNTL2, AT(tv_mv_level_cntl2), 0},
    {qrl_vip_tv::VBI_CC_CNTL, AT(tv_vbi_cc_cntl), 0},
    {qrl_vip_tv::VBI_EDS_CNTL, AT(tv_vbi_eds_cntl), 0},
    {qrl_vip_tv::VBI_20BIT_CNTL, AT(tv_vbi_20bit_cntl), 0},
    {qrl_vip_tv::VBI_DTO_CNTL, AT(tv_vbi_dto_cntl), 0},
    {qrl_vip_tv::VBI_LEVEL_CNTL, AT(tv_vbi_level_cntl), 0},
    {qrl_vip_tv::SYNC_SIZE, AT(tv_sync_size), 0},
    {qrl_vip_tv::FRAME_LOCK_CNTL, AT(tv_frame_lock_cntl), 0},
    {qrl_vip_tv::SYNC_LOCK_CNTL, AT(tv_sync_lock_cntl), 0},
    {qrl_vip_tv::TVO_SYNC_PAT_ACCUM, AT(tv_tvo_sync_pat_accum), 0},
    {qrl_vip_tv::TVO_SYNC_THRESHOLD, AT(tv_tvo_sync_threshold), 0},
    {qrl_vip_tv::TVO_SYNC_PAT_EXPECT, AT(tv_tvo_sync_pat_expect), 0},
    {qrl_vip_tv::DELAY_ONE_MAP_A, AT(tv_delay_one_map_a), 0},
    {qrl_vip_tv::DELAY_ONE_MAP_B, AT(tv_delay_one_map_b), 0},
    {qrl_vip_tv::DELAY_ZERO_MAP_A, AT(tv_delay_zero_map_a), 0},
    {qrl_vip_tv::DELAY_ZERO_MAP_B, AT(tv_delay_zero_map_b), 0},
    {qrl_vip_tv::TVO_DATA_DELAY_A, AT(tv_tvo_data_delay_a), 0},
    {qrl_vip_tv::TVO_DATA_DELAY_B, AT(tv_tvo_data_delay_b), 0},
};
// The external encoder's clock registers, written after its FIFO.
constexpr FieldWrite EXTERNAL_CLOCK_WRITES[] = {
    {qrl_vip_tv::CLOCK_SEL_CNTL, AT(tv_clock_sel_cntl), 0},
    {qrl_vip_tv::TV_PLL_FINE_CNTL, AT(tv_pll_fine_cntl), 0},
    {qrl_vip_tv::TV_PLL_CNTL, AT(tv_pll_cntl), 0},
    {qrl_vip_tv::PLL_CNTL1, AT(tv_pll_cntl1), 0},
    {qrl_vip_tv::PLL_CNTL0, AT(tv_pll_cntl0), 0},
    {qrl_vip_tv::SIG_CLEAR_2, AT(tv_dto_increments), 0},
    {qrl_vip_tv::CRT_PLL_FINE_CNTL, AT(crt_pll_fine_cntl), 0},
    {qrl_vip_tv::CRT_PLL_CNTL, AT(crt_pll_cntl), 0},
    {qrl_vip_tv::CRT_DTO_INCREMENTS, AT(crt_dto_increments), 0},
    {qrl_vip_tv::L54_PLL_FINE_CNTL, AT(l54_pll_fine_cntl), 0},
    {qrl_vip_tv::L54_DTO_INCREMENTS, AT(l54_dto_increments), 0},
};
// The chip's own encoder, in the order its registers are written before
// its FIFO is loaded.
constexpr FieldWrite INTERNAL_WRITES[] = {
    {TV_SYNC_CNTL, AT(chip_tv_sync_cntl), 0},
    {TV_HTOTAL, AT(chip_tv_htotal), 0},
    {TV_HDISP, AT(chip_tv_hdisp), 0},
    {TV_HSTART, AT(chip_tv_hstart), 1},
    {TV_VTOTAL, AT(chip_tv_vtotal), 0},
    {TV_VDISP, AT(chip_tv_vdisp), 0},
    {TV_FTOTAL, AT(chip_tv_ftotal), 0},
    {TV_FRESTART, AT(chip_tv_frestart), 0},
    {TV_HRESTART, AT(chip_tv_hrestart), 0},
    {TV_VRESTART, AT(chip_tv_vrestart), 0},
    {TV_VSCALER_CNTL1, AT(chip_tv_vscaler_cntl1), 0},
    {TV_VSCALER_CNTL2, AT(chip_tv_vscaler_cntl2), 0},
    {TV_TIMING_CNTL, AT(chip_tv_timing_cntl), 0},
    {TV_GAIN_LIMIT_SETTINGS, AT(chip_tv_gain_limit_settings), 0},
    {TV_LINEAR_GAIN_SETTINGS, AT(chip_tv_linear_gain_settings), 0},
    {TV_Y_FALL_CNTL, AT(chip_tv_y_fall_cntl), 0},
    {TV_Y_RISE_CNTL, AT(chip_tv_y_rise_cntl), 0},
    {TV_Y_SAW_TOOTH_CNTL, AT(chip_tv_y_saw_tooth_cntl), 0},
    {TV_MODULATOR_CNTL1, AT(chip_tv_modulator_cntl1), 0},
    {TV_MODULATOR_CNTL2, AT(chip_tv_modulator_cntl2), 0},
    {TV_PRE_DAC_MUX_CNTL, AT(chip_tv_pre_dac_mux_cntl), 0},
    {TV_DAC_CNTL, AT(chip_tv_dac_cntl), 0},
    {TV_UPSAMP_AND_GAIN_CNTL, AT(chip_tv_upsamp_and_gain_cntl), 0},
    {TV_VSYNC_DIFF_CNTL, AT(chip_tv_vsync_diff_cntl), 0},
    {TV_VSYNC_DIFF_LIMITS, AT(chip_tv_vsync_diff_limits), 0},
    {TV_MV_MODE_CNTL, AT(chip_tv_mv_mode_cntl), 0},
    {TV_MV_STRIPE_CNTL, AT(chip_tv_mv_stripe_cntl), 0},
    {TV_MV_LEVEL_CNTL, AT(chip_tv_mv_level_cntl), 0},
    {TV_MV_LEVEL_CNTL2, AT(chip_tv_mv_level_cntl2), 0},
    {TV_VBI_CC_CNTL, AT(chip_tv_vbi_cc_cntl), 0},
    {TV_VBI_EDS_CNTL, AT(chip_tv_vbi_eds_cntl), 0},
    {TV_VBI_20BIT_CNTL, AT(chip_tv_vbi_20bit_cntl), 0},
    {TV_VBI_DTO_CNTL, AT(chip_tv_vbi_dto_cntl), 0},
    {TV_VBI_LEVEL_CNTL, AT(chip_tv_vbi_level_cntl), 0},
};
#undef AT

// TV_MASTER_CNTL (VIP 40h on the external encoder) while the encoder is
// programmed, its FIFO loaded and its clocks set, and running.
constexpr u32 MASTER_PROGRAMMING = TV_MASTER_CNTL_BIT_0.mask() | TV_MASTER_CNTL_BIT_1.mask() |
                                   TV_MASTER_CNTL_BIT_3.mask() | TV_MASTER_CNTL_BIT_4.mask();
// The MASTER values are stages, each with one bit less than the one before: bit 4 goes once the
// timing is written, bit 1 with the clocks, bit 0 at the end. They are ORed over the record's
// master value, so a stage drops a bit only where the record has it clear.
constexpr u32 MASTER_TIMING_SET =
    TV_MASTER_CNTL_BIT_0.mask() | TV_MASTER_CNTL_BIT_1.mask() | TV_MASTER_CNTL_BIT_3.mask();
// Bits 0 and 3: the last stage before the encoder runs, with bit 0 still held.
constexpr u32 MASTER_CLOCKS_SET = TV_MASTER_CNTL_BIT_0.mask() | TV_MASTER_CNTL_BIT_3.mask();
// Bit 3 stays set through the last write. The final register value is the record's own plus this
// bit.
constexpr u32 MASTER_RUNNING = TV_MASTER_CNTL_BIT_3.mask();
// The RGB source: the CRTC.
constexpr u32 RGB_SOURCE_CRTC = 2;
// VCLK_ECP_CNTL's low byte, which the record's vclk_cntl holds.
constexpr u32 VCLK_ECP_LOW_BYTE = VCLK_ECP_CNTL_CLOCK_SOURCE.mask() | VCLK_ECP_CNTL_BITS_2_5.mask() |
                                  VCLK_ECP_CNTL_BIT_6.mask() | VCLK_ECP_CNTL_BIT_7.mask();

// Decides two things in this code: the loopback variant takes the plain LVDS path even on the
// Kessik family, and it ignores the pixel-PLL gain override.
bool tv_loopback() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK; }

// Copies bytes instead of casting the pointer, which keeps clear of the aliasing rules. The offset
// isn't checked: offset + 4 must not pass the end of the record.
u32 value_at(const CRTC_PARAMETERS& p, size_t offset) {
    u32 v = 0;
    std::memcpy(&v, reinterpret_cast<const u8*>(&p) + offset, sizeof v);
    return v;
}

// One algorithm over the two encoders' register access.
struct EncoderBus {
    // Plain function pointers, so a bus can be a compile-time constant and the same loops can
    // serve both encoders.
    void (*write)(u32 reg, u32 value);
    u32 (*read)(u32 reg);
};
// Lambdas without captures convert to function pointers, which lets the bus be constexpr.
constexpr EncoderBus MMIO_BUS = {[](u32 r, u32 v) { QRL_regw32(r, v); }, [](u32 r) { return QRL_regr32(r); }};
// The lambdas go to qrl_vip_access at the time of each call; the constant holds no copy of it.
constexpr EncoderBus VIP_BUS = {[](u32 r, u32 v) { qrl_vip_access.write32(r, v); },
                                [](u32 r) { return qrl_vip_access.read32(r); }};

// Writes the rows strictly in table order, so the order of a table is the order the hardware sees.
void write_fields(const EncoderBus& bus, const CRTC_PARAMETERS& p, const FieldWrite* rows, size_t n) {
    // A record value of 0x64 in a row with plus 1 reaches the register as 0x65. The sum is
    // unsigned 32-bit, so it would wrap rather than overflow.
    for (size_t i = 0; i < n; ++i) bus.write(rows[i].reg, value_at(p, rows[i].field) + rows[i].plus);
}
// Takes the row count from the array's type, so a caller can't pass a count that doesn't match its
// table.
template <size_t N>
void write_fields(const EncoderBus& bus, const CRTC_PARAMETERS& p, const FieldWrite (&rows)[N]) {
    write_fields(bus, p, rows, N);
}

// The host port of an encoder's FIFO memory.  Each entry written: the data,
// the index, the index with the store bit, then a wait for the stored bit;
// each entry read: the index, the index with the load bit, a wait for the
// loaded bit, then the read data.  The waits run out through the library's
// time-out as a FIFO wait does; a wait that runs out (and comes back) ends
// the transfer at that entry.
struct FifoPort {
    // Points at one of the two static bus constants; the port owns nothing.
    const EncoderBus* bus;
    // Register addresses on that bus. The index register carries both the entry number and the
    // store, load and done bits.
    u32 write_data, read_data, index;
    // The checks take no arguments because FIFO_poll is handed a bare function; the register and
    // the bit are built into each one.
    bool (*stored)();  // the index register shows the done bits
    bool (*loaded)();
};
// Makes a separate function for each reader, register and bit, since a plain function pointer
// can't carry those values with it.
template <u32 (*READ)(u32), u32 INDEX, u32 BIT>
bool index_shows() {
    return (READ(INDEX) & BIT) != 0;
}
// A named function, so that it can be a template argument of index_shows; mmio_read below serves
// the chip's own encoder in the same way.
u32 vip_read(u32 reg) { return qrl_vip_access.read32(reg); }
u32 mmio_read(u32 reg) { return QRL_regr32(reg); }
// The external encoder's index register uses the same done bits as the chip's own, so one pair of
// masks serves both ports.
constexpr u32 FIFO_STORED = TV_HOST_RD_WT_CNTL_STORED.mask(), FIFO_LOADED = TV_HOST_RD_WT_CNTL_LOADED.mask();
// The checks read the same index register that the port writes. Changing the register in one place
// means changing it in all three.
constexpr FifoPort VIP_FIFO = {&VIP_BUS, qrl_vip_tv::HOST_WRITE_DATA, qrl_vip_tv::HOST_READ_DATA,
                               qrl_vip_tv::HOST_RD_WT_CNTL,
                               index_shows<vip_read, qrl_vip_tv::HOST_RD_WT_CNTL, FIFO_STORED>,
                               index_shows<vip_read, qrl_vip_tv::HOST_RD_WT_CNTL, FIFO_LOADED>};
constexpr FifoPort CHIP_FIFO = {&MMIO_BUS, TV_HOST_WRITE_DATA, TV_HOST_READ_DATA, TV_HOST_RD_WT_CNTL,
                                index_shows<mmio_read, TV_HOST_RD_WT_CNTL, FIFO_STORED>,
                                index_shows<mmio_read, TV_HOST_RD_WT_CNTL, FIFO_LOADED>};

// The table argument is the byte offset of entry 0 in the record, so entry 3 comes from table +
// 12. There is no result: after a wait that runs out, the calling encoder sequence goes on with
// its next step.
void load_fifo(const FifoPort& port, const CRTC_PARAMETERS& p, size_t table) {
    for (u32 i = 0; i < TVO_FIFO_SIZE; ++i) {
        port.bus->write(port.write_data, value_at(p, table + 4 * i));
        port.bus->write(port.index, i);
        // The entry number shares the register with the store bit, so it has to stay below that
        // bit's position.
        port.bus->write(port.index, i | TV_HOST_RD_WT_CNTL_STORE.mask());
        // Waits for this entry before the next one overwrites the data and index registers.
        // Leaving early means the remaining entries aren't written.
        if (!FIFO_poll(FIFO_WAIT_IDLE, port.stored)) return;
    }
}

// The reverse of load_fifo, into the record at the same offsets. On false, the entries read so far
// are already in the record and the later ones keep what they held before.
bool read_fifo(const FifoPort& port, CRTC_PARAMETERS* p, size_t table) {
    for (u32 i = 0; i < TVO_FIFO_SIZE; ++i) {
        port.bus->write(port.index, i);
        port.bus->write(port.index, i | TV_HOST_RD_WT_CNTL_LOAD.mask());
        if (!FIFO_poll(FIFO_WAIT_IDLE, port.loaded)) return false;
        // Read after the loaded bit shows; before that the data register needn't hold the entry
        // asked for.
        const u32 entry = port.bus->read(port.read_data);
        std::memcpy(reinterpret_cast<u8*>(p) + table + 4 * i, &entry, sizeof entry);
    }
    return true;
}

// A one-bit field of a register byte.
void clear_bit8(RegField f) { QRL_regw8(f.byte(), static_cast<u8>(QRL_regr8(f.byte()) & ~f.byte_mask())); }
// Reads and writes just the byte that holds the field, so the other three bytes of the register
// aren't written back. clear_bit8 above works the same way.
void tv_set_bit8(RegField f) { QRL_regw8(f.byte(), static_cast<u8>(QRL_regr8(f.byte()) | f.byte_mask())); }
// PLL registers are reached through their own index space, so f must be a field of a PLL register;
// the whole 32-bit value is read and written back.
void set_pll_bit(RegField f) { QRL_pllw32(f.reg, QRL_pllr32(f.reg) | f.mask()); }

// The writing steps.
void write_pixel_pll(const CRTC_PARAMETERS& p) {
    QRL_pllw32(qrl_pll::PPLL_CNTL, p.ppll_cntl);
    QRL_pllw32(qrl_pll::PPLL_REF_DIV, p.ppll_ref_div);
    // The chip has several pixel-PLL divider registers and this field says which one is selected.
    // With a selection of 3, the divider goes to PPLL_DIV_0 + 3; a fixed register could program
    // one that isn't in use.
    const u32 divider = CLOCK_CNTL_INDEX_PPLL_DIV_SEL.get(QRL_regr32(CLOCK_CNTL_INDEX));
    // The update bit is added here, so it doesn't have to be in the record's value.
    QRL_pllw32(qrl_pll::PPLL_DIV_0 + divider, p.ppll_div | PPLL_DIV_0_UPDATE.mask());
    // The upper three bytes keep their present contents. The new value is ORed in without a mask,
    // so vclk_cntl must fit in the low byte.
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, (QRL_pllr32(qrl_pll::VCLK_ECP_CNTL) & ~VCLK_ECP_LOW_BYTE) | p.vclk_cntl);
    QRL_pllw32(qrl_pll::HTOTAL_CNTL, p.htotal_cntl | HTOTAL_CNTL_UPDATE.mask());
}

void write_crtc(const CRTC_PARAMETERS& p) { write_fields(MMIO_BUS, p, CRTC_WRITES); }

// Called by tvout_write_registers without a test of the routing, unlike the transmitter steps that
// follow it.
void write_flat_panel(const CRTC_PARAMETERS& p) { write_fields(MMIO_BUS, p, FLAT_PANEL_WRITES); }

// The TMDS transmitter on CRTC1: the panel enabled with its CRTC bit 13
// clear.
void write_tmds(const CRTC_PARAMETERS& p) {
    // A 16-bit write, so the register's upper half stays as it was. The CRTC bit is cleared
    // whatever the record holds, which ties the panel to CRTC1.
    QRL_regw16(FP_GEN_CNTL, static_cast<u16>(FP_GEN_CNTL_CRTC2.put(p.fp_gen_cntl, 0)));
    write_fields(MMIO_BUS, p, TMDS_WRITES);
}

// The external TMDS transmitter takes the panel's enables, bit 0 moved to 2.
void write_ext_tmds(const CRTC_PARAMETERS& p) {
    // The mask 0x027A passes bits 1, 3 to 6 and 9 in place. It leaves out bit 2, so that bit comes
    // from bit 0 alone: a panel value of 0x000B gives 0x0004 | 0x000A = 0x000E.
    QRL_regw16(FP2_GEN_CNTL, static_cast<u16>(FP2_GEN_CNTL_BIT_2.place(FP_GEN_CNTL_BIT_0.get(p.fp_gen_cntl)) |
                                              (p.fp_gen_cntl & 0x027Au)));
}

// LVDS on CRTC1: the Kessik family keeps the LVDS source selection taken at
// the last CRTC1 mode set; the others clear the CRTC bit 23.
void write_lvds(const CRTC_PARAMETERS& p) {
    // Both branches write the general register before the PLL register; they differ in which of
    // the two gets a changed field.
    if (QRL_cap(is_kessik_lum) && !tv_loopback()) {
        QRL_regw32(LVDS_GEN_CNTL, p.lvds_gen_cntl);
        // get_byte takes the field from the single saved register byte that holds it, not from a
        // 32-bit value. The saved byte must therefore come from an earlier CRTC1 mode set.
        const u32 selection = LVDS_PLL_CNTL_SOURCE.get_byte(dualcrtc_panel_selects[3]);
        QRL_regw32(LVDS_PLL_CNTL, LVDS_PLL_CNTL_SOURCE.put(p.lvds_pll_cntl, selection));
    } else {
        // The CRTC bit is forced to 0 whatever the record says, and the PLL value goes out
        // unchanged.
        QRL_regw32(LVDS_GEN_CNTL, LVDS_GEN_CNTL_CRTC2.put(p.lvds_gen_cntl, 0));
        QRL_regw32(LVDS_PLL_CNTL, p.lvds_pll_cntl);
    }
}

// Runs in a fixed order: output routing on the chip, the encoder put into its programming stage,
// timing, FIFO, clocks, then running. The master register is rewritten between the stages, so a
// step moved across one of those writes would meet the encoder in another stage.
void program_external_encoder(const CRTC_PARAMETERS& p) {
    // The + 2 with a 16-bit write reaches the upper half of DISP_OUTPUT_CNTL and leaves the lower
    // half alone.
    QRL_regw16(DISP_OUTPUT_CNTL + 2, p.disp_output_cntl);
    QRL_regw32(DISP_TV_OUT_CNTL, p.disp_tv_out_cntl);
    QRL_pllw32(qrl_pll::BYTE_CLK_AUX_CNTL, p.byte_clk_aux_cntl);
    VIP_BUS.write(qrl_vip_tv::MASTER_CNTL, p.tv_master_cntl | MASTER_PROGRAMMING);
    // The source field is replaced, not taken from the record, so the encoder takes its picture
    // from the CRTC with every parameter set.
    VIP_BUS.write(qrl_vip_tv::RGB_CNTL, TV_RGB_CNTL_RGB_SOURCE.put(p.tv_rgb_cntl, RGB_SOURCE_CRTC));
    write_fields(VIP_BUS, p, EXTERNAL_TIMING_WRITES);
    VIP_BUS.write(qrl_vip_tv::MASTER_CNTL, p.tv_master_cntl | MASTER_TIMING_SET);
    VIP_BUS.write(qrl_vip_tv::UV_ADR, p.tv_uv_adr);
    // Unlike the other master writes, this one clears bit 4 even if the record has it set, and
    // holds bit 0, for the time the FIFO is loaded.
    VIP_BUS.write(qrl_vip_tv::MASTER_CNTL, TV_MASTER_CNTL_BIT_4.put(p.tv_master_cntl, 0) | TV_MASTER_CNTL_BIT_0.mask());
    // A load that ends early doesn't stop the sequence; the clocks are still set and the encoder
    // still reaches its running stage.
    load_fifo(VIP_FIFO, p, offsetof(CRTC_PARAMETERS, tv_fifo));
    // Set on the chip before the encoder's own clock registers are written. The internal encoder's
    // sequence sets the same bit after its running stage instead.
    set_pll_bit(PIXCLKS_CNTL_TV_CLOCK);
    write_fields(VIP_BUS, p, EXTERNAL_CLOCK_WRITES);
    // The two last writes differ in bit 0, which is held until the clock registers are in and then
    // left to the record's value.
    VIP_BUS.write(qrl_vip_tv::MASTER_CNTL, p.tv_master_cntl | MASTER_CLOCKS_SET);
    VIP_BUS.write(qrl_vip_tv::MASTER_CNTL, p.tv_master_cntl | MASTER_RUNNING);
}

// Ostra isn't in this list: for tv 1 it is served by the external encoder in
// tvout_write_registers. A chip that is neither Ostra nor one of these gets no encoder programmed
// for tv 1 alone.
bool has_internal_encoder() {
    return QRL_cap(is_hesper) || QRL_cap(is_pardo) || QRL_cap(is_ilmar) || QRL_cap(is_kessik_lum);
}

void program_internal_encoder(const CRTC_PARAMETERS& p) {
    constexpr RegField HOST_ACCESS = TV_MASTER_CNTL_TV_ON;  // in the top byte: the host reaches the FIFO
    // The top byte of the record's master value, kept apart so the host-access bit can be switched
    // by byte writes. A master value of 0x12345678 gives 0x12.
    const u8 master_top = static_cast<u8>(p.chip_tv_master_cntl >> 24);
    // The opposite of what tvout_write_registers does for tv 3 and 4, where this bit is set.
    clear_bit8(DAC_CNTL2_TV_DAC_SECOND);
    QRL_regw32(TV_MASTER_CNTL, p.chip_tv_master_cntl | MASTER_PROGRAMMING);
    QRL_regw32(TV_RGB_CNTL, TV_RGB_CNTL_RGB_SOURCE.put(p.chip_tv_rgb_cntl, RGB_SOURCE_CRTC));
    write_fields(MMIO_BUS, p, INTERNAL_WRITES);
    QRL_regw32(TV_MASTER_CNTL, p.chip_tv_master_cntl | MASTER_TIMING_SET);
    QRL_regw32(TV_UV_ADR, p.chip_tv_uv_adr);
    // Writes the top byte alone, so the stage bits set by the MASTER_TIMING_SET write stay in
    // force while the FIFO is loaded.
    QRL_regw8(HOST_ACCESS.byte(), static_cast<u8>(master_top | HOST_ACCESS.byte_mask()));
    load_fifo(CHIP_FIFO, p, offsetof(CRTC_PARAMETERS, chip_tv_fifo));
    // Takes the host access back to the record's setting. load_fifo returns normally after a wait
    // that ran out and came back, so this line runs then too.
    QRL_regw8(HOST_ACCESS.byte(), master_top);
    QRL_regw32(TV_MASTER_CNTL, p.chip_tv_master_cntl | MASTER_CLOCKS_SET);
    QRL_regw32(TV_MASTER_CNTL, p.chip_tv_master_cntl | MASTER_RUNNING);
    // The TV clock bit and the TV PLL registers come last here, after the master register has
    // reached its running stage.
    set_pll_bit(PIXCLKS_CNTL_TV_CLOCK);
    QRL_pllw32(qrl_pll::TV_PLL_FINE_CNTL, p.chip_tv_pll_fine_cntl);
    QRL_pllw32(qrl_pll::TV_PLL_CNTL, p.chip_tv_pll_cntl);
    QRL_pllw32(qrl_pll::TV_PLL_CNTL1, p.chip_tv_pll_cntl1);
    QRL_pllw32(qrl_pll::TV_DTO_INCREMENTS, p.chip_tv_dto_increments);
}

// The same test as in tvout_select_params: 1 is NTSC and any other value counts as PAL. The two
// must agree, or the report would name a standard that wasn't searched.
const char* standard_name() { return QRL_cfgptr->tv_standard == 1 ? "NTSC" : "PAL"; }
// h_disp counts units of 8 pixels, less one: 99 gives (99 + 1) * 8 = 800.
int mode_width(const CRTC_TIMING* t) { return (t->h_disp + 1) * 8; }
// v_disp is the last line's number, so 599 gives 600 lines.
int mode_lines(const CRTC_TIMING* t) { return t->v_disp + 1; }

// A TV mode without a set is not programmed from a stale record.
void report_no_set(const CRTC_TIMING* t) {
    // Without a log hook nothing is reported, but tvout_program still returns false to its caller.
    if (!qrl_hooks.log_print) return;
    char text[120];
    std::snprintf(text, sizeof text, "TV out: no parameter set for a %d x %d %s mode; the mode is not set.\n",
                  mode_width(t), mode_lines(t), standard_name());
    qrl_hooks.log_print(text);
}

// One pixel PLL's reference divider and divider registers, with their
// update bits and post-divider field.
struct PixelPll {
    // PLL register indexes, not MMIO addresses; correct_pixel_pll reads and writes them through
    // the PLL access.
    u32 ref_div_reg, div_reg;
    RegField ref_update, post_divider;
};
// A constant, because CRTC2's PLL is used with one divider register. CRTC1's description is built
// at the call, since its divider register depends on the selection.
constexpr PixelPll CRTC2_PLL = {qrl_pll::P2PLL_REF_DIV, qrl_pll::P2PLL_DIV_0, P2PLL_REF_DIV_UPDATE,
                                P2PLL_DIV_0_POST_DIVIDER};

// The correction of one pixel PLL running with post divider 2 or 3 (codes
// 1 and 4): the reference divider (bits 0-8) doubled into bits 0-15 while
// below 8, else the feedback divider's bits 0-9 halved and the post
// divider cleared.
void correct_pixel_pll(const PixelPll& pll) {
    // Works on what the registers hold now, not on the record. The doubling branch leaves the post
    // divider as it is, so a second call on the same setting would correct it again; it belongs
    // once after a mode set.
    const u32 div = QRL_pllr32(pll.div_reg);
    const u32 post_code = pll.post_divider.get(div);
    if (post_code != 1 && post_code != 4) return;
    const u32 ref = QRL_pllr32(pll.ref_div_reg);
    const u32 r = ref & 0x1FF;
    // With r = 6 the low half becomes 12 and bits 16 to 31 are kept. With r = 12 the reference
    // stays and a feedback divider of 496 becomes 248; an odd one is rounded down. The mask
    // 0xFFF87800 keeps bits 11 to 14 and 19 to 31 of the divider register, which clears the post
    // divider.
    if (r < 8)
        QRL_pllw32(pll.ref_div_reg, ((2 * r) & 0xFFFF) | (ref & 0xFFFF0000u) | pll.ref_update.mask());
    else
        QRL_pllw32(pll.div_reg, ((div & 0x3FF) >> 1) | (div & 0xFFF87800u));
}
}  // namespace

// Looks the mode up by group, standard and visible size. On false the record hasn't been touched,
// so a caller must not take its contents for the new mode.
bool tvout_select_params(CRTC_PARAMETERS* params, const CRTC_TIMING* timing) {
    const TvoutGroup group = QRL_cap(is_ostra) ? TVOUT_GROUP_A : TVOUT_GROUP_B;
    const TvoutStandard standard = QRL_cfgptr->tv_standard == 1 ? TVOUT_NTSC : TVOUT_PAL;
    const TvoutParamSet* set = tvout_params_for_mode(group, standard, mode_width(timing), mode_lines(timing));
    if (!set) return false;
    tvout_params_fill(*set, params);
    // Applied after the fill, which would otherwise overwrite it. The stored gain already sits at
    // its field's position, so it is ORed in once the set's own gain is masked out.
    if (!tv_loopback() && tvout_state.ppll_gain != TVOUT_NO_GAIN_OVERRIDE)
        params->ppll_cntl = (params->ppll_cntl & ~qrl_field::PPLL_CNTL_GAIN.mask()) | tvout_state.ppll_gain;
    return true;
}

// Writes the pixel PLL and CRTC timing first, then the outputs routed to CRTC1 (value 1), and the
// TV encoders last. Both pointers must be valid; nothing is checked.
void tvout_write_registers(const DUALCRTC_ROUTING* r, const CRTC_PARAMETERS* params) {
    const CRTC_PARAMETERS& p = *params;
    write_pixel_pll(p);
    write_crtc(p);
    if (r->crt == 1) clear_bit8(qrl_field::DAC_CNTL2_CRT_CRTC2);
    write_flat_panel(p);
    if (r->tmds == 1) write_tmds(p);
    if (r->ext_tmds == 1) write_ext_tmds(p);
    if (r->lvds == 1) write_lvds(p);
    // Independent of the test below: with tv and ext_tv both 1 on a chip with its own encoder, the
    // external one is programmed first and then the internal one.
    if ((QRL_cap(is_ostra) && r->tv == 1) || r->ext_tv == 1) program_external_encoder(p);
    // For tv 1 without an internal encoder, neither branch does anything, because the second asks
    // for 3 or 4. For tv 0 or 2 the DAC bit also keeps its value.
    if (r->tv == 1 && has_internal_encoder())
        program_internal_encoder(p);
    else if (r->tv == 3 || r->tv == 4)
        tv_set_bit8(qrl_field::DAC_CNTL2_TV_DAC_SECOND);
}

// Chooses the set before touching the hardware, so a mode without a set leaves the registers and
// the previous record as they were.
bool tvout_program(const CRTC_TIMING* timing, i16 pixel_width, const DUALCRTC_ROUTING* routing) {
    if (!tvout_select_params(&tvout_state.params, timing)) {
        report_no_set(timing);
        return false;
    }
    tvout_write_registers(routing, &tvout_state.params);
    dualcrtc_run_prepare(*routing);
    // The pixel width goes in last because write_crtc has just written CRTC_GEN_CNTL from the
    // record, with the set's own width in it.
    constexpr RegField WIDTH = qrl_field::CRTC_GEN_CNTL_PIX_WIDTH;
    const u8 gen = QRL_regr8(WIDTH.byte());
    // The width is ORed in unshifted and unmasked, so pixel_width must already be the field's code
    // as it lies in that byte; extra bits would spill into neighbouring fields.
    QRL_regw8(WIDTH.byte(), static_cast<u8>((gen & ~WIDTH.byte_mask()) | static_cast<u8>(pixel_width)));
    return true;
}

QrlTvClock tvout_pixel_clock(const CRTC_TIMING* timing, i16 pixel_width) {
    DUALCRTC_ROUTING& pending = dualcrtc_pending_routing;
    // Without TV in the pending routing nothing is programmed, and the result tells the caller
    // that this isn't a TV mode.
    if (pending.tv == 0) return QRL_TV_NOT_TV_MODE;
    const i16 tv = pending.tv;
    // tvout_write_registers programs an encoder for tv 1, so the routing says 1 during the call
    // whatever it held. A pending value of 2 is thus handled as 1 and is 2 again afterwards.
    pending.tv = 1;
    const bool programmed = tvout_program(timing, pixel_width, &pending);
    // Restored before the result is looked at, so the pending routing is the same after success
    // and failure.
    pending.tv = tv;
    return programmed ? QRL_TV_PROGRAMMED : QRL_TV_FAILED;
}

// Moves the value to the gain field's position and stores it. No register changes until the next
// tvout_select_params puts it into a record that is then written.
void tvout_set_ppll_gain(u32 v) { tvout_state.ppll_gain = qrl_field::PPLL_CNTL_GAIN.place(v); }

void tvout_adjust_pixel_pll(const DUALCRTC_MODESET* request, int crtc1_outputs, int crtc2_outputs) {
    const i16 tv = request->routing.tv;
    // The PLL corrected is that of the CRTC without the TV: TV on CRTC1 at 1024 pixels corrects
    // CRTC2's PLL, and the branch below does the reverse. If the other CRTC drives no output, its
    // PLL is left alone.
    if (tv == 1 && request->crtc1.xres == 1024 && crtc2_outputs > 0) {
        correct_pixel_pll(CRTC2_PLL);
    } else if (tv == 2 && request->crtc2.xres == 1024 && crtc1_outputs > 0) {
        constexpr RegField SELECT = qrl_field::CLOCK_CNTL_INDEX_PPLL_DIV_SEL;
        // Finds the divider register in use, as write_pixel_pll does, but reads just the byte that
        // holds the selection.
        const u32 divider = SELECT.get_byte(QRL_regr8(SELECT.byte()));
        correct_pixel_pll({qrl_pll::PPLL_REF_DIV, qrl_pll::PPLL_DIV_0 + divider, qrl_field::PPLL_REF_DIV_UPDATE,
                           qrl_field::PPLL_DIV_0_POST_DIVIDER});
    }
}

namespace {
// Ties a write table to its bus and length, so tables of different lengths can stand in one array
// and be read back by one loop.
struct Block {
    const EncoderBus* bus;
    const FieldWrite* rows;
    size_t count;
};
// Takes the length from the table's type. The block keeps pointers to the bus and the rows, so
// both must be static objects.
template <size_t N>
constexpr Block block_of(const EncoderBus& bus, const FieldWrite (&rows)[N]) {
    return Block{&bus, rows, N};
}
// In the order of TvoutBlock.
const Block BLOCKS[] = {
    block_of(MMIO_BUS, CRTC_WRITES),          block_of(MMIO_BUS, FLAT_PANEL_WRITES),
    block_of(MMIO_BUS, TMDS_WRITES),          block_of(VIP_BUS, EXTERNAL_TIMING_WRITES),
    block_of(VIP_BUS, EXTERNAL_CLOCK_WRITES), block_of(MMIO_BUS, INTERNAL_WRITES),
};
// Compares the count alone. Two blocks in the wrong order would still compile, and
// tvout_read_block would then read the wrong registers.
static_assert(std::size(BLOCKS) == TVOUT_BLOCK_INTERNAL + 1, "one block per TvoutBlock");
}  // namespace

// Uses the write tables backwards, register to record, over the same bus. Fields without a row in
// the block keep their values, and the block number isn't checked against the array.
void tvout_read_block(TvoutBlock block, CRTC_PARAMETERS* params) {
    const Block& b = BLOCKS[block];
    for (size_t i = 0; i < b.count; ++i) {
        const u32 v = b.bus->read(b.rows[i].reg);
        std::memcpy(reinterpret_cast<u8*>(params) + b.rows[i].field, &v, sizeof v);
    }
}

// This and the next two functions give other files a way to the encoder steps, which are local to
// this one.
void tvout_program_external_encoder(const CRTC_PARAMETERS* params) { program_external_encoder(*params); }
void tvout_program_internal_encoder(const CRTC_PARAMETERS* params) { program_internal_encoder(*params); }
bool tvout_has_internal_encoder() { return has_internal_encoder(); }

// False means a wait ran out; the record's tv_fifo may then be partly new and partly old.
bool tvout_read_external_fifo(CRTC_PARAMETERS* params) {
    return read_fifo(VIP_FIFO, params, offsetof(CRTC_PARAMETERS, tv_fifo));
}
// The same for the chip's own encoder, through its MMIO port and into chip_tv_fifo.
bool tvout_read_internal_fifo(CRTC_PARAMETERS* params) {
    return read_fifo(CHIP_FIFO, params, offsetof(CRTC_PARAMETERS, chip_tv_fifo));
}
