// The adapter's register map as the library, the shell, the display code and
// the programs see it: every register offset, register index and port they
// use, each named once, one namespace per block.  The simulated PC keeps a
// map of its own, so that an offset wrong on one side fails a test.
#pragma once
#include "qrl_types.h"

// Memory-mapped registers: byte offsets in the register aperture.  The I/O
// register window uses the same offsets where it reaches a register.
namespace qrl_reg {
constexpr u32 MM_INDEX = 0x0000;
constexpr u32 MM_DATA = 0x0004;
constexpr u32 CLOCK_CNTL_INDEX = 0x0008;
constexpr u32 CLOCK_CNTL_DATA = 0x000C;
constexpr u32 BIOS_0_SCRATCH = 0x0010;
constexpr u32 BIOS_1_SCRATCH = 0x0014;
constexpr u32 BUS_CNTL = 0x0030;
constexpr u32 MEM_VGA_WP_SEL = 0x0038;
constexpr u32 MEM_VGA_RP_SEL = 0x003C;
constexpr u32 CRTC_GEN_CNTL = 0x0050;
constexpr u32 CRTC_EXT_CNTL = 0x0054;
constexpr u32 DAC_CNTL = 0x0058;
constexpr u32 CRTC_STATUS = 0x005C;
constexpr u32 DAC_CNTL2 = 0x007C;
constexpr u32 PALETTE_INDEX = 0x00B0;
constexpr u32 PALETTE_DATA = 0x00B4;
constexpr u32 PALETTE_30_DATA = 0x00B8;
constexpr u32 CONFIG_CNTL = 0x00E0;
constexpr u32 CONFIG_MEMSIZE = 0x00F8;
constexpr u32 CONFIG_APER_SIZE = 0x0108;
constexpr u32 CONFIG_REG_APER_SIZE = 0x0110;
constexpr u32 MC_FB_LOCATION = 0x0148;
constexpr u32 MC_AGP_LOCATION = 0x014C;
constexpr u32 ZV_LCDPAD_MASK = 0x01A8;
constexpr u32 ZV_LCDPAD_Y = 0x01B4;
constexpr u32 AIC_LO_ADDR = 0x01DC;
constexpr u32 AIC_HI_ADDR = 0x01E0;
constexpr u32 MC_IND_INDEX = 0x01F8;
constexpr u32 MC_IND_DATA = 0x01FC;
constexpr u32 CRTC_H_TOTAL_DISP = 0x0200;
constexpr u32 CRTC_H_SYNC_STRT_WID = 0x0204;
constexpr u32 CRTC_V_TOTAL_DISP = 0x0208;
constexpr u32 CRTC_V_SYNC_STRT_WID = 0x020C;
constexpr u32 CRTC_OFFSET = 0x0224;
constexpr u32 CRTC_OFFSET_CNTL = 0x0228;
constexpr u32 CRTC_PITCH = 0x022C;
constexpr u32 OVR_CLR = 0x0230;
constexpr u32 OVR_WID_LEFT_RIGHT = 0x0234;
constexpr u32 OVR_WID_TOP_BOTTOM = 0x0238;
constexpr u32 DISPLAY_BASE_ADDR = 0x023C;
constexpr u32 CUR_CLR0 = 0x026C;
constexpr u32 CUR_CLR1 = 0x0270;
constexpr u32 FP_GEN_CNTL = 0x0284;
constexpr u32 FP_HORZ_STRETCH = 0x028C;
constexpr u32 FP_VERT_STRETCH = 0x0290;
constexpr u32 GRPH_BUFFER_CNTL = 0x02F0;
constexpr u32 CRTC2_OFFSET = 0x0324;
constexpr u32 CRTC2_PITCH = 0x032C;
constexpr u32 CRTC2_GEN_CNTL = 0x03F8;
// CRTC2's timing, overscan, display base and panel syncs, which the CRTC2
// transfer writes, sit at offsets of ours.
constexpr u32 OVR2_CLR = 0x0330;
constexpr u32 OVR2_WID_LEFT_RIGHT = 0x0334;
constexpr u32 OVR2_WID_TOP_BOTTOM = 0x0338;
constexpr u32 CRTC2_DISPLAY_BASE_ADDR = 0x033C;
constexpr u32 CRTC2_H_TOTAL_DISP = 0x0380;
constexpr u32 CRTC2_H_SYNC_STRT_WID = 0x0384;
constexpr u32 CRTC2_V_TOTAL_DISP = 0x0388;
constexpr u32 CRTC2_V_SYNC_STRT_WID = 0x038C;
constexpr u32 FP_H2_SYNC_STRT_WID = 0x0390;
constexpr u32 FP_V2_SYNC_STRT_WID = 0x0394;
constexpr u32 GRPH2_BUFFER_CNTL = 0x03F0;
constexpr u32 CRTC2_STATUS = 0x03FC;
constexpr u32 TV_MASTER_CNTL = 0x0800;
constexpr u32 TV_RGB_CNTL = 0x0804;
constexpr u32 TV_FTOTAL = 0x082C;
constexpr u32 TV_FCOUNT = 0x0830;
constexpr u32 TV_LINEAR_GAIN_SETTINGS = 0x086C;
constexpr u32 TV_MODULATOR_CNTL1 = 0x0870;
constexpr u32 TV_PRE_DAC_MUX_CNTL = 0x0888;
constexpr u32 TV_CRC_CNTL = 0x0890;
constexpr u32 TV_VIDEO_PORT_SIG = 0x0894;
constexpr u32 TV_VSYNC_DIFF_CNTL = 0x08F4;
constexpr u32 TV_VSYNC_DIFF_LIMITS = 0x08F8;
constexpr u32 DMA_VIPH_CHUNK_0 = 0x0A18;
constexpr u32 DMA_VIPH_CHUNK_1_VAL = 0x0A1C;
// Engine, command processor, DMA and 3D caches.
constexpr u32 RBBM_SOFT_RESET = 0x00F0;
constexpr u32 CP_RB_BASE = 0x0700;
constexpr u32 CP_RB_CNTL = 0x0704;
constexpr u32 CP_RB_RPTR = 0x0710;
constexpr u32 CP_RB_WPTR = 0x0714;
constexpr u32 CP_CSQ_CNTL = 0x0740;
constexpr u32 DMA_GUI_STATUS = 0x0790;
constexpr u32 DMA_VID_STATUS = 0x07B0;
constexpr u32 CP_STAT = 0x07C0;
constexpr u32 CP_ME_CNTL = 0x07D0;
constexpr u32 DMA_VIPH_STATUS = 0x0A10;
constexpr u32 RBBM_STATUS = 0x0E40;
constexpr u32 WAIT_UNTIL = 0x1720;
constexpr u32 RB3D_ZCACHE_CTLSTAT = 0x3254;
constexpr u32 RB3D_DSTCACHE_CTLSTAT = 0x325C;
// Memory controller, surfaces and the display registers the per-test
// set-ups save and restore.
constexpr u32 MEM_CNTL = 0x0140;
constexpr u32 MEM_REFRESH_CNTL = 0x0178;
constexpr u32 CRTC2_OFFSET_CNTL = 0x0328;
constexpr u32 OV0_SCALE_CNTL = 0x0420;
constexpr u32 SURFACE_CNTL = 0x0B00;
constexpr u32 SURFACE0_LOWER_BOUND = 0x0B04;  // SURFACEn_*: + 16 n, n = 0 to 7
constexpr u32 SURFACE0_UPPER_BOUND = 0x0B08;
constexpr u32 SURFACE0_INFO = 0x0B0C;
constexpr u32 SURFACE_ACCESS_CLR = 0x0BFC;
constexpr u32 DISP_MERGE_CNTL = 0x0D60;
constexpr u32 DISP_OUTPUT_CNTL = 0x0D64;
constexpr u32 DISP_LIN_TRANS_GRPH_A = 0x0D80;  // GRPH_A to GRPH_F, then VID_A to VID_F
constexpr u32 DISP_LIN_TRANS_VID_A = 0x0D98;
constexpr u32 DISP_LIN_TRANS_VID_F = 0x0DAC;
constexpr u32 RE_PERF_CNTL = 0x2680;

// AGP and the PCI GART.
constexpr u32 BUS_CNTL1 = 0x0034;          // bit 4: Fast Write
constexpr u32 PAD_CTLR_STRENGTH = 0x0168;
constexpr u32 AGP_BASE = 0x0170;
constexpr u32 AGP_CNTL = 0x0174;           // low byte: maximum idle clock
constexpr u32 AIC_CTRL = 0x01D0;           // bit 0: PCI GART on
constexpr u32 AIC_PT_BASE = 0x01D8;
// Display routing: output enables and the BIOS scratch bytes.
constexpr u32 BIOS_3_SCRATCH = 0x001C;
constexpr u32 BIOS_6_SCRATCH = 0x0028;
constexpr u32 VIPPAD_A = 0x0150;
constexpr u32 VIPPAD1_A = 0x015C;
constexpr u32 VIPPAD_MASK = 0x0198;
constexpr u32 VIPPAD1_MASK = 0x019C;
constexpr u32 VIPPAD_EN = 0x01A0;
constexpr u32 VIPPAD1_EN = 0x01A4;
constexpr u32 CRTC_MORE_CNTL = 0x027C;
constexpr u32 FP2_GEN_CNTL = 0x0288;
constexpr u32 LVDS_GEN_CNTL = 0x02D0;
constexpr u32 LVDS_PLL_CNTL = 0x02D4;
constexpr u32 TV_DAC_CNTL = 0x088C;
constexpr u32 DISP_HW_DEBUG = 0x0D14;
constexpr u32 DISP_TV_OUT_CNTL = 0x0D6C;
// TV out: the flat-panel timing and the TMDS transmitter a TV parameter set
// programs beside the CRTC, and the chip's own TV encoder with the host port
// of its FIFO memory.  All of them but TMDS_CNTL sit where this map places
// them until the display code brings its whole list.
constexpr u32 FP_CRTC_H_TOTAL_DISP = 0x0250;
constexpr u32 FP_CRTC_V_TOTAL_DISP = 0x0254;
constexpr u32 FP_HORZ_VERT_ACTIVE = 0x0278;
constexpr u32 FP_H_SYNC_STRT_WID = 0x02C4;
constexpr u32 FP_V_SYNC_STRT_WID = 0x02C8;
constexpr u32 TMDS_CNTL = 0x0294;
constexpr u32 TMDS_SYNC_CHAR_SETA = 0x0298;
constexpr u32 TMDS_SYNC_CHAR_SETB = 0x029C;
constexpr u32 TMDS_TRANSMITTER_CNTL = 0x02A4;
constexpr u32 TMDS_PLL_CNTL = 0x02A8;
constexpr u32 TV_SYNC_CNTL = 0x0808;
constexpr u32 TV_HTOTAL = 0x080C;
constexpr u32 TV_HDISP = 0x0810;
constexpr u32 TV_HSTART = 0x0814;
constexpr u32 TV_VTOTAL = 0x0818;
constexpr u32 TV_VDISP = 0x081C;
constexpr u32 TV_FRESTART = 0x0834;
constexpr u32 TV_HRESTART = 0x0838;
constexpr u32 TV_VRESTART = 0x083C;
constexpr u32 TV_HOST_READ_DATA = 0x0840;
constexpr u32 TV_HOST_WRITE_DATA = 0x0844;
constexpr u32 TV_HOST_RD_WT_CNTL = 0x0848;
constexpr u32 TV_VSCALER_CNTL1 = 0x084C;
constexpr u32 TV_TIMING_CNTL = 0x0850;
constexpr u32 TV_VSCALER_CNTL2 = 0x0854;
constexpr u32 TV_Y_FALL_CNTL = 0x0858;
constexpr u32 TV_Y_RISE_CNTL = 0x085C;
constexpr u32 TV_Y_SAW_TOOTH_CNTL = 0x0860;
constexpr u32 TV_UPSAMP_AND_GAIN_CNTL = 0x0864;
constexpr u32 TV_GAIN_LIMIT_SETTINGS = 0x0868;
constexpr u32 TV_MODULATOR_CNTL2 = 0x0874;
constexpr u32 TV_UV_ADR = 0x0880;
constexpr u32 TV_MV_MODE_CNTL = 0x08A0;
constexpr u32 TV_MV_STRIPE_CNTL = 0x08A4;
constexpr u32 TV_MV_LEVEL_CNTL = 0x08A8;
constexpr u32 TV_MV_LEVEL_CNTL2 = 0x08AC;
constexpr u32 TV_VBI_CC_CNTL = 0x08C0;
constexpr u32 TV_VBI_EDS_CNTL = 0x08C4;
constexpr u32 TV_VBI_20BIT_CNTL = 0x08C8;
constexpr u32 TV_VBI_DTO_CNTL = 0x08CC;
constexpr u32 TV_VBI_LEVEL_CNTL = 0x08D0;


// Command processor: ring, queue apertures, indirect buffer, micro-engine
// RAM and scratch write-back.
constexpr u32 RBBM_CNTL = 0x00EC;            // bit 17: host data byte-swapped
constexpr u32 REG_HEADER = 0x0F0E;            // bit 7 read through its first byte
constexpr u32 CP_RB_RPTR_ADDR = 0x070C;
constexpr u32 CP_RB_WPTR_DELAY = 0x0718;
constexpr u32 CP_IB_BASE = 0x0738;
constexpr u32 CP_IB_BUFSZ = 0x073C;
constexpr u32 SCRATCH_UMSK = 0x0770;
constexpr u32 SCRATCH_ADDR = 0x0774;
constexpr u32 CP_ME_RAM_ADDR = 0x07D4;
constexpr u32 CP_ME_RAM_DATAH = 0x07DC;
constexpr u32 CP_ME_RAM_DATAL = 0x07E0;
constexpr u32 CP_CSQ_APER_PRIMARY = 0x1000;  // and the word register at 0x1004
constexpr u32 CP_CSQ_APER_INDIRECT = 0x1300;
constexpr u32 SCRATCH_REG0 = 0x15E0;
// Overlay base and colour key kept around the audio program's run.
constexpr u32 OV0_BASE_ADDR = 0x043C;
constexpr u32 OV0_KEY_CNTL = 0x04F4;
// Overlay scaler: the registers the overlay driver, the shell's overlay
// marker and the scaler model's register programming write.  The windows,
// video-key range, buffer pitches, the 16-bit register at 0x494 (halved by
// the marker at 8 bpp) and the model's scaler registers sit at offsets of
// ours.
constexpr u32 OV0_Y_X_START = 0x0400;
constexpr u32 OV0_Y_X_END = 0x0404;
constexpr u32 OV1_Y_X_START = 0x0408;
constexpr u32 OV1_Y_X_END = 0x040C;
constexpr u32 OV0_VID_BUF0_BASE_ADRS = 0x0440;  // OV0_VID_BUFn_BASE_ADRS: + 4 n, n = 0 to 5
constexpr u32 OV0_VID_BUF_PITCH0_VALUE = 0x0460;
constexpr u32 OV0_VID_BUF_PITCH1_VALUE = 0x0464;
constexpr u32 OV0_AUTO_FLIP_CNTRL = 0x0470;
constexpr u32 OV0_MARKER_HALVED = 0x0494;
constexpr u32 OV0_VID_KEY_CLR_LOW = 0x04E4;
constexpr u32 OV0_VID_KEY_CLR_HIGH = 0x04E8;
constexpr u32 OV0_P1_X_START_END = 0x0410;
constexpr u32 OV0_P2_X_START_END = 0x0414;
constexpr u32 OV0_P3_X_START_END = 0x0418;
constexpr u32 OV0_FILTER_CNTL = 0x041C;
constexpr u32 OV0_V_INC = 0x0424;
constexpr u32 OV0_P1_BLANK_LINES_AT_TOP = 0x0428;
constexpr u32 OV0_P23_BLANK_LINES_AT_TOP = 0x042C;
constexpr u32 OV0_P1_V_ACCUM_INIT = 0x0430;
constexpr u32 OV0_P23_V_ACCUM_INIT = 0x0434;
constexpr u32 OV0_H_INC = 0x0480;
constexpr u32 OV0_STEP_BY = 0x0484;
constexpr u32 OV0_P1_H_ACCUM_INIT = 0x0488;
constexpr u32 OV0_P23_H_ACCUM_INIT = 0x048C;
constexpr u32 OV0_FOUR_TAP_COEF_0 = 0x04A0;  // OV0_FOUR_TAP_COEF_k: + 4 k, k = 0 to 4
constexpr u32 OV0_DEINTERLACE_PATTERN = 0x04C0;
constexpr u32 OV0_ADAPTIVE_DEINT_OFFSET = 0x04C4;
constexpr u32 OV0_TEMPORAL_DEINT_CNTL = 0x04C8;
constexpr u32 OV0_DTO_ACCUM_1 = 0x04CC;
constexpr u32 OV0_DTO_INC = 0x04D0;
constexpr u32 OV0_TEST = 0x04F8;
// The overlay driver's colour keys, colour conversion and gamma segments, and
// the second CRTC's merge control, at offsets of ours beside the scaler's.
constexpr u32 OV0_GRPH_KEY_CLR_LOW = 0x04EC;
constexpr u32 OV0_GRPH_KEY_CLR_HIGH = 0x04F0;
constexpr u32 OV0_LIN_TRANS_A = 0x0500;
constexpr u32 OV0_LIN_TRANS_B = 0x0504;
constexpr u32 OV0_LIN_TRANS_C = 0x0508;
constexpr u32 OV0_LIN_TRANS_D = 0x050C;
constexpr u32 OV0_LIN_TRANS_E = 0x0510;
constexpr u32 OV0_LIN_TRANS_F = 0x0514;
constexpr u32 OV0_GAMMA_0_F = 0x0520;
constexpr u32 OV0_GAMMA_10_1F = 0x0524;
constexpr u32 OV0_GAMMA_20_3F = 0x0528;
constexpr u32 OV0_GAMMA_40_7F = 0x052C;
constexpr u32 OV0_GAMMA_80_BF = 0x0530;
constexpr u32 OV0_GAMMA_C0_FF = 0x0534;
constexpr u32 OV0_GAMMA_100_13F = 0x0538;
constexpr u32 OV0_GAMMA_140_17F = 0x053C;
constexpr u32 OV0_GAMMA_180_1BF = 0x0540;
constexpr u32 OV0_GAMMA_1C0_1FF = 0x0544;
constexpr u32 OV0_GAMMA_200_23F = 0x0548;
constexpr u32 OV0_GAMMA_240_27F = 0x054C;
constexpr u32 OV0_GAMMA_280_2BF = 0x0550;
constexpr u32 OV0_GAMMA_2C0_2FF = 0x0554;
constexpr u32 OV0_GAMMA_300_33F = 0x0558;
constexpr u32 OV0_GAMMA_340_37F = 0x055C;
constexpr u32 OV0_GAMMA_380_3BF = 0x0560;
constexpr u32 OV0_GAMMA_3C0_3FF = 0x0564;
constexpr u32 DISP2_MERGE_CNTL = 0x0D68;
}  // namespace qrl_reg

