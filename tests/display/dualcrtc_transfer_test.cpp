// The CRTC2 mode transfer on a simulated board: CRTC1's timing, pixel PLL
// and surface copied into CRTC2's registers, the centring on a panel, the
// control word per chip family, the outputs the routing puts on CRTC2, and
// the capture of the CRTC1 side and both TV encoders with their FIFO
// memory.
#include "display/dualcrtc_transfer.h"
#include "tests/display/tvout_fixture.h"

namespace {

// The two records hold the same FIFO table (tv_fifo or chip_tv_fifo).
bool same_fifo(const CRTC_PARAMETERS& a, const CRTC_PARAMETERS& b, size_t table) {
    // The offset picks the table, so one helper serves both encoders' records. The length is 4
    // bytes per entry, and a difference in any byte of the table makes the result false.
    return std::memcmp(reinterpret_cast<const u8*>(&a) + table, reinterpret_cast<const u8*>(&b) + table,
                       4 * TVO_FIFO_SIZE) == 0;
}

// Adds to the TV-out fixture what the transfer tests need: a board whose family flag is cleared,
// and a lookup in the write log that finds a register's final write even when it was a byte or
// word access.
class Transfer : public TvOut {
  protected:
    // A chip of none of the families.
    void start_plain() {
        start("", is_hesper);
        // The flag has to go after start, which is handed Hesper as the family; cleared earlier,
        // it could be set again.
        qrl_cfg.caps[is_hesper] = 0;
    }
    // The last write to a register (any byte of it), or none.
    const BusWrite* last_to(u32 reg) {
        // The log is kept in the member because the returned pointer points into it. The next call
        // replaces the vector, so a pointer from an earlier call must not be used after that.
        all_ = writes();
        const BusWrite* found = nullptr;
        // Later matches overwrite earlier ones, so the last write wins. The mask folds a byte
        // write at reg + 3 onto reg, which therefore has to be a multiple of 4; the value found is
        // that of the single access, not of the whole register.
        for (const BusWrite& w : all_)
            if (w.bus == BusWrite::Mmio && (w.reg & ~3u) == reg) found = &w;
        return found;
    }

