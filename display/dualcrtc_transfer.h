// The CRTC2 mode transfer: the library's mode set programs the CRTC1 side,
// so a CRTC2 mode is set there first, its state captured into a TV-out
// parameter record, and the record written into CRTC2's registers, the
// second pixel PLL, the panel outputs and the TV encoders on CRTC2.
#pragma once
#include "display/tvout.h"

struct DUALCRTC_ROUTING;

// The captured CRTC state of the last CRTC2 mode set; fields a capture
// skips keep what an earlier capture put there.
extern CRTC_PARAMETERS dualcrtc_crtc_state;

// Fills the record from the CRTC1-side registers and, by the outputs the
// routing puts on CRTC2, from the panel registers and the TV encoders
// (their FIFO memory included).
void dualcrtc_capture_crtc_state(const DUALCRTC_ROUTING* routing, CRTC_PARAMETERS* params);

// Writes the record into the CRTC2 side: second pixel PLL, timing (centred
// on the panel when CRTC_MORE_CNTL bits 0-3 were set), control, pitch,
// overscan and the outputs the routing puts on CRTC2.
void dualcrtc_transfer_to_crtc2(const DUALCRTC_ROUTING* routing, const CRTC_PARAMETERS* params);

// The record as at load time.
void dualcrtc_transfer_reset_state();
