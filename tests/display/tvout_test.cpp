// TV-out programming on a simulated board: the choice of the parameter set,
// the gain override, the register programming of both TV encoders with
// their FIFO loads, the TV mode set through the library's pixel clock, and
// the pixel-PLL correction after dual-CRTC mode sets.
#include "tests/display/tvout_fixture.h"

namespace {

TEST_F(TvOut, SelectionByModeStandardAndChipGroup) {
    // h_disp counts characters of eight pixels less one, and v_disp lines less one. 79 and 479 are
    // 640x480; 39 and 399 are 320 x 400, which selects the double-scanned 320x200 set. 39 and 299
    // make 320 x 300, and 159 and 1023 make 1280 x 1024, and neither has a set. Ostra takes group
    // a, the other two families here group b.
    struct Case {
        const char* what;
        int family;
        i16 standard;
        u8 h_disp;
        u16 v_disp;
        const TvoutParamSet* set;  // null: no set
        const char* field;
        u32 value;
    } cases[] = {
        {"Ostra, NTSC, 640x480", is_ostra, 1, 79, 479, set_of(TVOUT_GROUP_A, TVOUT_NTSC, 640, 480),
         "tv_htotal", 0x322},
        {"another family, PAL, 640x480", is_pardo, 2, 79, 479,
         set_of(TVOUT_GROUP_B, TVOUT_PAL, 640, 480), "chip_tv_htotal", 0x340},
        {"no standard is PAL", is_hesper, 0, 79, 479, set_of(TVOUT_GROUP_B, TVOUT_PAL, 640, 480),
         "ppll_ref_div", 0x16C0062},
        {"double-scanned 320x200", is_ostra, 1, 39, 399, set_of(TVOUT_GROUP_A, TVOUT_NTSC, 320, 200),
         "ppll_cntl", 0xA400},
        {"320 wide with 300 lines", is_ostra, 1, 39, 299, nullptr, nullptr, 0},
        {"1280 wide", is_pardo, 1, 159, 1023, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("", c.family, c.standard);
        CRTC_PARAMETERS got, untouched;
        // The background makes a write to a field outside the set visible; untouched keeps a copy
        // to compare with.
        std::memset(&got, 0xA5, sizeof got);
        std::memcpy(&untouched, &got, sizeof got);
        const CRTC_TIMING t = timing(c.h_disp, c.v_disp);
        ASSERT_EQ(tvout_select_params(&got, &t), c.set != nullptr);
        if (!c.set) {
            EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0) << "a mode without a set leaves the record";
            continue;
        }
        // The whole record is the set's, over what the other group left.
        CRTC_PARAMETERS want;
        std::memcpy(&want, &untouched, sizeof want);
        tvout_params_fill(*c.set, &want);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
        // The comparison above takes its expected bytes from tvout_params_fill; this one holds a
        // field against a number written out in the case.
        for (int i = 0; i < TVOUT_FIELD_COUNT; ++i)
            if (std::string(TVOUT_FIELDS[i].name) == c.field) {
                u32 v = 0;
                std::memcpy(&v, reinterpret_cast<const u8*>(&got) + TVOUT_FIELDS[i].offset, 4);
                EXPECT_EQ(v, c.value) << c.field;
            }
    }
}

TEST_F(TvOut, GainOverrideReplacesBitsEightToFifteen) {
    // The low byte of the option replaces the set's 0xBC in bits 8-15: -ppllgain:1a5 keeps 0xA5
    // and gives 0xA500. A given 0 is an override too and yields 0, unlike no option at all. In the
    // loopback variant the set's value stays.
    struct Case {
        const char* what;
        bool given;
        u32 value;
        DualcrtcVariant variant;
        u32 ppll_cntl;
    } cases[] = {
        {"no option: the set's bits", false, 0, DUALCRTC_VARIANT_STANDARD, 0xBC00},
        {"-ppllgain:0", true, 0, DUALCRTC_VARIANT_STANDARD, 0x0000},
        {"-ppllgain:ff", true, 0xFF, DUALCRTC_VARIANT_STANDARD, 0xFF00},
        {"-ppllgain:1a5", true, 0x1A5, DUALCRTC_VARIANT_STANDARD, 0xA500},
        {"zellb has no override", true, 0xFF, DUALCRTC_VARIANT_LOOPBACK, 0xBC00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("", is_ostra);
        dualcrtc_variant = c.variant;
        if (c.given) tvout_set_ppll_gain(c.value);
        CRTC_PARAMETERS p{};
        const CRTC_TIMING t = timing(79, 479);
        ASSERT_TRUE(tvout_select_params(&p, &t));
        const u32 ppll_cntl = p.ppll_cntl;
        EXPECT_EQ(ppll_cntl, c.ppll_cntl);
    }
}

TEST_F(TvOut, TheExternalEncoderIsProgrammedInItsOrder) {
    start(VIP_ENCODER, is_ostra);
    CRTC_PARAMETERS p = set_record(TVOUT_GROUP_A, TVOUT_NTSC, 640, 480);
    // The set itself carries 0x10000003. With bit 28 taken out of the record, the check of
    // HTOTAL_CNTL below shows that the programming adds it.
    p.htotal_cntl = 0x3;
    set_reg(CLOCK_CNTL_INDEX, 2u << 8);  // the pixel PLL's divider in use: PPLL_DIV_2
    const DUALCRTC_ROUTING r = routing(0, 1);
    // Drops the accesses made so far, so the set-up write to CLOCK_CNTL_INDEX is not among those
    // checked. Prepare the board before this call.
    log();
    tvout_write_registers(&r, &p);

    // The pixel PLL.
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::PPLL_CNTL), 0xBC00u);
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::PPLL_REF_DIV), 0x5Bu);
    // The divider goes to the register that CLOCK_CNTL_INDEX selects, here number 2, with bit 15
    // added: 0x40248 becomes 0x48248. The ~0 below means that PPLL_DIV_0 was not written.
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::PPLL_DIV_0 + 2), 0x40248u | 0x8000);
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::PPLL_DIV_0), ~0u);
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::VCLK_ECP_CNTL) & 0xFF, 0x02u);
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::HTOTAL_CNTL), 0x10000003u);
    EXPECT_EQ(last(BusWrite::Pll, qrl_pll::BYTE_CLK_AUX_CNTL), 0u);
    EXPECT_TRUE(display().pll[qrl_pll::PIXCLKS_CNTL] & 0x100);
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 0x4F0063u);
    EXPECT_EQ(reg(DISP_OUTPUT_CNTL) >> 16, static_cast<u32>(p.disp_output_cntl));

    // The encoder's registers in the order they are written.
    std::vector<u32> order = {0x40,  0x48,  0x4C,  0x50,  0x80,  0x84,  0x8C,  0x94,  0x98,  0xA0,  0xA8,
                              0xAC,  0xB0,  0x1C0, 0x1C8, 0x1C4, 0x1E4, 0x1E8, 0x1CC, 0x1D0, 0x1D4, 0x200,
                              0x204, 0x240, 0x280, 0x1E0};
    for (u32 v = 0x340; v <= 0x378; v += 4) order.push_back(v);
    order.insert(order.end(), {0x3A0, 0x3A4, 0x208, 0x20C, 0x210, 0x214, 0x2C8, 0x2CC, 0x2D0, 0x2D4, 0x2D8, 0xB4});
    for (u32 v = 0x100; v <= 0x120; v += 4) order.push_back(v);
    order.insert(order.end(), {0x140, 0x144, 0x40, 0x300, 0x40});
    // Three writes for each entry, the data at 0x184 and then the index twice at 0x188, make 1536
    // for the 512 entries.
    for (int i = 0; i < TVO_FIFO_SIZE; ++i) order.insert(order.end(), {0x184, 0x188, 0x188});
    order.insert(order.end(), {0xD0, 0xB8, 0xC0, 0xFC, 0xC8, 0x390, 0xBC, 0xC4, 0x394, 0xF4, 0xF8, 0x40, 0x40});
    const std::vector<BusWrite> vip = writes_on(BusWrite::Vip);
    std::vector<u32> regs;
    for (const BusWrite& w : vip) regs.push_back(w.reg);
    // An ASSERT, because the checks that follow index vip by position and mean something only if
    // the order holds.
    ASSERT_EQ(regs, order);
    const u32 hstart = p.tv_hstart, rgb = p.tv_rgb_cntl;
    // The master register 0x40 is first written as 0x61B. The end of the list brings it to 0x609
    // and then to 0x608, so bit 0 is cleared by a write of its own.
    EXPECT_EQ(vip[0].value, 0x600u | 0x1B);
    // Bits 8 and 9 of the record's value are masked out and replaced by 10b.
    EXPECT_EQ(vip[1].value, (rgb & 0xFFFFFCFF) | 0x200);
    EXPECT_EQ(vip[4].value, 0x322u);
    EXPECT_EQ(vip[6].value, hstart + 1);
    EXPECT_EQ(vip[vip.size() - 2].value, 0x600u | 0x09);
    EXPECT_EQ(vip.back().value, 0x600u | 0x08);

    // The FIFO: per entry the data, the index, the index with the store bit,
    // then a poll of the index; the encoder holds the 512 words.
    const size_t fifo_at = std::find(regs.begin(), regs.end(), 0x184u) - regs.begin();
    for (u32 i = 0; i < TVO_FIFO_SIZE; ++i) {
        u32 word = 0;
        std::memcpy(&word, reinterpret_cast<const u8*>(&p) + offsetof(CRTC_PARAMETERS, tv_fifo) + 4 * i, 4);
        // Entry i takes the positions 3i, 3i + 1 and 3i + 2 after fifo_at: for entry 5 the word,
        // then 5, then 0x4005. The last check reads the simulated encoder, which shows that the
        // store took place and not just the writes.
        ASSERT_EQ(vip[fifo_at + 3 * i].value, word) << i;
        ASSERT_EQ(vip[fifo_at + 3 * i + 1].value, i) << i;
        ASSERT_EQ(vip[fifo_at + 3 * i + 2].value, i | 0x4000) << i;
        ASSERT_EQ(encoder().fifo().entries[i], word) << i;
    }
    // One index read for each entry: the simulated FIFO is done at the first poll, so a skipped or
    // repeated poll changes the count.
    EXPECT_EQ(vip_reads_of(0x188), TVO_FIFO_SIZE);
    EXPECT_EQ(encoder().peek(0x80), 0x322u);
}

