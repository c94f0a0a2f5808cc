// The CRTC2 mode transfer: the capture of the CRTC1 side and the TV
// encoders into a parameter record, and the record written into CRTC2, its
// pixel PLL, the panel outputs and the encoders the routing puts on CRTC2.
// When the CRTC1 mode was stretched onto a panel (CRTC_MORE_CNTL bits 0-3),
// CRTC2's timing is rebuilt around the panel's native size with the picture
// centred.
#include "display/dualcrtc_transfer.h"

#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "qrl/cfg.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

CRTC_PARAMETERS dualcrtc_crtc_state{};

void dualcrtc_transfer_reset_state() { dualcrtc_crtc_state = CRTC_PARAMETERS{}; }

namespace {
using namespace qrl_reg;
using namespace qrl_field;

constexpr i16 ON_CRTC2 = 2;
// The TV master control's bits that the capture clears: bits 0, 1, 3 and 4
// of the chip's encoder, and also 5-7 of the external one (VIP 40h).
constexpr u32 INTERNAL_MASTER_CLEARED = TV_MASTER_CNTL_BIT_0.mask() | TV_MASTER_CNTL_BIT_1.mask() |
                                        TV_MASTER_CNTL_BIT_3.mask() | TV_MASTER_CNTL_BIT_4.mask();
constexpr u32 EXTERNAL_MASTER_CLEARED = INTERNAL_MASTER_CLEARED | TV_MASTER_CNTL_BITS_5_7.mask();
// PIXCLKS_CNTL's low byte, CRTC2's pixel clock: the record's vclk_cntl.
constexpr u32 PIXCLKS_LOW_BYTE = PIXCLKS_CNTL_CLOCK_SOURCE.mask() | PIXCLKS_CNTL_BITS_2_5.mask() |
                                 PIXCLKS_CNTL_BIT_6.mask() | PIXCLKS_CNTL_BIT_7.mask();

bool transfer_loopback() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK; }
bool hesper_or_ilmar() { return QRL_cap(is_hesper) || QRL_cap(is_ilmar); }

bool panel_on_crtc2(const DUALCRTC_ROUTING& r) {
    return r.tmds == ON_CRTC2 || r.ext_tmds == ON_CRTC2 || r.lvds == ON_CRTC2;
}
bool external_tv_on_crtc2(const DUALCRTC_ROUTING& r) {
    return (QRL_cap(is_ostra) && r.tv == ON_CRTC2) || r.ext_tv == ON_CRTC2;
}
bool internal_tv_on_crtc2(const DUALCRTC_ROUTING& r) { return r.tv == ON_CRTC2 && tvout_has_internal_encoder(); }

// A one-bit field of a register byte.
void set_bit8(RegField f) { QRL_regw8(f.byte(), static_cast<u8>(QRL_regr8(f.byte()) | f.byte_mask())); }

// The capture's steps.
void capture_pixel_pll(CRTC_PARAMETERS& p) {
    p.ppll_cntl = PPLL_CNTL_RESET.put(QRL_pllr32(qrl_pll::PPLL_CNTL), 0);
    p.ppll_ref_div = QRL_pllr32(qrl_pll::PPLL_REF_DIV);
    const u32 divider = CLOCK_CNTL_INDEX_PPLL_DIV_SEL.get(QRL_regr32(CLOCK_CNTL_INDEX));
    p.ppll_div = QRL_pllr32(qrl_pll::PPLL_DIV_0 + divider);
    p.vclk_cntl = static_cast<u8>(QRL_pllr32(qrl_pll::VCLK_ECP_CNTL));
    p.htotal_cntl = QRL_pllr32(qrl_pll::HTOTAL_CNTL);
}

void capture_crtc(CRTC_PARAMETERS& p) {
    tvout_read_block(TVOUT_BLOCK_CRTC, &p);
    p.crtc_offset = QRL_regr32(CRTC_OFFSET);
    tvout_read_block(TVOUT_BLOCK_FLAT_PANEL, &p);
}

void capture_tmds(CRTC_PARAMETERS& p) {
    p.fp_gen_cntl = QRL_regr16(FP_GEN_CNTL);
    tvout_read_block(TVOUT_BLOCK_TMDS, &p);
}

void capture_lvds(CRTC_PARAMETERS& p) {
    p.lvds_gen_cntl = QRL_regr32(LVDS_GEN_CNTL);
    p.lvds_pll_cntl = QRL_regr32(LVDS_PLL_CNTL);
}

