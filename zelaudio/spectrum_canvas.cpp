// The spectrum display: the screen, text in cells, and the channel panels.
#include "zelaudio/spectrum_canvas.h"

#include <cmath>
#include <cstdio>

#include "platform/plat_canvas.h"
#include "shell/fonts.h"

namespace {
// Draws the analysis of one channel and one sample point at a time onto a single shared canvas.
// spectrum_open_screen fills that canvas and has to succeed before anything is drawn.
// draw_channel_panel then lays down the title, the waveform, the spectrum and the values in that
// order, with lines and text passing through the two public drawing functions. The channel, 0 or
// 1, picks positions, and the point, 1 or 2, picks colours through point - 1.
PlatCanvas screen;

// Palette indices of the standard palette.
constexpr u8 COLOUR_FRAME = 7;      // axes, titles and values: light grey
constexpr u8 COLOUR_ZERO_LINE = 1;  // blue
constexpr u8 COLOUR_WAVEFORM[2] = {4, 2};  // point 1 red, point 2 green
constexpr u8 COLOUR_SPECTRUM[2] = {9, 3};  // point 1 light blue, point 2 cyan
constexpr u8 COLOUR_BACKGROUND = 0;

// A panel by channel.
constexpr i32 PANEL_X0[2] = {10, 320};
constexpr i32 TITLE_ROW = 1;
constexpr i32 TITLE_COLUMN[2] = {10, 47};
// Row 17 starts at y = 256, inside the spectrum's area, so the six value rows overlay its upper
// part.
constexpr i32 VALUES_ROW = 17;
constexpr i32 VALUES_COLUMN[2] = {5, 43};
constexpr const char* TITLE_FORMAT[2] = {"Left Channel[%x]", "Right Channel[%x]"};

// Within a panel.
constexpr i32 AXIS_LENGTH = 260;
constexpr i32 WAVE_TOP = 10;
constexpr i32 WAVE_AXIS_Y = 230;
constexpr i32 WAVE_ZERO_Y = 120;
// A sample of 0.5 lies 100 pixels above the zero line, at y = 20; the axis top at y = 10 matches
// 0.55.
constexpr double WAVE_SCALE = 200.0;
constexpr i32 SPECTRUM_TOP = 250;
constexpr i32 SPECTRUM_AXIS_Y = 470;
// One line above the axis, so the bars never paint over it.
constexpr i32 SPECTRUM_BASE_Y = 469;
constexpr i32 SPECTRUM_SCALE = 2;

// A measured value as a whole screen distance: truncated, kept far enough
// inside the integers that the drawing only clips it.
i32 screen_units(double v) {
    constexpr double LIMIT = 1.0e6;
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(v > -LIMIT)) return static_cast<i32>(-LIMIT);
    if (v > LIMIT) return static_cast<i32>(LIMIT);
    return static_cast<i32>(v);
}

void draw_axes(i32 x0, i32 top, i32 axis_y) {
    spectrum_draw_line(COLOUR_FRAME, x0, top, x0, axis_y);
    spectrum_draw_line(COLOUR_FRAME, x0, axis_y, x0 + AXIS_LENGTH, axis_y);
}

void draw_waveform(const double* samples, i32 x0, int point) {
    draw_axes(x0, WAVE_TOP, WAVE_AXIS_Y);
    spectrum_draw_line(COLOUR_ZERO_LINE, x0 + 1, WAVE_ZERO_Y, x0 + AXIS_LENGTH, WAVE_ZERO_Y);
    // Two neighbouring samples share a column, so 512 samples fill 256 columns from x0 + 1. Screen
    // y grows downwards, hence the subtraction.
    for (i32 i = 0; i < SPECTRUM_POINTS; ++i)
        plat_canvas_pixel(screen, x0 + 1 + i / 2, WAVE_ZERO_Y - screen_units(samples[i] * WAVE_SCALE),
                          COLOUR_WAVEFORM[point - 1]);
}

void draw_spectrum(const double* magnitudes, i32 x0, int point) {
    draw_axes(x0, SPECTRUM_TOP, SPECTRUM_AXIS_Y);
    for (i32 bin = 0; bin < SPECTRUM_HALF; ++bin) {
        // Truncation comes before doubling, so 3.7 gives a height of 6 and a top of 463. A zero
        // magnitude still leaves one pixel on the base line.
        const i32 top = SPECTRUM_BASE_Y - SPECTRUM_SCALE * screen_units(magnitudes[bin]);
        spectrum_draw_line(COLOUR_SPECTRUM[point - 1], x0 + 1 + bin, top, x0 + 1 + bin, SPECTRUM_BASE_Y);
    }
}

void draw_values(const SpectrumResult& r, int channel) {
    struct Line {
        const char* format;
        double value;
    };
    // Each format takes exactly one double, which the loop below depends on.
    const Line lines[] = {
        {"Main amp.=%6.1f", r.main_amplitude},
        {"Main freq.=%6.1fHz", r.main_frequency},
        {"Max harmonic amp.=%6.1f", r.max_harmonic_amplitude},
        {"Max harmonic freq.=%6.1fHz", r.max_harmonic_frequency},
        {"3rd harmonic amp.=%6.1f", r.third_harmonic_amplitude},
        {"3rd harmonic freq.=%6.1fHz", r.third_harmonic_frequency},
    };
    i32 row = VALUES_ROW;
    for (const Line& l : lines) {
        char text[64];
        std::snprintf(text, sizeof text, l.format, l.value);
        spectrum_draw_text(COLOUR_FRAME, row++, VALUES_COLUMN[channel], text);
    }
}
}  // namespace

bool spectrum_open_screen(u32 frame_linear) { return plat_canvas_open(frame_linear, &screen); }

void spectrum_draw_line(u8 colour, i32 x0, i32 y0, i32 x1, i32 y1) {
    plat_canvas_line(screen, x0, y0, x1, y1, colour);
}

void spectrum_draw_text(u8 colour, i32 row, i32 column, const char* text) {
    const FONT_DESC* font = font_8x14();
    // Rows and columns count from 1, so row 1, column 10 starts at x = 72, y = 0.
    i32 x = (column - 1) * SPECTRUM_CELL_WIDTH;
    const i32 y = (row - 1) * SPECTRUM_CELL_HEIGHT;
    // Unsigned characters keep codes above 127 from becoming negative indices into the font's
    // offsets.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        plat_canvas_fill(screen, x, y, SPECTRUM_CELL_WIDTH, SPECTRUM_CELL_HEIGHT, COLOUR_BACKGROUND);
        plat_canvas_glyph(screen, x, y + SPECTRUM_GLYPH_TOP, font->bitmap + font->offsets[*c], font->width,
                          font->height, colour);
        x += SPECTRUM_CELL_WIDTH;
    }
}

void draw_waveform_and_spectrum(const double* samples, const double* magnitudes, i32 x0, int point) {
    draw_waveform(samples, x0, point);
    draw_spectrum(magnitudes, x0, point);
}

void draw_channel_panel(const double* samples, const double* magnitudes, const SpectrumResult& r, int channel,
                        int point) {
    char title[32];
    std::snprintf(title, sizeof title, TITLE_FORMAT[channel], static_cast<unsigned>(point));
    spectrum_draw_text(COLOUR_FRAME, TITLE_ROW, TITLE_COLUMN[channel], title);
    draw_waveform_and_spectrum(samples, magnitudes, PANEL_X0[channel], point);
    // Comes last so that the text cells cover the spectrum bars and not the reverse.
    draw_values(r, channel);
}

void spectrum_canvas_reset_state() { screen = PlatCanvas{}; }
