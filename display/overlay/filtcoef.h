// The four-tap filter coefficients of the overlay: 76 rows indexed by the
// effective scale factor (row i serves 0.25 + i / 100, row 75 the factor
// 1.0), five sets of four taps a row from the whole-pixel phase (set 0) to
// the half-pixel phase (set 4), and the choice of row and filter switches.
#pragma once
#include <array>

#include "display/overlay/regimage.h"
#include "inc/qrl_types.h"

constexpr int COEF_ROWS = 76;
struct CoefRow {
    i8 set[5][4];
};
extern const std::array<CoefRow, COEF_ROWS> FILTER_COEFFICIENTS;

// The switches h* and v* are 1 for a stage left unfiltered; the step codes
// of a plane that steps horizontally leave its vertical stage without
// coefficients (two taps).  The increments count against the ratio
// divisors, in percent.
void FilterCoef(u16 format, u32 p1_h_inc, u32 p23_h_inc, u32 v_inc, u16 p1_step_code, u16 p23_step_code,
                u16 horz_y_off, u16 horz_uv_off, u16 vert_y_off, u16 vert_uv_off, u16 horz_ratio_percent,
                u16 vert_ratio_percent, OV0_REGISTERS* image);
