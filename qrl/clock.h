// Clocks and PLLs, the CRTC timing of a mode, line pitch, refresh rate,
// millisecond delay and the system timer.  Clock values are doubles in Hz.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

struct CRTC_TIMING;  // timing row of the mode table (crtc_timing.h)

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
// width is the CRTC pixel-width code 1-8.  A mode that the display routing
// sends to the TV encoder is handed to the TV-out programming; the result
// says which did it, or that the TV-out programming failed and nothing was
// written.
QrlTvClock QRL_set_pixel_clock(const CRTC_TIMING* timing, i16 pixel_width);


void QRL_calc_pitch(i16 xres, i16 bpp, u32 flags, i16* pitch, i16* alignment);
// The same for a record depth given (the mode set checks the pitch a mode
// will get before it records the mode's depth).
void QRL_calc_pitch_at_depth(i16 xres, i16 bpp, u32 flags, i16 record_depth, i16* pitch, i16* alignment);
u32 QRL_calc_refresh(u16 displayed_chars, u16 total_chars, u16 displayed_lines, u16 total_lines,
                     u32 pixel_clock);

void QRL_delay_ms(u32 milliseconds);
u16 QRL_pit_counter();
