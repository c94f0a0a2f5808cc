// Clocks and PLLs, the CRTC timing of a mode, line pitch, refresh rate,
// millisecond delay and the system timer.  Clock values are doubles in Hz.
#pragma once
#include "qrl_types.h"

struct CRTC_TIMING;  // timing row of the mode table (crtc_timing.h)

// Display register offsets used by the clock, palette, drawing and mode-set
// code.
namespace qrl_disp {
constexpr u32 CRTC_GEN_CNTL = 0x0050;
constexpr u32 CRTC_EXT_CNTL = 0x0054;
constexpr u32 DAC_CNTL = 0x0058;
constexpr u32 CRTC_STATUS = 0x005C;
constexpr u32 DAC_CNTL2 = 0x007C;
constexpr u32 MEM_VGA_WP_SEL = 0x0038;
constexpr u32 MEM_VGA_RP_SEL = 0x003C;
constexpr u32 PALETTE_INDEX = 0x00B0;
constexpr u32 PALETTE_DATA = 0x00B4;
constexpr u32 PALETTE_30_DATA = 0x00B8;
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
constexpr u32 CRTC2_STATUS = 0x03FC;
}  // namespace qrl_disp

// PLL register numbers.
namespace qrl_pll {
constexpr u32 PPLL_CNTL = 0x02;
constexpr u32 PPLL_REF_DIV = 0x03;
constexpr u32 PPLL_DIV_0 = 0x04;
constexpr u32 VCLK_ECP_CNTL = 0x08;
constexpr u32 M_SPLL_REF_FB_DIV = 0x0A;
constexpr u32 SCLK_CNTL = 0x0D;
constexpr u32 MCLK_CNTL = 0x12;
constexpr u32 P2PLL_REF_DIV = 0x2B;
constexpr u32 P2PLL_DIV_0 = 0x2C;
}  // namespace qrl_pll

// The crystal used when the video ROM gives none (no ROM image at the
// segment, or a zero value in its PLL block): 27 MHz.
constexpr double QRL_DEFAULT_XTAL = 27000000.0;

// 1 when the adapter's PCI function starts its capability list with AGP.
int QRL_is_agp_card();
double QRL_bus_clock();

// Forced crystal in Hz; 0 returns to the ROM value.
void QRL_set_xtal(double frequency);

// No forced crystal, as at load time.
void clock_reset_state();
double QRL_xtal_freq();

double QRL_ppll_vco();
double QRL_ppll_clock();
double QRL_p2pll_vco();
double QRL_p2pll_clock();
double QRL_spll_vco();
double QRL_sclk();
double QRL_mpll_vco();
double QRL_mclk();

// Chooses and programs pixel-PLL dividers for the target; returns the clock
// programmed (0 and nothing written when no post divider fits the VCO).
double QRL_ppll_search(double target);

// Programs a mode's CRTC timing and pixel clock from a timing row; pixel
// width is the CRTC pixel-width code 1-8.
void QRL_set_pixel_clock(const CRTC_TIMING* timing, i16 pixel_width);


void QRL_calc_pitch(i16 xres, i16 bpp, u32 flags, i16* pitch, i16* alignment);
// The same for a record depth given (the mode set checks the pitch a mode
// will get before it records the mode's depth).
void QRL_calc_pitch_at_depth(i16 xres, i16 bpp, u32 flags, i16 record_depth, i16* pitch, i16* alignment);
u32 QRL_calc_refresh(u16 displayed_chars, u16 total_chars, u16 displayed_lines, u16 total_lines,
                     u32 pixel_clock);

void QRL_delay_ms(u32 milliseconds);
u16 QRL_pit_counter();