void capture_external_encoder(CRTC_PARAMETERS& p) {
    p.disp_output_cntl = QRL_regr16(DISP_OUTPUT_CNTL + 2);
    p.disp_tv_out_cntl = QRL_regr32(DISP_TV_OUT_CNTL);
    p.byte_clk_aux_cntl = QRL_pllr32(qrl_pll::BYTE_CLK_AUX_CNTL);
    p.tv_master_cntl = qrl_vip_access.read32(qrl_vip_tv::MASTER_CNTL) & ~EXTERNAL_MASTER_CLEARED;
    p.tv_rgb_cntl = qrl_vip_access.read32(qrl_vip_tv::RGB_CNTL);
    tvout_read_block(TVOUT_BLOCK_EXTERNAL_TIMING, &p);
    p.tv_uv_adr = qrl_vip_access.read32(qrl_vip_tv::UV_ADR);
    tvout_read_external_fifo(&p);
    tvout_read_block(TVOUT_BLOCK_EXTERNAL_CLOCKS, &p);
}

// The chip's encoder gives the host its FIFO while bit 31 of the master
// control is set, written through its top byte.
void capture_internal_encoder(CRTC_PARAMETERS& p) {
    constexpr RegField HOST_ACCESS = TV_MASTER_CNTL_TV_ON;
    p.chip_tv_master_cntl = QRL_regr32(TV_MASTER_CNTL) & ~INTERNAL_MASTER_CLEARED;
    p.chip_tv_rgb_cntl = QRL_regr32(TV_RGB_CNTL);
    tvout_read_block(TVOUT_BLOCK_INTERNAL, &p);
    p.chip_tv_uv_adr = QRL_regr32(TV_UV_ADR);
    const u8 master_top = static_cast<u8>(p.chip_tv_master_cntl >> 24);
    QRL_regw8(HOST_ACCESS.byte(), static_cast<u8>(master_top | HOST_ACCESS.byte_mask()));
    tvout_read_internal_fifo(&p);
    QRL_regw8(HOST_ACCESS.byte(), master_top);
    p.chip_tv_pll_fine_cntl = QRL_pllr32(qrl_pll::TV_PLL_FINE_CNTL);
    p.chip_tv_pll_cntl = QRL_pllr32(qrl_pll::TV_PLL_CNTL);
    p.chip_tv_pll_cntl1 = QRL_pllr32(qrl_pll::TV_PLL_CNTL1);
    p.chip_tv_dto_increments = QRL_pllr32(qrl_pll::TV_DTO_INCREMENTS);
}

// CRTC2's timing and overscan: CRTC1's, or rebuilt around the panel.
struct Crtc2Timing {
    bool centred;
    u32 h_total, h_sync, v_total, v_sync;
    u32 overscan_left_right, overscan_top_bottom;
};

// Half the panel's margin on one axis; none when the mode is larger than
// the panel (the panel-size test can be lifted).
u32 margin(u32 panel, u32 mode) { return mode <= panel ? (panel - mode) >> 1 : 0; }

Crtc2Timing crtc2_timing(const CRTC_PARAMETERS& p) {
    if (CRTC_MORE_CNTL_PANEL_STRETCH.get(p.crtc_more_cntl) == 0)
        return {false,         p.crtc_h_total_disp,  p.crtc_h_sync_strt_wid, p.crtc_v_total_disp,
                p.crtc_v_sync_strt_wid, p.ovr_wid_left_right, p.ovr_wid_top_bottom};
    const u32 panel_h = (p.fp_horz_vert_active >> 16) & 0x1FF, panel_v = p.fp_horz_vert_active & 0xFFF;
    const u32 mode_h = (p.crtc_h_total_disp >> 16) & 0x1FF, mode_v = (p.crtc_v_total_disp >> 16) & 0xFFF;
    const u32 dh = margin(panel_h, mode_h), dv = margin(panel_v, mode_v);
    Crtc2Timing t{};
    t.centred = true;
    t.h_total = (panel_h + (p.fp_crtc_h_total_disp & 0x3FF)) | (p.crtc_h_total_disp & 0xFFFF0000u);
    t.h_sync = ((panel_h + ((p.fp_h_sync_strt_wid & 0xFFF) >> 3) - dh) << 3) | (p.crtc_h_sync_strt_wid & 0xFFFFE007u);
    t.v_total = (panel_v + (p.fp_crtc_v_total_disp & 0xFFF)) | (p.crtc_v_total_disp & 0xFFFF0000u);
    t.v_sync = (((panel_v + p.fp_v_sync_strt_wid) & 0xFFF) - dv) | (p.crtc_v_sync_strt_wid & 0xFFFFF000u);
    t.overscan_left_right = dh | dh << 16;
    t.overscan_top_bottom = dv | dv << 16;
    return t;
}

