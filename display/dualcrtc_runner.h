// The dual-CRTC display services the shell's runners call around every mode:
// open and close of the block, the mode request of both CRTCs, the choice of
// the current CRTC and the display routing read from the video BIOS.
//
// This build drives CRTC1 only: a request that puts an output on CRTC2 is not
// set, and the routing read back is always the BIOS default (CRT on CRTC1).
#pragma once
#include "qrl_types.h"

struct CRTC_TIMING;

// Display routing: each output 0 off, 1 CRTC1, 2 CRTC2 (TV also 3 and 4:
// through the second DAC on CRTC1 and CRTC2), then the two LCD expansion
// words (bit 4 lifts the panel-size limit of its dimension; a word above
// 0xFFFF gives the limit in its high 16 bits).
struct DUALCRTC_ROUTING {
    i16 crt;
    i16 tv;
    i16 ext_tv;
    i16 tmds;
    i16 ext_tmds;
    i16 lvds;
    u32 lcd_expansion[2];  // width, height
};

// One CRTC's half of a mode request.
struct DUALCRTC_MODE {
    i16 xres, yres;
    i16 bpp;
    i16 variant;          // pixel-format variant
    i16 virtual_width;
    i16 unused1;
    u32 offset;           // display offset in video memory
    u32 flags;            // mode-set flags; bit 0 is set by the mode set itself
    i16 bios_mode;
    i16 unused2;
    CRTC_TIMING* timing;
    i16 arg1;             // the last two arguments of the mode set (0xFFFF, 0)
    i16 arg2;
};

struct DUALCRTC_MODESET {
    DUALCRTC_MODE crtc1;
    DUALCRTC_MODE crtc2;
    DUALCRTC_ROUTING routing;
};

// Results of dualcrtc_openmode besides the mode set's own.
constexpr i16 DUALCRTC_NO_BLOCK = 0;
constexpr i16 DUALCRTC_NOT_OPEN = 8;
constexpr i16 DUALCRTC_CONFLICT = 9;
constexpr i16 DUALCRTC_TOO_BIG_BOTH = 11;
constexpr i16 DUALCRTC_TV_TOO_WIDE = 12;
constexpr i16 DUALCRTC_PANEL_TOO_BIG = 13;

// 1 when the current configuration record has the dual-CRTC display block.
i16 dualcrtc_present();
i16 dualcrtc_open();
i16 dualcrtc_close();
i16 dualcrtc_openmode(DUALCRTC_MODESET* request);
i16 dualcrtc_select_crtc1();
i16 dualcrtc_select_crtc2();
i16 dualcrtc_current_crtc();
void dualcrtc_read_routing(DUALCRTC_ROUTING* routing);

// The block closed, CRTC1 current and no snapshot, as at load time.
void dualcrtc_runner_reset_state();