// CPU model-specific registers.
namespace qrl_msr {
constexpr u32 MTRR_PHYS_BASE_0 = 0x200;  // base/mask pairs up to 0x20E/0x20F
constexpr u32 MTRR_PHYS_MASK_7 = 0x20F;
}  // namespace qrl_msr

// PLL registers: the index written to CLOCK_CNTL_INDEX (0-0x7F).
namespace qrl_pll {
constexpr u32 CLK_PIN_CNTL = 0x01;
constexpr u32 PPLL_CNTL = 0x02;
constexpr u32 PPLL_REF_DIV = 0x03;
constexpr u32 PPLL_DIV_0 = 0x04;
constexpr u32 VCLK_ECP_CNTL = 0x08;
constexpr u32 HTOTAL_CNTL = 0x09;  // our place for it
constexpr u32 M_SPLL_REF_FB_DIV = 0x0A;
constexpr u32 SCLK_CNTL = 0x0D;
constexpr u32 MCLK_CNTL = 0x12;
// 20h-23h: the PLL of the chip's own TV encoder.
constexpr u32 TV_PLL_FINE_CNTL = 0x20;
constexpr u32 TV_PLL_CNTL = 0x21;
constexpr u32 TV_PLL_CNTL1 = 0x22;
constexpr u32 TV_DTO_INCREMENTS = 0x23;  // the TV-out encoder's clock increments
constexpr u32 BYTE_CLK_AUX_CNTL = 0x26;
constexpr u32 P2PLL_CNTL = 0x2A;     // our place for it
constexpr u32 P2PLL_REF_DIV = 0x2B;
constexpr u32 P2PLL_DIV_0 = 0x2C;
constexpr u32 PIXCLKS_CNTL = 0x2D;
constexpr u32 HTOTAL2_CNTL = 0x2E;   // our place for it
constexpr u32 SCLK_MORE_CNTL = 0x35;
}  // namespace qrl_pll

