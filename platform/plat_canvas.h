// The graphics screen of a DOS graphics library, as the audio program's
// spectrum display uses it: the VESA mode 0x101 (640 x 480, one byte a
// pixel, 256 palette colours) set through the video BIOS, and pixels,
// lines, filled boxes and bitmap glyphs in palette colours written straight
// into the linear frame buffer the program has mapped.  The screen starts
// at the frame buffer's first byte, one 640-byte line after the other.
// Whatever falls outside the 640 x 480 screen is dropped.
#pragma once
#include "inc/qrl_types.h"

struct PlatCanvas {
    u32 frame = 0;  // linear address of the top-left pixel; 0: no screen
    i32 width = 0, height = 0;
    i32 pitch = 0;  // bytes from one line to the next
};

constexpr u16 PLAT_CANVAS_VESA_MODE = 0x101;
constexpr i32 PLAT_CANVAS_WIDTH = 640;
constexpr i32 PLAT_CANVAS_HEIGHT = 480;

// Sets the mode (int 10h AX = 4F02h, BX = 0x101), which clears the screen
// and loads the standard 256-colour palette.  True, with `out` describing
// the screen at `frame_linear`, when the BIOS answers AX = 004Fh; false,
// with `out` empty, otherwise.
bool plat_canvas_open(u32 frame_linear, PlatCanvas* out);

void plat_canvas_pixel(const PlatCanvas& c, i32 x, i32 y, u8 colour);
// Every pixel of the line from (x0, y0) to (x1, y1), both ends included.
void plat_canvas_line(const PlatCanvas& c, i32 x0, i32 y0, i32 x1, i32 y1, u8 colour);
void plat_canvas_fill(const PlatCanvas& c, i32 x, i32 y, i32 width, i32 height, u8 colour);
// A bitmap glyph with its top-left corner at (x, y): width x height bits,
// row after row with no padding between rows, most significant bit first;
// set bits in `colour`, clear bits left as they are.
void plat_canvas_glyph(const PlatCanvas& c, i32 x, i32 y, const u8* bits, i32 width, i32 height, u8 colour);