  private:
    std::vector<BusWrite> all_;
};

TEST_F(Transfer, WithoutPanelStretchCrtc2TakesCrtc1sTimingPllAndSurface) {
    start("", is_pardo);
    CRTC_PARAMETERS p{};
    p.ppll_cntl = 0x0000BC01, p.ppll_ref_div = 0x5B, p.ppll_div = 0x40248, p.vclk_cntl = 0x03;
    p.htotal_cntl = 0x3;
    p.crtc_h_total_disp = 0x004F0063, p.crtc_h_sync_strt_wid = 0x008C0291;
    p.crtc_v_total_disp = 0x01DF020C, p.crtc_v_sync_strt_wid = 0x008201EA;
    p.crtc_more_cntl = 0x10;  // bits 0-3 clear
    p.ovr_wid_left_right = 0x00030004, p.ovr_wid_top_bottom = 0x00050006;
    p.ovr_clr = 0x123, p.grph_buffer_cntl = 0x456;
    p.crtc_offset = 0x8000, p.crtc_offset_cntl = 0x20, p.crtc_pitch = 0x1234;
    // The base address has no field in the record: the transfer has to take it from CRTC1's live
    // register, and the table below expects it in CRTC2_DISPLAY_BASE_ADDR.
    set_reg(DISPLAY_BASE_ADDR, 0x00C00000);
    // Both halves are non-zero to show a partial update: 0xABCD00FF must become 0xABCD0003, with
    // the upper half kept and the low byte now equal to vclk_cntl.
    display().pll[qrl_pll::PIXCLKS_CNTL] = 0xABCD00FF;
    // By the cases in this file, the arguments are CRT first, TV second, TMDS fourth, external
    // TMDS fifth and LVDS sixth. 0 leaves an output off, 1 puts it on CRTC1 and 2 on CRTC2.
    const DUALCRTC_ROUTING r = routing(2, 0);
    dualcrtc_transfer_to_crtc2(&r, &p);

    struct Reg {
        u32 reg;
        u32 value;
    } regs[] = {
        {CRTC2_H_TOTAL_DISP, 0x004F0063},   {CRTC2_H_SYNC_STRT_WID, 0x008C0291}, {CRTC2_V_TOTAL_DISP, 0x01DF020C},
        {CRTC2_V_SYNC_STRT_WID, 0x008201EA}, {OVR2_WID_LEFT_RIGHT, 0x00030004},  {OVR2_WID_TOP_BOTTOM, 0x00050006},
        {OVR2_CLR, 0x123},                  {GRPH2_BUFFER_CNTL, 0x456},          {CRTC2_OFFSET, 0x8000},
        {CRTC2_OFFSET_CNTL, 0x20},          {CRTC2_PITCH, 0x234},                {CRTC2_DISPLAY_BASE_ADDR, 0x00C00000},
    };
    // Most values pass through unchanged. The pitch does not: 0x1234 arrives as 0x234, so bit 12
    // is dropped.
    for (const Reg& g : regs) EXPECT_EQ(reg(g.reg), g.value) << std::hex << g.reg;
    EXPECT_EQ(display().pll[qrl_pll::P2PLL_CNTL], 0xBC01u);
    EXPECT_EQ(display().pll[qrl_pll::P2PLL_REF_DIV], 0x5Bu);
    // Bit 15 is added to the captured divider, giving 0x48248, just as bit 28 is added to the
    // HTOTAL2_CNTL value below.
    EXPECT_EQ(display().pll[qrl_pll::P2PLL_DIV_0], 0x40248u | 0x8000);
    EXPECT_EQ(display().pll[qrl_pll::PIXCLKS_CNTL], 0xABCD0003u);
    EXPECT_EQ(display().pll[qrl_pll::HTOTAL2_CNTL], 0x10000003u);
    EXPECT_TRUE(display().pll_strays.empty()) << "the second PLL's registers are the board's";
}

// The same pair of CRTC1 words gives different CRTC2 words by family. For 0x8400 and 0x03000500,
// both chips set bit 23 and lose bit 24, but only Hesper gains bit 7. For 0x3B00 and 0x10, Pardo
// ends with bits 4 to 6 and 27 to 29 set, while Ostra ends with 0.
TEST_F(Transfer, Crtc2ControlFromCrtc1sByChipFamily) {
    struct Case {
        const char* what;
        int family;  // -1: none of the families
        u32 ext, gen, want;
    } cases[] = {
        {"Hesper", is_hesper, 0x8400, 0x03000500, 0x02800580},
        {"outside the four families", -1, 0x8400, 0x03000500, 0x02800500},
        {"Pardo: polarities and the DAC source move", is_pardo, 0x3B00, 0x10, 0x38000070},
        {"Ostra: they do not", is_ostra, 0x3B00, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 is a marker of this table and not a family, so it must not reach start.
        if (c.family < 0)
            start_plain();
        else
            start("", c.family);
        CRTC_PARAMETERS p{};
        p.crtc_ext_cntl = c.ext, p.crtc_gen_cntl = c.gen;
        const DUALCRTC_ROUTING r = routing(2, 0);
        dualcrtc_transfer_to_crtc2(&r, &p);
        EXPECT_EQ(reg(CRTC2_GEN_CNTL), c.want);
    }
}

// 800 x 600 on a 1024 x 768 panel with the panel stretch on: CRTC2 runs the
// panel's timing with the picture in the middle.
TEST_F(Transfer, PanelStretchCentresThePictureOnThePanel) {
    CRTC_PARAMETERS p{};
    p.crtc_more_cntl = 0x1;
    p.fp_horz_vert_active = 0x007F02FF;  // 127 characters, 767 lines
    // Horizontal sums: the margin is (127 - 99) / 2 = 14 characters and the total 127 + 0x2F =
    // 0xAE. The sync starts at (127 - 14) * 8 + 0x428 + 2 = 0x7B2, the 2 being the low three bits
    // of 0x352. The width 0x8C stays CRTC1's.
    p.crtc_h_sync_strt_wid = 0x008C0352, p.fp_h_sync_strt_wid = 0x00100428, p.fp_crtc_h_total_disp = 0x2F;
    // Vertical sums: the margin is (767 - 599) / 2 = 84 = 0x54 lines, the total 767 + 0x26 =
    // 0x325, and the sync starts at 767 - 84 + 3 = 0x2AE. Both cases share them, since just the
    // width changes.
    p.crtc_v_total_disp = 0x02570273, p.fp_crtc_v_total_disp = 0x26;
    p.crtc_v_sync_strt_wid = 0x00040258, p.fp_v_sync_strt_wid = 0x3;
    struct Case {
        const char* what;
        u32 crtc_h_total_disp;
        u32 h_total, h_sync, left_right;
    } cases[] = {
        {"800 wide: 14 characters each side", 0x00630083, 0x006300AE, 0x008C07B2, 0x000E000E},
        {"1280 wide, wider than the panel: no margin", 0x009F00C7, 0x009F00AE, 0x008C0822, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh board for each case keeps the first case's registers from satisfying the second.
        start("", is_pardo);
        p.crtc_h_total_disp = c.crtc_h_total_disp;
        const DUALCRTC_ROUTING r = routing(0, 0, 0, 2);  // TMDS on CRTC2
        dualcrtc_transfer_to_crtc2(&r, &p);
        EXPECT_EQ(reg(CRTC2_H_TOTAL_DISP), c.h_total);
        EXPECT_EQ(reg(CRTC2_H_SYNC_STRT_WID), c.h_sync);
        EXPECT_EQ(reg(CRTC2_V_TOTAL_DISP), 0x02570325u);
        EXPECT_EQ(reg(CRTC2_V_SYNC_STRT_WID), 0x000402AEu);
        EXPECT_EQ(reg(OVR2_WID_LEFT_RIGHT), c.left_right);
        EXPECT_EQ(reg(OVR2_WID_TOP_BOTTOM), 0x00540054u);
        // The panel's horizontal sync register gets CRTC2's value with bit 0 set, 0x7B2 becoming
        // 0x7B3; the vertical one gets CRTC2's value as it is.
        EXPECT_EQ(reg(FP_H2_SYNC_STRT_WID), c.h_sync | 1);
        EXPECT_EQ(reg(FP_V2_SYNC_STRT_WID), 0x000402AEu);
    }
}

TEST_F(Transfer, OutputsOnCrtc2) {
    CRTC_PARAMETERS p{};
    // Bits 0-3 are clear, so the centring stays out of these cases and a written value can be
    // compared whole.
    p.crtc_more_cntl = 0x12345670;
    p.fp_gen_cntl = 0x0C81;
    // All ones in the PLL word make a cleared bit visible: on Kessik bit 19 must go, which leaves
    // 0xFFF7FFFF.
    p.lvds_gen_cntl = 0x11, p.lvds_pll_cntl = 0xFFFFFFFF;
    p.tmds_pll_cntl = 0x55;
    struct Case {
        const char* what;
        int family;
        DualcrtcVariant variant;
        DUALCRTC_ROUTING r;
        u32 reg;
        // When false, the register must not be written at all, and value and width are not looked
        // at.
        bool written;
        u32 value;
        // Bytes in the access. The value is compared at this width, so 0x2C81 with width 2 says
        // nothing about the register's upper half.
        int width;
    } cases[] = {
        {"TMDS: no panel stretch from CRTC1", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 2),
         CRTC_MORE_CNTL, true, 0x12345670, 4},
        {"TMDS on Hesper: the panel's CRTC2 bit", is_hesper, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 2),
         FP_GEN_CNTL, true, 0x2C81, 2},
        {"TMDS on Ilmar: the same", is_ilmar, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 2), FP_GEN_CNTL, true,
         0x2C81, 2},
        {"TMDS elsewhere: the source field", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 2), FP_GEN_CNTL,
         true, 0x0481, 2},
        {"TMDS: then its registers", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 2), TMDS_PLL_CNTL, true,
         0x55, 4},
        {"CRT alone: the panel stretch left", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(2, 0), CRTC_MORE_CNTL,
         false, 0, 0},
        {"CRT on Hesper: DAC_CNTL2 bit 0", is_hesper, DUALCRTC_VARIANT_STANDARD, routing(2, 0), DAC_CNTL2, true,
         0x01, 1},
        {"CRT elsewhere: the second DAC's source", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(2, 0),
         DISP_OUTPUT_CNTL, true, 0xFD, 1},
        {"external TMDS on CRTC2", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 2), FP2_GEN_CNTL, true,
         0x2C04, 2},
        {"external TMDS on CRTC1", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(2, 0, 0, 0, 1), FP2_GEN_CNTL, true,
         0x0C04, 2},
        {"LVDS on Kessik: the PLL's source field", is_kessik_lum, DUALCRTC_VARIANT_STANDARD,
         routing(0, 0, 0, 0, 0, 2), LVDS_PLL_CNTL, true, 0xFFF7FFFF, 4},
        {"LVDS on Kessik: its control as captured", is_kessik_lum, DUALCRTC_VARIANT_STANDARD,
         routing(0, 0, 0, 0, 0, 2), LVDS_GEN_CNTL, true, 0x11, 4},
        {"LVDS elsewhere: bit 23", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 0, 2), LVDS_GEN_CNTL,
         true, 0x00800011, 4},
        {"LVDS on Kessik in zellb: bit 23", is_kessik_lum, DUALCRTC_VARIANT_LOOPBACK, routing(0, 0, 0, 0, 0, 2),
         LVDS_GEN_CNTL, true, 0x00800011, 4},
        {"TV through the second DAC on Pardo", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 3), DAC_CNTL2, true,
         0x02, 1},
        {"TV through the second DAC on Ostra: no DAC bit", is_ostra, DUALCRTC_VARIANT_STANDARD, routing(0, 3),
         DAC_CNTL2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("", c.family);
        // The variant is a global that outlives a case, so every case sets it; otherwise the
        // loopback case would carry over into the TV cases.
        dualcrtc_variant = c.variant;
        set_reg(DAC_CNTL2, 0);
        // The preset 0xFE shows that just the low two bits change, from 2 to 1, giving 0xFD.
        set_reg(DISP_OUTPUT_CNTL, 0xFE);
        // Logging starts after the presets, so that the write to DAC_CNTL2 above is not taken for
        // one by the transfer in the case that expects none.
        log();
        dualcrtc_transfer_to_crtc2(&c.r, &p);
        const BusWrite* w = last_to(c.reg);
        ASSERT_EQ(w != nullptr, c.written);
        if (!w) continue;
        EXPECT_EQ(w->value, c.value);
        EXPECT_EQ(w->width, c.width);
    }
}