TEST_F(TvOut, TheChipsEncoderIsProgrammedInItsOrder) {
    start("", is_pardo);
    CRTC_PARAMETERS p = set_record(TVOUT_GROUP_B, TVOUT_NTSC, 640, 480);
    // The set's own value is 0x80000600, and its bit 31 is bit 7 of the top byte. Left in, it
    // could account for the 0x80 that is expected from the load.
    p.chip_tv_master_cntl = 0x600;  // so that the host-access bit shows in the top byte
    set_reg(DAC_CNTL2, 0xFF);
    const DUALCRTC_ROUTING r = routing(0, 1);
    log();
    tvout_write_registers(&r, &p);

    const std::vector<BusWrite> all = writes();
    std::vector<u32> encoder_regs;
    // Keeps offsets 0x800 to 0x8FF and DAC_CNTL2; other memory-mapped writes have no place in the
    // order below.
    for (const BusWrite& w : all)
        if (w.bus == BusWrite::Mmio && ((w.reg >= 0x800 && w.reg < 0x900) || w.reg == DAC_CNTL2))
            encoder_regs.push_back(w.reg);
    std::vector<u32> order = {DAC_CNTL2,
                              TV_MASTER_CNTL,
                              TV_RGB_CNTL,
                              TV_SYNC_CNTL,
                              TV_HTOTAL,
                              TV_HDISP,
                              TV_HSTART,
                              TV_VTOTAL,
                              TV_VDISP,
                              TV_FTOTAL,
                              TV_FRESTART,
                              TV_HRESTART,
                              TV_VRESTART,
                              TV_VSCALER_CNTL1,
                              TV_VSCALER_CNTL2,
                              TV_TIMING_CNTL,
                              TV_GAIN_LIMIT_SETTINGS,
                              TV_LINEAR_GAIN_SETTINGS,
                              TV_Y_FALL_CNTL,
                              TV_Y_RISE_CNTL,
                              TV_Y_SAW_TOOTH_CNTL,
                              TV_MODULATOR_CNTL1,
                              TV_MODULATOR_CNTL2,
                              TV_PRE_DAC_MUX_CNTL,
                              TV_DAC_CNTL,
                              TV_UPSAMP_AND_GAIN_CNTL,
                              TV_VSYNC_DIFF_CNTL,
                              TV_VSYNC_DIFF_LIMITS,
                              TV_MV_MODE_CNTL,
                              TV_MV_STRIPE_CNTL,
                              TV_MV_LEVEL_CNTL,
                              TV_MV_LEVEL_CNTL2,
                              TV_VBI_CC_CNTL,
                              TV_VBI_EDS_CNTL,
                              TV_VBI_20BIT_CNTL,
                              TV_VBI_DTO_CNTL,
                              TV_VBI_LEVEL_CNTL,
                              TV_MASTER_CNTL,
                              TV_UV_ADR,
                              TV_MASTER_CNTL + 3};
    for (int i = 0; i < TVO_FIFO_SIZE; ++i)
        order.insert(order.end(), {TV_HOST_WRITE_DATA, TV_HOST_RD_WT_CNTL, TV_HOST_RD_WT_CNTL});
    order.insert(order.end(), {TV_MASTER_CNTL + 3, TV_MASTER_CNTL, TV_MASTER_CNTL});
    ASSERT_EQ(encoder_regs, order);
    EXPECT_FALSE(reg(DAC_CNTL2) & 0x2) << "bit 1 cleared";
    // The register started as 0xFF. Putting bit 1 back gives 0xFF again only if no other bit
    // changed, so it has to hold 0xFD.
    EXPECT_EQ(reg(DAC_CNTL2) | 0x2, 0xFFu) << "by a byte access of its own bit";
    // Bit 7 of the top byte around the FIFO load.
    std::vector<u32> top;
    for (const BusWrite& w : all)
        if (w.bus == BusWrite::Mmio && w.reg == TV_MASTER_CNTL + 3) top.push_back(w.value);
    EXPECT_EQ(top, (std::vector<u32>{0x80, 0x00}));
    EXPECT_EQ(reg(TV_MASTER_CNTL), 0x608u);
    const u32 hstart = p.chip_tv_hstart;
    EXPECT_EQ(reg(TV_HSTART), hstart + 1);
    for (u32 i = 0; i < TVO_FIFO_SIZE; ++i) {
        u32 word = 0;
        std::memcpy(&word, reinterpret_cast<const u8*>(&p) + offsetof(CRTC_PARAMETERS, chip_tv_fifo) + 4 * i, 4);
        ASSERT_EQ(board().blocks().tv_out.fifo.entries[i], word) << i;
    }
    // The encoder's PLL last.
    ASSERT_GE(all.size(), 5u);
    const std::vector<u32> plls = {qrl_pll::PIXCLKS_CNTL, qrl_pll::TV_PLL_FINE_CNTL, qrl_pll::TV_PLL_CNTL,
                                   qrl_pll::TV_PLL_CNTL1, qrl_pll::TV_DTO_INCREMENTS};
    // Counts back from the end of the log, so a further write on one of the three buses after
    // TV_DTO_INCREMENTS makes the test fail.
    for (size_t i = 0; i < plls.size(); ++i) {
        const BusWrite& w = all[all.size() - plls.size() + i];
        EXPECT_EQ(w.bus, BusWrite::Pll);
        EXPECT_EQ(w.reg, plls[i]);
    }
    EXPECT_EQ(all.back().value, 0u);
    EXPECT_EQ(display().pll[qrl_pll::TV_PLL_CNTL], 0x500AF16u);
}

