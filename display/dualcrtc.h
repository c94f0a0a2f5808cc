// The dual-CRTC display block that adapter detection hangs on the
// configuration record, and the probe of the video BIOS's routing service.
#pragma once
#include "qrl_types.h"

struct DUALCRTC_BLOCK {
    i16 active;        // 1 between dualcrtc_open and dualcrtc_close
    i16 valid;         // 1 once a mode request has run since open (routing known)
    i16 target_crtc;   // the CRTC the library's mode set programs (2 only while CRTC2 is set)
    i16 current_crtc;  // the CRTC whose snapshot is in the configuration record
};
extern DUALCRTC_BLOCK dualcrtc_block;
void dualcrtc_reset_state();  // the block and the routing module as at load time

// Every piece of display state back to its load-time value.
void display_reset_state();

// Called once at the end of detect: 1 in no_bios_routing without the ROM or
// when the chip's routing service refuses its query, else 0.
void dualcrtc_detect();

// 1 when the video BIOS has no routing service.
extern i16 dualcrtc_no_bios_routing;

// Program-wide variant of the routing code: zellb's main selects
// DUALCRTC_VARIANT_LOOPBACK, every other program keeps the standard one.
enum DualcrtcVariant : i16 { DUALCRTC_VARIANT_STANDARD = 0, DUALCRTC_VARIANT_LOOPBACK = 1 };
extern DualcrtcVariant dualcrtc_variant;
