// The spectrum display of the captured-audio analysis on the 640 x 480
// screen with 256 colours: per channel a panel with its title, the waveform
// of its 512 samples, the spectrum of bins 0 to 255 and the six values
// found.  The second point is drawn over the first in colours of its own.
// Text sits in cells of 8 x 16 pixels counted from row 1, column 1 at the
// top left: each glyph of the shell's 8 x 14 font one line below its cell's
// top, on the cell cleared to colour 0.  Nothing is drawn outside the screen.
#pragma once
#include "inc/qrl_types.h"
#include "zelaudio/spectrum.h"

// The text cell.
constexpr i32 SPECTRUM_CELL_WIDTH = 8;
constexpr i32 SPECTRUM_CELL_HEIGHT = 16;
constexpr i32 SPECTRUM_GLYPH_TOP = 1;  // glyph line 0 in the cell

// Sets the screen's mode over the frame buffer at `frame_linear` (video
// memory offset 0); false when the video BIOS refuses the mode.
bool spectrum_open_screen(u32 frame_linear);
void spectrum_draw_line(u8 colour, i32 x0, i32 y0, i32 x1, i32 y1);
void spectrum_draw_text(u8 colour, i32 row, i32 column, const char* text);

// A channel's panel at point 1 or 2: title, waveform and spectrum, values.
void draw_channel_panel(const double* samples, const double* magnitudes, const SpectrumResult& r, int channel,
                        int point);
// The waveform and spectrum of a panel whose left edge is x0.
void draw_waveform_and_spectrum(const double* samples, const double* magnitudes, i32 x0, int point);

// No screen, as at load time.
void spectrum_canvas_reset_state();