// CRTC2's control from CRTC1's: the display and sync enables, the pixel
// width, and on the four families the sync polarities and the CRTC2 DAC
// source.
u32 crtc2_gen_cntl(const CRTC_PARAMETERS& p) {
    const u32 ext = p.crtc_ext_cntl, gen = p.crtc_gen_cntl;
    u32 v = (ext & 0x400u) << 13;
    if (tvout_has_internal_encoder())
        v |= ((ext & 0x3800u) >> 7) | ((ext & 0x8000u) >> 8) | (gen & 0x06719F03u) | ((gen & 0x10u) << 23) |
             ((ext & 0x300u) << 20);
    else
        v |= gen & 0x06710F03u;
    return v;
}

// The transfer's steps.
void write_second_pixel_pll(const CRTC_PARAMETERS& p) {
    QRL_pllw32(qrl_pll::P2PLL_CNTL, p.ppll_cntl);
    QRL_pllw32(qrl_pll::P2PLL_REF_DIV, p.ppll_ref_div);
    QRL_pllw32(qrl_pll::P2PLL_DIV_0, p.ppll_div | P2PLL_DIV_0_UPDATE.mask());
    QRL_pllw32(qrl_pll::PIXCLKS_CNTL, (QRL_pllr32(qrl_pll::PIXCLKS_CNTL) & ~PIXCLKS_LOW_BYTE) | p.vclk_cntl);
    QRL_pllw32(qrl_pll::HTOTAL2_CNTL, p.htotal_cntl | HTOTAL2_CNTL_UPDATE.mask());
}

void write_crtc2_timing(const Crtc2Timing& t) {
    QRL_regw32(CRTC2_H_TOTAL_DISP, t.h_total);
    QRL_regw32(CRTC2_H_SYNC_STRT_WID, t.h_sync);
    QRL_regw32(CRTC2_V_TOTAL_DISP, t.v_total);
    QRL_regw32(CRTC2_V_SYNC_STRT_WID, t.v_sync);
    QRL_regw32(FP_H2_SYNC_STRT_WID, t.h_sync);
    QRL_regw32(FP_V2_SYNC_STRT_WID, t.v_sync);
}

void write_crtc2_surface(const CRTC_PARAMETERS& p) {
    QRL_regw32(CRTC2_DISPLAY_BASE_ADDR, QRL_regr32(DISPLAY_BASE_ADDR));
    QRL_regw32(CRTC2_GEN_CNTL, crtc2_gen_cntl(p));
    QRL_regw32(CRTC2_OFFSET, p.crtc_offset);
    QRL_regw32(CRTC2_OFFSET_CNTL, p.crtc_offset_cntl);
    QRL_regw32(CRTC2_PITCH, CRTC2_PITCH_PITCH.put(0, p.crtc_pitch));
}

// A panel on CRTC2 is not stretched from CRTC1.
void stop_panel_stretch(const CRTC_PARAMETERS& p) {
    QRL_regw32(CRTC_MORE_CNTL, CRTC_MORE_CNTL_PANEL_STRETCH.put(p.crtc_more_cntl, 0));
}

void write_crtc2_overscan(const CRTC_PARAMETERS& p, const Crtc2Timing& t) {
    QRL_regw32(GRPH2_BUFFER_CNTL, p.grph_buffer_cntl);
    QRL_regw32(OVR2_CLR, p.ovr_clr);
    QRL_regw32(OVR2_WID_LEFT_RIGHT, t.overscan_left_right);
    QRL_regw32(OVR2_WID_TOP_BOTTOM, t.overscan_top_bottom);
}

// The CRT's source selection 1: CRTC2.
void crt_to_crtc2() {
    constexpr RegField SOURCE = DISP_OUTPUT_CNTL_CRT_SOURCE;
    if (hesper_or_ilmar())
        set_bit8(DAC_CNTL2_CRT_CRTC2);
    else
        QRL_regw8(SOURCE.byte(), SOURCE.put_byte(QRL_regr8(SOURCE.byte()), 1));
}

