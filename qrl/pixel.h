// Pixel formats, the standard colours, colour components and pixel values,
// frame-buffer addressing, CPU copies to and from the frame buffer, dword
// fills, single pixels and the shared scratch line.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

// Pixel-format codes.
constexpr i16 PIXFMT_DEFAULT = 0;
constexpr i16 PIXFMT_332 = 332;
constexpr i16 PIXFMT_555 = 555;
constexpr i16 PIXFMT_565 = 565;
constexpr i16 PIXFMT_4444 = 4444;
constexpr i16 PIXFMT_88 = 88;
constexpr i16 PIXFMT_10 = 10;
constexpr i16 PIXFMT_11 = 11;

// The 16 standard colours per depth and format (writable: the text-pattern
// test changes some of them).  Rows in this order:
enum QRL_COLOR_ROW : int {
    COLOR_ROW_8 = 0,     // 8 bpp, a format other than 332
    COLOR_ROW_8_332,     // 8 bpp, 332
    COLOR_ROW_16_555,
    COLOR_ROW_16_565,
    COLOR_ROW_24,        // 24 bpp, any format
    COLOR_ROW_32,        // 32 bpp, format 0
    COLOR_ROW_16_4444,
    COLOR_ROW_16_88,
    COLOR_ROW_32_10,
    COLOR_ROW_32_11,
    QRL_COLOR_ROWS
};
extern u32 QRL_std_colors[QRL_COLOR_ROWS][16];

// The shared scratch line.
constexpr u32 QRL_LINE_BUFFER_BYTES = 16384;
extern u8 QRL_line_buffer[QRL_LINE_BUFFER_BYTES];
void pixel_reset_state();  // the line buffer cleared, as at load time

void QRL_set_pixel_format(i16 code);
u32 QRL_get_color(int colour);
// component 0 blue, 1 green, 2 red.
u32 QRL_get_component(int component, u32 pixel);
u32 QRL_make_pixel(u32 red, u32 green, u32 blue);

// Frame-buffer offset of (x, y) in the current surface (surface offset added).
u32 QRL_pixel_address(i32 x, i32 y);
i16 QRL_bytes_per_line(i32 pixels);
u32 QRL_pixel_mask(const QRL_CFG* cfg);

// Copies between CPU memory and the frame buffer at a frame-buffer offset:
// 0 when bytes is 0 (nothing copied), else 1.
int QRL_cpu_to_fb(const void* source, u32 offset, u32 bytes);
int QRL_fb_to_cpu(void* destination, u32 offset, u32 bytes);

// Bytes of the memory aperture mapping from the frame-buffer pointer on
// (0 while nothing is mapped).
u32 QRL_fb_mapped_bytes();

// Fills video memory from surface offset + offset with the dword value,
// a count that is not a multiple of 4 rounded up to whole dwords; offset +
// bytes past the memory size is an assertion.
void QRL_clear_fb(u32 offset, u32 bytes, u32 value);
// Fills the visible surface (surface height lines of the pitch).
// Both fills write nothing past video memory nor past the mapping.
void QRL_fill_visible(u32 value);

void QRL_put_pixel(i32 x, i32 y, u32 colour, const QRL_CFG* cfg);
// Writes pixels copies of the colour into the line buffer; returns the bytes filled.
u32 QRL_fill_line_buffer(u32 colour, u32 pixels, const QRL_CFG* cfg);