// The TV-out encoder that sits on the VIP bus as a chip of its own: its own
// register numbers, in the roles of the memory-mapped TV_* registers.
namespace qrl_vip_tv {
constexpr u32 MASTER_CNTL = 0x040;
constexpr u32 RGB_CNTL = 0x048;
constexpr u32 CLKOUT_CNTL = 0x04C;
constexpr u32 SYNC_CNTL = 0x050;
constexpr u32 HTOTAL = 0x080;
constexpr u32 HDISP = 0x084;
constexpr u32 HSTART = 0x08C;
constexpr u32 VTOTAL = 0x094;
constexpr u32 VDISP = 0x098;
constexpr u32 FTOTAL = 0x0A0;
constexpr u32 FCOUNT = 0x0A4;
constexpr u32 FRESTART = 0x0A8;
constexpr u32 HRESTART = 0x0AC;
constexpr u32 VRESTART = 0x0B0;
constexpr u32 SYNC_SIZE = 0x0B4;
constexpr u32 TV_PLL_FINE_CNTL = 0x0B8;
constexpr u32 CRT_PLL_FINE_CNTL = 0x0BC;
constexpr u32 TV_PLL_CNTL = 0x0C0;
constexpr u32 CRT_PLL_CNTL = 0x0C4;
constexpr u32 PLL_CNTL0 = 0x0C8;
constexpr u32 CLOCK_SEL_CNTL = 0x0D0;
constexpr u32 L54_PLL_FINE_CNTL = 0x0F4;
constexpr u32 L54_DTO_INCREMENTS = 0x0F8;
constexpr u32 PLL_CNTL1 = 0x0FC;
constexpr u32 FRAME_LOCK_CNTL = 0x100;
constexpr u32 SYNC_LOCK_CNTL = 0x104;
constexpr u32 TVO_SYNC_PAT_ACCUM = 0x108;
constexpr u32 TVO_SYNC_THRESHOLD = 0x10C;
constexpr u32 TVO_SYNC_PAT_EXPECT = 0x110;
constexpr u32 DELAY_ONE_MAP_A = 0x114;
constexpr u32 DELAY_ONE_MAP_B = 0x118;
constexpr u32 DELAY_ZERO_MAP_A = 0x11C;
constexpr u32 DELAY_ZERO_MAP_B = 0x120;
constexpr u32 TVO_DATA_DELAY_A = 0x140;
constexpr u32 TVO_DATA_DELAY_B = 0x144;
// The host port of the FIFO memory: read data, write data and the index.
constexpr u32 HOST_READ_DATA = 0x180;
constexpr u32 HOST_WRITE_DATA = 0x184;
constexpr u32 HOST_RD_WT_CNTL = 0x188;
constexpr u32 VSCALER_CNTL1 = 0x1C0;
constexpr u32 TIMING_CNTL = 0x1C4;
constexpr u32 VSCALER_CNTL2 = 0x1C8;
constexpr u32 Y_FALL_CNTL = 0x1CC;
constexpr u32 Y_RISE_CNTL = 0x1D0;
constexpr u32 Y_SAW_TOOTH_CNTL = 0x1D4;
constexpr u32 UPSAMP_AND_GAIN_CNTL = 0x1E0;
constexpr u32 GAIN_LIMIT_SETTINGS = 0x1E4;
constexpr u32 LINEAR_GAIN_SETTINGS = 0x1E8;
constexpr u32 MODULATOR_CNTL1 = 0x200;
constexpr u32 MODULATOR_CNTL2 = 0x204;
constexpr u32 MV_MODE_CNTL = 0x208;
constexpr u32 MV_STRIPE_CNTL = 0x20C;
constexpr u32 MV_LEVEL_CNTL = 0x210;
constexpr u32 MV_LEVEL_CNTL2 = 0x214;
constexpr u32 PRE_DAC_MUX_CNTL = 0x240;
constexpr u32 DAC_CNTL = 0x280;
constexpr u32 CRC_CNTL = 0x2C0;
constexpr u32 VIDEO_PORT_SIG = 0x2C4;
constexpr u32 VBI_CC_CNTL = 0x2C8;
constexpr u32 VBI_EDS_CNTL = 0x2CC;
constexpr u32 VBI_20BIT_CNTL = 0x2D0;
constexpr u32 VBI_DTO_CNTL = 0x2D4;
constexpr u32 VBI_LEVEL_CNTL = 0x2D8;
constexpr u32 UV_ADR = 0x300;
constexpr u32 UPSAMP_COEFF0_0 = 0x340;  // the fifteen coefficients, one register every 4 up to 378h
constexpr u32 CRT_DTO_INCREMENTS = 0x394;
// Cleared before a signature read, as TV_VSYNC_DIFF_* are on the chip; the
// TV-out programming writes them as the vertical sync difference limits
// (0), its control (1) and the TV clock increments (2).
constexpr u32 SIG_CLEAR_0 = 0x3A4;
constexpr u32 SIG_CLEAR_1 = 0x3A0;
constexpr u32 SIG_CLEAR_2 = 0x390;
}  // namespace qrl_vip_tv

