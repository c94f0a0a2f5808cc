// One CRTC timing row of the mode table: the timing of a mode set with a
// specific refresh rate (BIOS mode 0x81).  The row is copied byte for byte to
// the video BIOS, so its layout is fixed at 30 bytes.
#pragma once
#include "inc/qrl_types.h"

#pragma pack(push, 1)
struct CRTC_TIMING {
    u16 bios_mode;     // video BIOS mode number the timing stands for
    u16 flags;         // 128 in the mode table
    u16 kind;          // timing kind 0, 1 or 2
    u8 h_total;        // horizontal total - 1, in characters of 8 pixels
    u8 h_disp;         // horizontal display end - 1, in characters
    u8 h_sync_strt;    // horizontal sync start - 1, in characters
    u8 h_sync_wid;     // horizontal sync width, polarity in bit 7
    u16 v_total;       // vertical total - 1, in lines
    u16 v_disp;        // vertical display end - 1, in lines
    u16 v_sync_strt;   // vertical sync start - 1, in lines
    u16 v_sync_wid;    // vertical sync width, polarity in bit 7
    u16 pixel_clock;   // pixel clock in units of 10 kHz
    u8 reserved[10];   // zero
};
#pragma pack(pop)

static_assert(sizeof(CRTC_TIMING) == 30, "CRTC_TIMING is a 30-byte row");
