// The hardware cursors of the two CRTCs in their least form: each call is
// kept in the CRTC's cursor state, and no register is written yet.
#pragma once
#include "inc/qrl_types.h"

struct HWCURSOR_STATE {
    i32 x, y;                // hot-spot position
    u32 color0, color1;      // 24-bit RGB
    u32 offset;              // frame-buffer offset of the image
    i16 width, height, hot_x, hot_y;
    i16 enabled;
    int defines;             // number of accepted definitions
};
extern HWCURSOR_STATE hwcursor_state;   // CRTC1
extern HWCURSOR_STATE hwcur2_state;     // CRTC2

void hwcursor_set_colors(u32 color0, u32 color1);
// Width and height 1 to 64 with the hot spot inside; else 0, nothing changes.
int hwcursor_define(u32 offset, i16 width, i16 height, i16 hot_x, i16 hot_y, u32 color0, u32 color1,
                    const u8* image);
void hwcursor_enable();
void hwcursor_disable();
void hwcursor_set_position(i32 x, i32 y);

void hwcur2_set_colors(u32 color0, u32 color1);
int hwcur2_define(u32 offset, i16 width, i16 height, i16 hot_x, i16 hot_y, u32 color0, u32 color1,
                  const u8* image);
void hwcur2_enable();
void hwcur2_disable();
void hwcur2_set_position(i32 x, i32 y);

// Both cursor states cleared, as at load time.
void hwcursor_reset_state();