// PCI configuration space: byte offsets in a function's header.
namespace qrl_pcicfg {
constexpr u8 VENDOR = 0x00;
constexpr u8 DEVICE = 0x02;
constexpr u8 COMMAND = 0x04;
constexpr u8 STATUS = 0x06;
constexpr u8 REVISION = 0x08;
constexpr u8 SUBCLASS = 0x0A;  // a word read here is the class word
constexpr u8 CLASS = 0x0B;
constexpr u8 BASE_ADDRESS_0 = 0x10;  // the adapter's frame-buffer aperture
constexpr u8 BASE_ADDRESS_1 = 0x14;  // the adapter's I/O window; a bridge's register window
constexpr u8 BASE_ADDRESS_2 = 0x18;  // the adapter's register aperture
constexpr u8 SECONDARY_BUS = 0x19;   // of a PCI-to-PCI bridge
constexpr u8 BASE_ADDRESS_4 = 0x20;  // the adapter's register window
constexpr u8 CAPABILITIES = 0x34;    // pointer to the first capability
constexpr u8 AGP_CAPABILITY = 0x50;  // where an AGP adapter's capability list starts
// The configuration viewer's further offsets.
constexpr u8 PROG_IF = 0x09;
constexpr u8 HEADER_TYPE = 0x0E;
constexpr u8 IGP_CONTROL = 0x4C;  // the maker's integrated host bridge: bit 0 shows its function 1
}  // namespace qrl_pcicfg

