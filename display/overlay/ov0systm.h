// The overlay model's scaler system: the vertical and horizontal scale
// ratios between the zoom window and the destination, the vertical
// increment, whether the line buffers allow four-tap vertical filtering,
// and the display ratio by which a flat panel stretches the picture.
#pragma once
#include "display/overlay/clipwind.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "display/overlay/zoomwind.h"
#include "inc/qrl_types.h"

struct OV0_SYSTEM {
    const HW_LIMITS* Limits;
    const SCALE_RECT* ScaleRect;
    const SURFACE* Surface;
    const CLIP_WINDOW* ClipWindow;
    const ZOOM_WINDOW* ZoomWindow;
    u16 VertOutputDouble;          // nonzero: destination lines counted in pairs (interlaced display)
    u16 HorzOutputDouble;          // nonzero: destination pixels counted in pairs
    u16 DisallowFourTap;           // nonzero forces both four-tap flags of the result to 1
    u16 AllowPreDecimation;        // nonzero lets the horizontal input be halved below ratio 0.5
    u16 P1_MAX_LN_IN_PER_LN_OUT;   // most plane-1 input lines per output line, 1 to 4
    u16 P23_MAX_LN_IN_PER_LN_OUT;  // the same for planes 2 and 3
    u16 ScaleBit5;                 // also lifts the width check of formats 6, 11 and 12
    u16 ScaleBit6;
    u16 CrtcSelect;                // the display-ratio case: 0 flat-panel stretch, 1 none
    u8 HwAutoFlip;                 // 1: the hardware auto-flip drives the video buffers
};

struct OV0_SYSTEM_RESULT {
    double VScaleRatio;  // output lines per source line, display ratio included
    double HScaleRatio;  // output pixels per source pixel
    u32 V_INC;           // vertical increment, 4096 = 1.0
    u32 FilterVInc;      // V_INC, halved when the output lines are doubled
    i16 DisallowFourTapVertFiltering;    // 1: plane 1 cannot take four vertical taps
    i16 DisallowFourTapUVVertFiltering;  // 1: planes 2 and 3 cannot
    u32 P1_H_INC;        // horizontal increment of plane 1, 4096 = 1.0
    u16 P1StepCode;      // 0 to 5
    u32 P23_H_INC;
    u16 P23StepCode;
    u16 P1HUnit;         // rounding unit of plane 1's horizontal start: 4 when it steps, else 2
    u16 P1StepFactor;    // pixels per step: 2^(code - 1), 1 for code 0
    u16 P23HUnit;        // always 2
    u16 P23StepFactor;
    u16 P1PreDecimate, P23PreDecimate;  // 1: the horizontal input is halved before scaling
    u8 HwAutoFlip;
};

// No doubled output, four taps allowed, pre-decimation allowed, the line
// limits 2 and 1, software flipping.
void Ov0SystemDefaults(OV0_SYSTEM* system);
// The stage: fills the scaler fields of the register image and returns the
// result that the filter and buffer stages read.
OV0_SYSTEM_RESULT CalcOv0System(const OV0_SYSTEM* system, OV0_REGISTERS* image);

// The display ratio for the display case: 0 reads the flat panel's vertical
// stretch, 1 is no stretch, any other case keeps the ratio as it was.
void CalcDisplayRatio(u16 display_case);
double ApplyDisplayRatio(double value);
// Output lines per source line, the display ratio included; with v_inc the
// vertical increment too.
double CalcVScale(double top, double bottom, u16 dst_top, u16 dst_bottom, u16 log_v_decimation, u16 line_divisor,
                  u32* v_inc);
// Output pixels per source pixel, the output width rounded up after the
// divisor.
double CalcHScale(double left, double right, u16 dst_left, u16 dst_right, u16 pixel_divisor);
// The line-width checks against the octwords the overlay fetches for a line,
// which may also rule out four-tap vertical filtering.
void CheckOctwordWidths(const SURFACE* surface, const CLIP_WINDOW* clip, u16 max_octwords, i16* vert_flag,
                        i16* uv_flag, u16 scale_bit5);
// Rules out four-tap vertical filtering when a plane takes more input lines
// per output line than its limit.
void CalcScaleInverses(const SURFACE* surface, double v_scale_ratio, u16 p1_max_lines, u16 p23_max_lines,
                       i16* vert_flag, i16* uv_flag);

// The display ratio back at 1.0, as at program start.
void ov0systm_reset_state();