// The external encoder's state read back after the TV-out programming put a
// set there: its FIFO by the reading protocol, VIP 40h with its control
// bits masked; the blocks of outputs not on CRTC2 keep the record's values.
TEST_F(Transfer, CaptureReadsTheExternalEncoderAndItsFifo) {
    start(VIP_ENCODER, is_ostra);
    const CRTC_PARAMETERS set = set_record(TVOUT_GROUP_A, TVOUT_NTSC, 640, 480);
    const DUALCRTC_ROUTING on_crtc1 = routing(0, 1);
    tvout_write_registers(&on_crtc1, &set);
    display().pll[qrl_pll::PPLL_CNTL] = 0x0002BC00;  // bit 17 set
    CRTC_PARAMETERS p;
    // The fill marks fields the capture leaves alone: a block that is skipped still reads
    // 0xA5A5A5A5 afterwards.
    std::memset(&p, 0xA5, sizeof p);
    log();
    const DUALCRTC_ROUTING r = routing(0, 2);
    dualcrtc_capture_crtc_state(&r, &p);

    EXPECT_TRUE(same_fifo(p, set, offsetof(CRTC_PARAMETERS, tv_fifo)));
    // Of the low byte only bit 2 survives the mask, so bit 3 drops out again whether or not it was
    // set in the encoder.
    EXPECT_EQ(+p.tv_master_cntl, (set.tv_master_cntl | 0x08) & 0xFFFFFF04);
    EXPECT_EQ(+p.tv_htotal, +set.tv_htotal);
    EXPECT_EQ(+p.l54_dto_increments, +set.l54_dto_increments);
    EXPECT_EQ(+p.ppll_cntl, 0xBC00u);
    EXPECT_EQ(+p.crtc_h_total_disp, +set.crtc_h_total_disp);
    EXPECT_EQ(+p.tmds_cntl, 0xA5A5A5A5u) << "TMDS is not on CRTC2";
    EXPECT_EQ(+p.lvds_gen_cntl, 0xA5A5A5A5u) << "LVDS is not on CRTC2";
    EXPECT_EQ(+p.chip_tv_htotal, 0xA5A5A5A5u) << "the chip's encoder is not read on Ostra";
    // Per entry: the index, the index with the load bit.
    std::vector<u32> index;
    for (const BusWrite& w : writes_on(BusWrite::Vip))
        if (w.reg == qrl_vip_tv::HOST_RD_WT_CNTL) index.push_back(w.value);
    // The size is asserted first because the loop indexes two elements per entry. Entry 5, for
    // example, must appear as 5 and then 0x1005.
    ASSERT_EQ(index.size(), 2u * TVO_FIFO_SIZE);
    for (u32 i = 0; i < TVO_FIFO_SIZE; ++i) {
        ASSERT_EQ(index[2 * i], i);
        ASSERT_EQ(index[2 * i + 1], i | 0x1000);
    }
    EXPECT_EQ(vip_reads_of(qrl_vip_tv::HOST_READ_DATA), TVO_FIFO_SIZE);
}