// Legacy I/O ports.
namespace qrl_port {
constexpr u16 PIT_CHANNEL_0 = 0x40;
constexpr u16 PIT_MODE = 0x43;
constexpr u16 SEQ_INDEX = 0x3C4;
constexpr u16 SEQ_DATA = 0x3C5;
constexpr u16 GC_INDEX = 0x3CE;
constexpr u16 GC_DATA = 0x3CF;
constexpr u16 DAC_MASK = 0x3C6;      // read twice before every MSR access
constexpr u16 TIMEOUT_PROBE = 0x1FFF;  // a bus cycle an analyser can trigger on
// The monochrome adapter's CRTC pair, and the VGA's miscellaneous output
// register as it reads back.
constexpr u16 MONO_CRTC_INDEX = 0x3B4;
constexpr u16 MONO_CRTC_DATA = 0x3B5;
constexpr u16 MISC_OUTPUT_READ = 0x3CC;
}  // namespace qrl_port

// VGA registers behind the sequencer and graphics-controller index ports.
namespace qrl_vga {
constexpr u8 SEQ_MAP_MASK = 0x02;
constexpr u8 GC_READ_MAP = 0x04;
}  // namespace qrl_vga

// The VIP host port: graphics-chip registers that run single register
// cycles to the four devices on the VIP bus, and its bus master; the I2C
// engine and the GPIO lines of the DVI DDC pins.
namespace qrl_viph {
constexpr u32 GPIO_DVI_DDC = 0x0064;
constexpr u32 VIPH_REG_ADDR = 0x0080;
constexpr u32 VIPH_REG_DATA = 0x0084;
constexpr u32 I2C_CNTL_0 = 0x0090;
constexpr u32 I2C_CNTL_1 = 0x0094;
constexpr u32 I2C_DATA = 0x0098;
constexpr u32 DMA_VIP0_TABLE_ADDR = 0x0A20;
constexpr u32 DMA_VIP1_TABLE_ADDR = 0x0A30;
constexpr u32 DMA_VIP2_TABLE_ADDR = 0x0A40;
constexpr u32 DMA_VIP3_TABLE_ADDR = 0x0A50;
constexpr u32 VIPH_CH0_ADDR = 0x0C10;
constexpr u32 VIPH_CH1_ADDR = 0x0C14;
constexpr u32 VIPH_CH2_ADDR = 0x0C18;
constexpr u32 VIPH_CH3_ADDR = 0x0C1C;
constexpr u32 VIPH_CH0_SBCNT = 0x0C20;
constexpr u32 VIPH_CH1_SBCNT = 0x0C24;
constexpr u32 VIPH_CH2_SBCNT = 0x0C28;
constexpr u32 VIPH_CH3_SBCNT = 0x0C2C;
constexpr u32 VIPH_CH0_ABCNT = 0x0C30;
constexpr u32 VIPH_CH1_ABCNT = 0x0C34;
constexpr u32 VIPH_CH2_ABCNT = 0x0C38;
constexpr u32 VIPH_CH3_ABCNT = 0x0C3C;
constexpr u32 VIPH_CONTROL = 0x0C40;
constexpr u32 VIPH_DV_LAT = 0x0C44;
constexpr u32 VIPH_DMA_CHUNK = 0x0C48;
constexpr u32 VIPH_TIMEOUT_STAT = 0x0C50;
constexpr u32 VIPH_TIMEOUT_STAT_HOLD_BYTE = 0x0C53;  // bits 31..24, bit 0 = read-data hold
}  // namespace qrl_viph