TEST_F(TvOut, TvThroughTheSecondDacProgramsNoEncoder) {
    // Both families run because each has its own encoder path: the VIP port on Ostra, offsets
    // 0x800 to 0x8FF on Pardo. The external encoder is attached in both, so a stray VIP write
    // would have a target.
    for (int family : {is_ostra, is_pardo}) {
        SCOPED_TRACE(family);
        start(VIP_ENCODER, family);
        const CRTC_PARAMETERS p = set_record(family == is_ostra ? TVOUT_GROUP_A : TVOUT_GROUP_B, TVOUT_NTSC, 640, 480);
        for (i16 tv : {3, 4}) {
            // Cleared on each pass, as the pass before leaves bit 1 set. TV 3 and 4 set this bit,
            // while TV 1 clears it.
            set_reg(DAC_CNTL2, 0);
            const DUALCRTC_ROUTING r = routing(0, tv);
            log();
            tvout_write_registers(&r, &p);
            EXPECT_TRUE(writes_on(BusWrite::Vip).empty());
            for (const BusWrite& w : writes_on(BusWrite::Mmio)) EXPECT_FALSE(w.reg >= 0x800 && w.reg < 0x900) << w.reg;
            EXPECT_EQ(reg(DAC_CNTL2), 0x2u);
        }
    }
}

