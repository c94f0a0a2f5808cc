// The overlay model's records: one static instance of each for the whole
// run, which the overlay driver resets, fills and links for every
// configuration.  Nothing is allocated while the driver uses them.
#pragma once
#include "display/overlay/clipwind.h"
#include "display/overlay/fetcher.h"
#include "display/overlay/filter.h"
#include "display/overlay/filtmode.h"
#include "display/overlay/ov0systm.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "display/overlay/videobuf.h"
#include "display/overlay/zoomwind.h"

struct OvlModel {
    HW_LIMITS limits;
    SURFACE_DESC surface_desc;
    SURFACE surface;
    CLIP_PARAM clip_param;
    CLIP_WINDOW clip_window;
    ZOOM_PARAM zoom_param;
    ZOOM_WINDOW zoom_window;
    SCALE_RECT scale_rect;
    OV0_SYSTEM system;
    OV0_SYSTEM_RESULT system_result;  // the driver's copy, which the later stages link to
    FETCH_PARAM fetch_param;
    FILTER_PARAM filter_param;
    FILTER_MODE filter_mode;
    VIDEO_BUFFERS video_buffers;
    OV0_REGISTERS image;  // never cleared by a run
};
extern OvlModel ovl_model;

// The records, the register image and every other piece of the model's
// state (trace log, terminate step, display ratio, flip state) as at
// program start.
void ovl_model_reset_state();