// The video-decoder chip's registers: byte offsets in its VIP register space.
namespace qrl_decoder {
constexpr u32 VIP_VENDOR_DEVICE_ID = 0x000;
constexpr u32 VIP_REVISION_ID = 0x00C;
constexpr u32 I2C_SLVCNTL = 0x01C;
constexpr u32 GPIO_CNTL = 0x034;
constexpr u32 CLKOUT_GPIO_CNTL0 = 0x038;
constexpr u32 HOSTINTF_PORT_CNTL = 0x03C;
constexpr u32 MASTER_CNTL = 0x040;
constexpr u32 DSP_PLL_CNTL = 0x0BC;
constexpr u32 DSP_CLK_CONTROL = 0x0C0;
constexpr u32 PLL_CNTL0 = 0x0C8;
constexpr u32 CLOCK_SEL_CNTL = 0x0D0;
constexpr u32 VIN_PLL_CNTL = 0x0D4;
constexpr u32 AUD_PLL_CNTL = 0x0E0;
constexpr u32 AUD_CLK_DIVIDERS = 0x0E8;
constexpr u32 PLL_CNTL1 = 0x0FC;
constexpr u32 ADC_CNTL1 = 0x404;
constexpr u32 FORCE_FAST_CNTL = 0x5EC;
}  // namespace qrl_decoder

