// The frame buffer moved to the memory aperture's physical base and back.
#pragma once
#include "inc/qrl_types.h"

struct QRL_CFG;

// restore 0: keeps MC_FB_LOCATION and DISPLAY_BASE_ADDR in *fb_location and
// *display_base and places the frame buffer at cfg's memory-aperture base;
// restore 1: writes the kept values back.  The display is off meanwhile.
void QRL_fb_switch(i16 restore, const QRL_CFG* cfg, u32* fb_location, u32* display_base);
