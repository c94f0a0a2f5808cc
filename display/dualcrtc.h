// The dual-CRTC display block: the least of the display-routing code that
// adapter detection needs.
#pragma once
#include "qrl_types.h"

struct DUALCRTC_BLOCK {
    i16 state;      // 1 after detect: routing code active; 2 read by the mode set
    i16 available;  // display routing found through the video BIOS
    i16 variant;    // 2 on adapters with a second display controller, else 1
};
extern DUALCRTC_BLOCK dualcrtc_block;
void dualcrtc_reset_state();  // the block cleared, as at load time

// Every piece of display state back to its load-time value.
void display_reset_state();

// Called once at the end of detect.
void dualcrtc_detect();