// The monochrome adapter's CRTC registers behind MONO_CRTC_INDEX.
namespace qrl_mono_crtc {
constexpr u8 CURSOR_START = 0x0A;
constexpr u8 CURSOR_LOCATION_LOW = 0x0F;
}  // namespace qrl_mono_crtc

// AGP: the capability registers of either end (offsets from the capability),
// and the chipsets' own configuration registers, by register layout.
namespace qrl_agp {
constexpr u8 CAP_ID = 0x02;
constexpr u8 CAP_VERSION = 0x02;
constexpr u8 CAP_STATUS = 0x04;
constexpr u8 CAP_COMMAND = 0x08;
constexpr u8 CAP_CTRL = 0x10;       // AGP 3.0: bit 7 GART cache on; +0x11 bit 0 aperture on
constexpr u8 CAP_APSIZE = 0x14;     // AGP 3.0 aperture size code, bits 8-11 inverted
constexpr u8 CAP_GARTLO = 0x18;     // AGP 3.0 GART base
constexpr u8 AMD_NB_CTRL = 0x40;    // AMD bridges of the AGP 3.0 layout
constexpr u8 AMD_MISC_DEVFN = 24 << 3 | 3;
constexpr u8 AMD_MISC_GART = 0x98;
constexpr u8 AMD_MISC_FLUSH = 0x9C;
constexpr u8 REG_GART_MMIO = 0x14;  // the BAR of the mapped GART registers (A6, R, A7)
// Intel and Micron.
constexpr u8 INTEL_AGPCTRL = 0xB0;
constexpr u8 INTEL_APSIZE = 0xB4;
constexpr u8 INTEL_ATTBASE = 0xB8;
constexpr u8 INTEL_NBXCFG = 0x51;
constexpr u8 MICRON_ENABLE = 0x50;
constexpr u8 MICRON_FLUSH = 0xBC;
// VIA.
constexpr u8 VIA_GARTCTRL = 0x80;
constexpr u8 VIA_APSIZE = 0x84;
constexpr u8 VIA_ATTBASE = 0x88;
// AMD 640 and RCC, AMD 751.
constexpr u8 A6_APSIZE = 0x8C;
constexpr u8 R_COMPANION_CTRL = 0x92;
constexpr u8 A7_APSIZE = 0xAC;
constexpr u8 A7_MODE = 0xB0;
constexpr u8 A7_CTRL = 0xB2;
// SiS.
constexpr u8 SIS_ATTBASE = 0x90;
constexpr u8 SIS_APSIZE = 0x94;
constexpr u8 SIS_TLBCTRL = 0x97;
constexpr u8 SIS_FLUSH = 0x98;
// ALi.
constexpr u8 ALI_ATTBASE = 0xBC;
constexpr u8 ALI_TLBCTRL = 0xC0;
constexpr u8 ALI_FLUSH = 0xC4;
constexpr u8 ALI_CACHE = 0xD0;
// Intel I815.
constexpr u8 I815_REVISION = 0x08;
}  // namespace qrl_agp