// The outputs beside the TV encoder that the routing puts on CRTC1.
TEST_F(TvOut, OutputsOnCrtcOneTakeTheRecordsPanelValues) {
    CRTC_PARAMETERS p{};
    // All ones in the fields that lose bits make a cleared bit show: 0xFFFF without bit 13 is
    // 0xDFFF. The TMDS values differ from one another, so one sent to the wrong register shows as
    // well.
    p.fp_gen_cntl = 0xFFFF;
    p.tmds_cntl = 0x11, p.tmds_sync_char_seta = 0x22, p.tmds_sync_char_setb = 0x33;
    p.tmds_transmitter_cntl = 0x44, p.tmds_pll_cntl = 0x55;
    p.lvds_gen_cntl = 0xFFFFFFFF, p.lvds_pll_cntl = 0xFFFFFFFF;
    struct Case {
        const char* what;
        int family;
        DualcrtcVariant variant;
        DUALCRTC_ROUTING r;
        u32 reg;
        u32 value;
        int width;
    } cases[] = {
        {"CRT: DAC_CNTL2 bit 0 off", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(1, 0), DAC_CNTL2, 0xFE, 1},
        {"TMDS: the panel without bit 13", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 1), FP_GEN_CNTL,
         0xDFFF, 2},
        {"TMDS: then its registers", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 1), TMDS_PLL_CNTL, 0x55, 4},
        {"external TMDS", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 1), FP2_GEN_CNTL, 0x027E, 2},
        {"LVDS on Kessik: the saved selection", is_kessik_lum, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 0, 1),
         LVDS_PLL_CNTL, 0xFFF7FFFF, 4},
        {"LVDS on Kessik: its control as set", is_kessik_lum, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 0, 1),
         LVDS_GEN_CNTL, 0xFFFFFFFF, 4},
        {"LVDS elsewhere: bit 23 off", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 0, 1), LVDS_GEN_CNTL,
         0xFF7FFFFF, 4},
        {"LVDS elsewhere: the PLL as set", is_pardo, DUALCRTC_VARIANT_STANDARD, routing(0, 0, 0, 0, 0, 1),
         LVDS_PLL_CNTL, 0xFFFFFFFF, 4},
        {"LVDS on Kessik in zellb: bit 23 off", is_kessik_lum, DUALCRTC_VARIANT_LOOPBACK, routing(0, 0, 0, 0, 0, 1),
         LVDS_GEN_CNTL, 0xFF7FFFFF, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("", c.family);
        dualcrtc_variant = c.variant;
        // The byte stands for bits 16-23 of the register: 0x04 << 16 is bit 18. Over the record's
        // 0xFFFFFFFF this keeps bit 18 and clears bit 19, hence 0xFFF7FFFF on Kessik in the
        // standard variant.
        dualcrtc_panel_selects[3] = 0x04;  // LVDS_PLL_CNTL bits 18-19 = 01b at the last CRTC1 mode set
        set_reg(DAC_CNTL2, 0xFF);
        log();
        tvout_write_registers(&c.r, &p);
        std::vector<BusWrite> to_reg;
        for (const BusWrite& w : writes_on(BusWrite::Mmio))
            if ((w.reg & ~3u) == c.reg) to_reg.push_back(w);
        ASSERT_EQ(to_reg.size(), 1u);
        EXPECT_EQ(to_reg[0].width, c.width);
        EXPECT_EQ(to_reg[0].value, c.value);
    }
}