TEST_F(Transfer, CaptureReadsTheChipsEncoderWithTheHostOwningItsFifo) {
    start("", is_pardo);
    const CRTC_PARAMETERS set = set_record(TVOUT_GROUP_B, TVOUT_PAL, 720, 576);
    const DUALCRTC_ROUTING on_crtc1 = routing(0, 1);
    tvout_write_registers(&on_crtc1, &set);
    // Set after the TV-out programming, which would otherwise decide the value. The low byte 0xFF
    // shows the mask: 0xE4 remains, so bits 0, 1, 3 and 4 are dropped.
    set_reg(TV_MASTER_CNTL, 0x050000FF);
    CRTC_PARAMETERS p;
    std::memset(&p, 0xA5, sizeof p);
    log();
    const DUALCRTC_ROUTING r = routing(0, 2);
    dualcrtc_capture_crtc_state(&r, &p);

    EXPECT_TRUE(same_fifo(p, set, offsetof(CRTC_PARAMETERS, chip_tv_fifo)));
    EXPECT_EQ(+p.chip_tv_master_cntl, 0x050000E4u);
    EXPECT_EQ(+p.chip_tv_vbi_level_cntl, +set.chip_tv_vbi_level_cntl);
    EXPECT_EQ(+p.chip_tv_pll_cntl, +set.chip_tv_pll_cntl);
    EXPECT_EQ(+p.tv_htotal, 0xA5A5A5A5u) << "no external encoder on CRTC2";
    std::vector<u32> top;
    for (const BusWrite& w : writes_on(BusWrite::Mmio))
        if (w.reg == TV_MASTER_CNTL + 3) top.push_back(w.value);
    // The byte goes from 0x05 to 0x85 and back. The record holds 0x05 in its top byte, so the
    // temporary bit does not leak into the captured value.
    EXPECT_EQ(top, (std::vector<u32>{0x85, 0x05})) << "bit 7 around the FIFO read";
}