void panel_syncs_to_crtc2(const CRTC_PARAMETERS& p, const Crtc2Timing& t) {
    QRL_regw32(FP_H2_SYNC_STRT_WID, (t.centred ? t.h_sync : p.fp_h_sync_strt_wid) | 1u);
    QRL_regw32(FP_V2_SYNC_STRT_WID, t.centred ? t.v_sync : p.fp_v_sync_strt_wid);
}

void tmds_to_crtc2(const CRTC_PARAMETERS& p) {
    const u32 fp = p.fp_gen_cntl;
    QRL_regw16(FP_GEN_CNTL,
               static_cast<u16>(hesper_or_ilmar() ? fp | FP_GEN_CNTL_CRTC2.mask() : FP_GEN_CNTL_SOURCE.put(fp, 1)));
    QRL_regw32(TMDS_CNTL, p.tmds_cntl);
    QRL_regw32(TMDS_SYNC_CHAR_SETA, p.tmds_sync_char_seta);
    QRL_regw32(TMDS_SYNC_CHAR_SETB, p.tmds_sync_char_setb);
    QRL_regw32(TMDS_TRANSMITTER_CNTL, p.tmds_transmitter_cntl);
    QRL_regw32(TMDS_PLL_CNTL, p.tmds_pll_cntl);
}

// The external transmitter takes the panel's enables (bit 0 moved to 2),
// and bit 13 when it is on CRTC2.  Built from whatever fp_gen_cntl holds:
// the capture reads FP_GEN_CNTL only with TMDS on CRTC2.
void ext_tmds_enables(const CRTC_PARAMETERS& p, bool crtc2) {
    const u32 fp = p.fp_gen_cntl;
    QRL_regw16(FP2_GEN_CNTL, static_cast<u16>(FP2_GEN_CNTL_BIT_2.place(FP_GEN_CNTL_BIT_0.get(fp)) | (fp & 0x0F7Au) |
                                              FP2_GEN_CNTL_CRTC2.place(crtc2 ? 1 : 0)));
}

void lvds_to_crtc2(const CRTC_PARAMETERS& p) {
    if (QRL_cap(is_kessik_lum) && !transfer_loopback()) {
        QRL_regw32(LVDS_GEN_CNTL, p.lvds_gen_cntl);
        QRL_regw32(LVDS_PLL_CNTL, LVDS_PLL_CNTL_SOURCE.put(p.lvds_pll_cntl, 1));
    } else {
        QRL_regw32(LVDS_GEN_CNTL, p.lvds_gen_cntl | LVDS_GEN_CNTL_CRTC2.mask());
        QRL_regw32(LVDS_PLL_CNTL, p.lvds_pll_cntl);
    }
}
}  // namespace

void dualcrtc_capture_crtc_state(const DUALCRTC_ROUTING* routing, CRTC_PARAMETERS* params) {
    const DUALCRTC_ROUTING& r = *routing;
    CRTC_PARAMETERS& p = *params;
    capture_pixel_pll(p);
    capture_crtc(p);
    if (r.tmds == ON_CRTC2) capture_tmds(p);
    if (r.lvds == ON_CRTC2) capture_lvds(p);
    if (external_tv_on_crtc2(r)) capture_external_encoder(p);
    if (internal_tv_on_crtc2(r)) capture_internal_encoder(p);
}

void dualcrtc_transfer_to_crtc2(const DUALCRTC_ROUTING* routing, const CRTC_PARAMETERS* params) {
    const DUALCRTC_ROUTING& r = *routing;
    const CRTC_PARAMETERS& p = *params;
    const Crtc2Timing t = crtc2_timing(p);
    write_second_pixel_pll(p);
    write_crtc2_timing(t);
    write_crtc2_surface(p);
    if (panel_on_crtc2(r)) stop_panel_stretch(p);
    write_crtc2_overscan(p, t);
    if (r.crt == ON_CRTC2) crt_to_crtc2();
    if (panel_on_crtc2(r)) panel_syncs_to_crtc2(p, t);
    if (r.tmds == ON_CRTC2) tmds_to_crtc2(p);
    if (r.ext_tmds == 2 || r.ext_tmds == 1) ext_tmds_enables(p, r.ext_tmds == 2);
    if (r.lvds == ON_CRTC2) lvds_to_crtc2(p);
    if (external_tv_on_crtc2(r)) tvout_program_external_encoder(&p);
    if (internal_tv_on_crtc2(r)) tvout_program_internal_encoder(&p);
    if ((r.tv == 3 || r.tv == 4) && tvout_has_internal_encoder()) set_bit8(DAC_CNTL2_TV_DAC_SECOND);
}
