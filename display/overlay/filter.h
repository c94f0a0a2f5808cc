// The overlay model's filter stage: the start phases of the horizontal and
// vertical accumulators, and the switches and coefficients of the four-tap
// filters (display/overlay/filtcoef.h).
#pragma once
#include "display/overlay/clipwind.h"
#include "display/overlay/ov0systm.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "display/overlay/zoomwind.h"

struct FILTER_PARAM {
    const SURFACE* Surface;
    const CLIP_WINDOW* ClipWindow;
    const ZOOM_WINDOW* ZoomWindow;
    const OV0_SYSTEM_RESULT* SystemResult;  // the driver's copy of the scaler result
    u16 HorzMode;          // bit 2 of OV0_SCALE_CNTL; also both horizontal stages unfiltered, phases half a pixel on
    u16 VertMode;          // bit 3; also both vertical stages unfiltered
    u16 HorzYFilterOff;    // nonzero: that stage unfiltered
    u16 HorzUVFilterOff;
    u16 VertYFilterOff;
    u16 VertUVFilterOff;
    u16 HorzRatioPercent;  // divisor, in percent, of the horizontal increments in the coefficient choice
    u16 VertRatioPercent;  // the same of the vertical increment
};

// Both modes 0, every stage filtered, both ratio divisors 100.
void FilterParamDefaults(FILTER_PARAM* param);
// The stage: modes, accumulator starts, filter switches and coefficients.
void SetupFilter(const FILTER_PARAM* param, OV0_REGISTERS* image);
// The vertical accumulator starts; the buffer stage runs it again for every
// flip of a field picture.
void CalcFilter(const FILTER_PARAM* param, OV0_REGISTERS* image);

// An accumulator start: the whole-pixel start value and the phase fraction
// for the source position start, the first fetched line or pixel, the
// increment, the rounding unit of the fetch, the half-step switch and the
// filter's taps.
struct FilterPhase {
    i32 start;
    double fraction;
};
FilterPhase CalcFilterPhase(double start, i16 first, double increment, u16 unit, u16 half, u16 taps);

// The low n + 1 bits of value as a signed number, n from 0 to 7.
i32 SignExtend(u32 value, u16 sign_bit);
