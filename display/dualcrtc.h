// The dual-CRTC display block that adapter detection hangs on the
// configuration record (its record is declared with the record in
// qrl/cfg.h), and the probe of the video BIOS's routing service.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

extern DUALCRTC_BLOCK dualcrtc_block;
void dualcrtc_reset_state();  // the block and the routing module as at load time

// The display code's services to the library (the routing block, the
// routing probe and read, the TV-out programming and the hardware cursors)
// installed in its hooks; a program that sets modes calls it at start.
void display_install();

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
