// The overlay scaler's services in their least form: the request record,
// the defaults, one packed surface shown unscaled in a destination window,
// the colour keys, the colour-space bit and the enable.  The overlay
// driver's model (scaler, fetcher, filters, gamma curves) replaces them.
#pragma once
#include "qrl_types.h"

// The overlay request: the fields the callers fill after ovl_set_defaults;
// the rest are the driver's defaults.
struct OVERLAY_REQUEST {
    u16 format;  // surface format code: 3 (555), 4 (565), 6 (32 bpp), 9 to 13 (YCbCr)
    u16 image_width, image_height;
    u16 src_x_start, src_x_end, src_y_start, src_y_end;
    double zoom_x_start, zoom_x_end, zoom_y_start, zoom_y_end;
    u16 dst_x_start, dst_x_end, dst_y_start, dst_y_end;  // inclusive, on the screen
    u32 base_offset;    // frame-buffer offset of the overlay buffers
    u32 buffer[6];      // buffer offsets from the base; 0 = derived
    u32 crtc;           // 0 the first CRTC
    // Defaults of ovl_set_defaults.
    u16 interlaced;     // the CRTC in use scans interlaced
    u16 clock_divider;  // bits 8-9 of PLL register 8
};

// Fills the defaults and points OV0_BASE_ADDR at the frame buffer's start in
// the card's address space.
void ovl_set_defaults(OVERLAY_REQUEST* request);
// Programs overlay 0 from the request and switches it on; results[0] is the
// first buffer's offset, results[1] its pitch in bytes, the others 0 here.
void ovl_configure(const OVERLAY_REQUEST* request, u32 results[8]);
void ovl_set_gamma(i8 curve);
void ovl_set_color_space(i16 mode, i16 format);
// OV0_KEY_CNTL := graphics | mix << 4 | video << 8, as the driver's own
// argument order has it.
void ovl_set_key_control(i8 video, i8 graphics, i8 mix);
void ovl_set_video_key(u8 low_red, u8 high_red, u8 low_green, u8 high_green, u8 low_blue, u8 high_blue);
void ovl_enable();
void ovl_disable();