TEST_F(TvOut, ATvModeThroughThePixelClockRoutineOfTheLibrary) {
    start("", is_pardo);
    // The hook has to be in place before the mode set, as it is how QRL_set_pixel_clock reaches
    // the TV-out code.
    qrl_hooks.tvout_pixel_clock = tvout_pixel_clock;
    ASSERT_EQ(dualcrtc_open(), 1);
    // TV on CRTC2: the mode is set on CRTC1 with the TV field 1, which the
    // chip's encoder takes; bits 12-15 of CRTC_GEN_CNTL hold 0xA.
    dualcrtc_pending_routing = routing(0, 2);
    set_reg(CRTC_GEN_CNTL, 0xA000);
    board().regs().stuck(CRTC_GEN_CNTL, 0xF000);
    const CRTC_TIMING vga = timing(79, 479);
    log();
    EXPECT_EQ(QRL_set_pixel_clock(&vga, 6), QRL_TV_PROGRAMMED);
    // The TV field is 1 during the programming and has to be 2 again afterwards, or the pending
    // routing would name another output.
    EXPECT_EQ(dualcrtc_pending_routing.tv, 2) << "given back";
    const std::vector<BusWrite> all = writes();
    // Gives the index of the first match, or all.size() when there is none, which is why the
    // checks compare with all.size().
    auto first = [&](auto pred) { return std::find_if(all.begin(), all.end(), pred) - all.begin(); };
    const long encoder_pll = first([](const BusWrite& w) { return w.bus == BusWrite::Pll && w.reg == 0x23; });
    ASSERT_LT(encoder_pll, static_cast<long>(all.size())) << "the encoder of TV field 1 was programmed";
    // Then the group's prepare handler: it blanks both CRTCs first.
    const long blank = first([&](const BusWrite& w) {
        // The address difference is the write's index in all, which limits the match to writes
        // after the encoder's PLL. CRTC_EXT_CNTL + 1 is the byte with bits 8-15.
        return &w - all.data() > encoder_pll && w.bus == BusWrite::Mmio && w.reg == CRTC_EXT_CNTL + 1;
    });
    EXPECT_LT(blank, static_cast<long>(all.size()));
    EXPECT_TRUE(reg(CRTC_EXT_CNTL) & 0x400);
    // Last, the pixel-width code into bits 8-11, bits 12-15 kept.
    EXPECT_EQ(all.back().bus, BusWrite::Mmio);
    EXPECT_EQ(all.back().reg, CRTC_GEN_CNTL + 1);
    EXPECT_EQ(all.back().width, 1);
    // The pixel-width code 6 in the low half of the byte and the kept 0xA in the high half make
    // 0xA6.
    EXPECT_EQ(all.back().value, 0xA6u);

    // A TV mode without a set: nothing written, one line, a failed mode set.
    openmode_set_diag_modeset(1);
    // (39 + 1) * 8 = 320 pixels and 299 + 1 = 300 lines. The log and the accesses are cleared
    // next, so that the mode set above does not count.
    const CRTC_TIMING odd = timing(39, 299);
    logged().clear();
    log();
    EXPECT_EQ(QRL_openmode(320, 300, 16, 0, 320, 0, 0, 0x12, &odd, 0xFFFFFFFF, 0), 0);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(logged(), std::vector<std::string>{"TV out: no parameter set for a 320 x 300 NTSC mode; the mode is not set.\n"});
    EXPECT_EQ(qrl_cfg.mode_open, 0);
}

