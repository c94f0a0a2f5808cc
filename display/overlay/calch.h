// The horizontal increments of the overlay: for the scale ratio, the first
// row of the format's table whose fetch the hardware can do gives the step
// (pixel skipping), the pre-decimation and the increments of plane 1 and of
// planes 2 and 3.
#pragma once
#include "display/overlay/ov0systm.h"
#include "inc/qrl_types.h"

// One row of the horizontal-increment table: the plane weights, whose sum
// over 16 is the least ratio of the row, the four-tap filtering the row
// needs, and its step codes.
struct CalcHRow {
    double P1Weight, P2Weight, P3Weight;
    i16 FourTapVertOff, FourTapUVVertOff, FourTapVertAny, FourTapUVVertAny;
    i16 P1StepCode, P23StepCode;
};
// Six format groups of 13 rows; a group ends with a row whose P1Weight is 0.
constexpr int CALCH_GROUPS = 6;
constexpr int CALCH_ROWS = 13;
extern const CalcHRow CALCH_TABLE[CALCH_GROUPS][CALCH_ROWS];

// Fills P1_H_INC, P23_H_INC, the step codes and factors, P1HUnit and the
// pre-decimation flags of the result.
void Calc_H_INC_STEP_BY(u16 format, double H_scale_ratio, i16 DisallowFourTapVertFiltering,
                        i16 DisallowFourTapUVVertFiltering, u16 allow_predecimation, OV0_SYSTEM_RESULT* result);
