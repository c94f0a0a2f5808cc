// The overlay model's records: one static instance of each for the whole
// run, which the overlay driver resets, fills and links for every
// configuration.  Nothing is allocated while the driver uses them.
#pragma once
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"

struct OvlModel {
    HW_LIMITS limits;
    SURFACE_DESC surface_desc;
    SURFACE surface;
    OV0_REGISTERS image;  // never cleared by a run
};
extern OvlModel ovl_model;

// The records, the register image and every other piece of the model's
// state (trace log, terminate step) as at program start.
void ovl_model_reset_state();