// A FIFO that never finishes a store: the counted poll runs out and the load
// stops at that entry, with or without a handler that comes back; the mode
// set goes on.
TEST_F(TvOut, AStuckFifoStopsTheLoadAndTheModeSetGoesOn) {
    // A lambda without captures can reach this vector because it is static. It also outlives a
    // case, so the loop clears it.
    static std::vector<i16> waits;
    struct Case {
        const char* what;
        const char* machine;
        int family;
        i16 call_handler;
    } cases[] = {
        {"external, no handler", "fault = tv_fifo_stuck board1 vip\n", is_ostra, 0},
        {"external, a handler that returns", "fault = tv_fifo_stuck board1 vip\n", is_ostra, 1},
        {"chip, a handler that returns", "fault = tv_fifo_stuck board1 chip\n", is_pardo, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(std::string(VIP_ENCODER) + c.machine, c.family);
        waits.clear();
        FIFO_cfg.timeout_on = 1;
        // The timeout has to be on with a finite count, as the store that this fault blocks does
        // not complete.
        FIFO_cfg.timeout_count = 20;
        FIFO_cfg.call_handler = c.call_handler;
        FIFO_cfg.timeout_handler = [](i16 wait, u32, u32) { waits.push_back(wait); };
        const bool external = c.family == is_ostra;
        const CRTC_PARAMETERS p = set_record(external ? TVOUT_GROUP_A : TVOUT_GROUP_B, TVOUT_NTSC, 640, 480);
        const DUALCRTC_ROUTING r = routing(0, 1);
        log();
        tvout_write_registers(&r, &p);
        // The handler is installed in all three cases, and call_handler decides whether it runs.
        // It runs once, since the load stops at the first entry and does not poll for the others.
        EXPECT_EQ(waits, c.call_handler ? std::vector<i16>{FIFO_WAIT_IDLE} : std::vector<i16>{});
        int index_writes = 0;
        for (const BusWrite& w : writes())
            index_writes += w.reg == (external ? qrl_vip_tv::HOST_RD_WT_CNTL : TV_HOST_RD_WT_CNTL) &&
                            w.bus == (external ? BusWrite::Vip : BusWrite::Mmio);
        // The first entry writes its index and then the index with the store bit. A load that went
        // on would add two more for each further entry, 1024 in all.
        EXPECT_EQ(index_writes, 2) << "one entry tried";
        const u32 master = external ? last(BusWrite::Vip, qrl_vip_tv::MASTER_CNTL) : reg(TV_MASTER_CNTL);
        // A complete load ends with the same low byte, so the steps after the load run in spite of
        // the timeout.
        EXPECT_EQ(master & 0xFF, 0x08u) << "the encoder started after the load";
    }
}

TEST_F(TvOut, PixelPllCorrectionAfterADualCrtcModeSet) {
    // The divider value has the code in bits 16-18 and the feedback in its low bits. 0x1012C is
    // code 1 with feedback 0x12C: reference 7 becomes 14 = 0xE with bit 15 set, hence 0x800E, and
    // the upper half 0xABCD stays. 0x0014112C is code 4: the feedback goes from 300 to 150 = 0x96,
    // the code to 0, and the reference stays; bits 12 and 20 are kept, giving 0x00101096.
    struct Case {
        const char* what;
        i16 tv;
        // For TV 1 the width of CRTC1 counts, for TV 2 that of CRTC2. The TV 3 case has 1024 on
        // both, so the TV number alone stops the correction.
        i16 xres1, xres2;
        int count1, count2;
        u32 ref, div;          // before, in the PLL the case corrects
        u32 ref_after, div_after;
    } cases[] = {
        {"TV 1, code 1, reference 7: doubled", 1, 1024, 640, 1, 1, 0xABCD0007, 0x1012C, 0xABCD800E, 0x1012C},
        {"TV 1, code 4, reference 12: feedback halved", 1, 1024, 640, 1, 1, 0x000C, 0x0014112C, 0x000C, 0x00101096},
        {"TV 1, code 0: nothing", 1, 1024, 640, 1, 1, 0x0007, 0x0012C, 0x0007, 0x0012C},
        {"TV 1, CRTC2 unused: nothing", 1, 1024, 640, 1, 0, 0x0007, 0x1012C, 0x0007, 0x1012C},
        {"TV 1, 800 wide: nothing", 1, 800, 640, 1, 1, 0x0007, 0x1012C, 0x0007, 0x1012C},
        {"TV 2 on the pixel PLL", 2, 640, 1024, 1, 1, 0x0007, 0x1012C, 0x800E, 0x1012C},
        {"TV 3: nothing", 3, 1024, 1024, 1, 1, 0x0007, 0x1012C, 0x0007, 0x1012C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("", is_ostra);
        set_reg(CLOCK_CNTL_INDEX, 1u << 8);  // the pixel PLL's divider in use: PPLL_DIV_1
        // TV 2 is corrected in the pixel PLL, whose divider register follows the selection made
        // above, and TV 1 in the P2PLL. For TV 3 the P2PLL is the one watched for changes.
        const bool p2 = c.tv != 2;
        const u32 ref_reg = p2 ? qrl_pll::P2PLL_REF_DIV : qrl_pll::PPLL_REF_DIV;
        const u32 div_reg = p2 ? qrl_pll::P2PLL_DIV_0 : qrl_pll::PPLL_DIV_0 + 1;
        display().pll[ref_reg] = c.ref;
        display().pll[div_reg] = c.div;
        DUALCRTC_MODESET q{};
        q.crtc1.xres = c.xres1;
        q.crtc2.xres = c.xres2;
        q.routing = routing(0, c.tv);
        tvout_adjust_pixel_pll(&q, c.count1, c.count2);
        EXPECT_EQ(display().pll[ref_reg], c.ref_after);
        EXPECT_EQ(display().pll[div_reg], c.div_after);
    }
}

// What a quibran run with -diagmodeset -ntsc -TV1 does on an Ostra board
// with the external encoder: the mode request goes through the routing, the
// library's diagnostic mode set and the TV-out programming.
TEST_F(TvOut, ADiagnosticModeSetWithTvOneProgramsTheGroupANtscSet) {
    start(VIP_ENCODER, is_ostra);
    // The hook and the diagnostic switch are set before dualcrtc_openmode, whose mode set goes
    // through both.
    qrl_hooks.tvout_pixel_clock = tvout_pixel_clock;
    openmode_set_diag_modeset(1);
    ASSERT_EQ(dualcrtc_open(), 1);
    DUALCRTC_MODESET q{};
    q.crtc1 = DUALCRTC_MODE{640, 480, 16, 0, 640, 0, 0, 0, 0x12, 0, nullptr, -1, 0};
    q.crtc2 = q.crtc1;
    q.routing = routing(0, 1);
    EXPECT_EQ(dualcrtc_openmode(&q), 1);
    // The expected record comes straight from the set and not from the run; its table is then
    // compared with the words the simulated encoder stored.
    const CRTC_PARAMETERS want = set_record(TVOUT_GROUP_A, TVOUT_NTSC, 640, 480);
    EXPECT_EQ(encoder().peek(qrl_vip_tv::HTOTAL), 0x322u);
    for (u32 i = 0; i < TVO_FIFO_SIZE; ++i) {
        u32 word = 0;
        std::memcpy(&word, reinterpret_cast<const u8*>(&want) + offsetof(CRTC_PARAMETERS, tv_fifo) + 4 * i, 4);
        ASSERT_EQ(encoder().fifo().entries[i], word) << i;
    }
    EXPECT_TRUE(display().pll_strays.empty());
    EXPECT_EQ(qrl_cfg.disp_width, 640);
    EXPECT_EQ(qrl_cfg.disp_height, 480);
    dualcrtc_close();
}

}  // namespace