// Board identification: the straps and mode bits that tell memory type,
// clock source, device kind and EMU type.
namespace qrl_board_id {
constexpr u32 MEM_SDRAM_MODE_REG = 0x0158;  // bit 30: DDR memory (not the Pardo family)
constexpr u32 CONFIG_XSTRAP = 0x00E4;       // bits 5-4 multi-function kind, bit 1 4-pipe EMU, bit 14 downgraded
constexpr u32 HEADER_BYTE = 0x0F0E;         // HEADER: 8-bit mirror of the configuration header type
constexpr u32 PLL_PWRMGT_CNTL = 0x15;       // PLL index; bit 31: DDR memory (Pardo family)
}  // namespace qrl_board_id

// The 2D engine: its control registers, drawing registers, colours,
// scissors and the pitch/offset registers the engine set-up programs.
namespace qrl_2d {
constexpr u32 DST_OFFSET = 0x1404;
constexpr u32 DST_PITCH = 0x1408;
constexpr u32 DST_HEIGHT = 0x1410;
constexpr u32 SRC_Y_X = 0x1434;
constexpr u32 DST_Y_X = 0x1438;
constexpr u32 DST_HEIGHT_WIDTH = 0x143C;
constexpr u32 DP_GUI_MASTER_CNTL = 0x146C;
constexpr u32 BRUSH_Y_X = 0x1474;
constexpr u32 DP_BRUSH_BKGD_CLR = 0x1478;
constexpr u32 DP_BRUSH_FRGD_CLR = 0x147C;
constexpr u32 BRUSH_DATA0 = 0x1480;
constexpr u32 DST_X_Y = 0x1594;
constexpr u32 SRC_OFFSET = 0x15AC;
constexpr u32 SRC_PITCH = 0x15B0;
constexpr u32 CLR_CMP_CNTL = 0x15C0;
constexpr u32 CLR_CMP_CLR_SRC = 0x15C4;
constexpr u32 CLR_CMP_CLR_DST = 0x15C8;
constexpr u32 CLR_CMP_MSK = 0x15CC;
constexpr u32 DP_DST_ENDIAN = 0x15D0;
constexpr u32 DP_SRC_ENDIAN = 0x15D4;
constexpr u32 DP_SRC_FRGD_CLR = 0x15D8;
constexpr u32 DP_SRC_BKGD_CLR = 0x15DC;
constexpr u32 DST_LINE_START = 0x1600;
constexpr u32 DST_LINE_END = 0x1604;
constexpr u32 DST_LINE_PATCOUNT = 0x1608;
constexpr u32 DP_CNTL = 0x16C0;
constexpr u32 DP_DATATYPE = 0x16C4;
constexpr u32 DP_MIX = 0x16C8;
constexpr u32 DP_WRITE_MSK = 0x16CC;
constexpr u32 DP_CNTL_XDIR_YDIR_YMAJOR = 0x16D0;
constexpr u32 DEFAULT_PITCH_OFFSET = 0x16E0;
constexpr u32 DEFAULT_SC_BOTTOM_RIGHT = 0x16E8;
constexpr u32 SC_TOP_LEFT = 0x16EC;
constexpr u32 SC_BOTTOM_RIGHT = 0x16F0;
constexpr u32 SRC_SC_BOTTOM_RIGHT = 0x16F4;
constexpr u32 DST_TILE = 0x1700;
constexpr u32 SRC_TILE = 0x1704;
constexpr u32 HOST_DATA0 = 0x17C0;
constexpr u32 HOST_DATA_LAST = 0x17E0;
constexpr u32 RE_SCISSOR_TL_0 = 0x1CD8;
constexpr u32 RE_SCISSOR_BR_0 = 0x1CDC;
constexpr u32 RE_SCISSOR_TL_1 = 0x1CE0;
constexpr u32 RE_SCISSOR_BR_1 = 0x1CE4;
constexpr u32 RE_SCISSOR_TL_2 = 0x1CE8;
constexpr u32 RE_SCISSOR_BR_2 = 0x1CEC;
constexpr u32 RE_AUX_SCISSOR_CNTL = 0x26F0;
}  // namespace qrl_2d

// The IDCT and motion-compensation unit.
namespace qrl_idct {
constexpr u32 PP_SRC_OFFSET_0 = 0x1840;
constexpr u32 PP_SRC_OFFSET_1 = 0x1844;
constexpr u32 SE_MC_SRC2_CNTL = 0x19D4;
constexpr u32 SE_MC_SRC1_CNTL = 0x19D8;
constexpr u32 SE_MC_DST_CNTL = 0x19DC;
constexpr u32 SE_MC_CNTL_START = 0x19E0;
constexpr u32 RB3D_COLOROFFSET = 0x1C40;
constexpr u32 RB3D_COLORPITCH = 0x1C48;
constexpr u32 IDCT_RUNS = 0x1F80;
constexpr u32 IDCT_LEVELS = 0x1F84;
constexpr u32 IDCT_CONTROL = 0x1FBC;
}  // namespace qrl_idct