// A FIFO that never loads an entry: the counted poll runs out through the
// time-out in the role of the idle wait, the read stops at that entry and
// the capture goes on.
TEST_F(Transfer, AStuckFifoEndsTheCapturesReadThroughTheTimeOut) {
    // Static because the handler is a lambda without captures and cannot reach a local. It keeps
    // its contents between runs of the test, hence the clear below.
    static std::vector<i16> waits;
    start(std::string(VIP_ENCODER).append("fault = tv_fifo_stuck board1 vip\n"), is_ostra);
    waits.clear();
    FIFO_cfg.timeout_on = 1;
    FIFO_cfg.timeout_count = 20;
    FIFO_cfg.call_handler = 1;
    FIFO_cfg.timeout_handler = [](i16 wait, u32, u32) { waits.push_back(wait); };
    // A value unlike the 0xA5 fill, so that finding it in the record proves the capture went on
    // past the failed FIFO read.
    encoder().write(qrl_vip_tv::L54_DTO_INCREMENTS, 4, 0x77);
    CRTC_PARAMETERS p;
    std::memset(&p, 0xA5, sizeof p);
    log();
    const DUALCRTC_ROUTING r = routing(0, 2);
    dualcrtc_capture_crtc_state(&r, &p);
    EXPECT_EQ(waits, std::vector<i16>{FIFO_WAIT_IDLE});
    int index_writes = 0;
    for (const BusWrite& w : writes_on(BusWrite::Vip)) index_writes += w.reg == qrl_vip_tv::HOST_RD_WT_CNTL;
    // The two writes are entry 0's index and the same index with the load bit. A read that carried
    // on after the time-out would add two for each further entry.
    EXPECT_EQ(index_writes, 2) << "one entry tried";
    const u32 first_entry = p.tv_fifo[0];
    EXPECT_EQ(first_entry, 0xA5A5A5A5u);
    EXPECT_EQ(+p.l54_dto_increments, 0x77u) << "the clocks are read after the FIFO";
}

}  // namespace
