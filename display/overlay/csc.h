// The overlay's colour-space conversion: the overlay scaler's 3 x 4
// transform (OV0_LIN_TRANS_A to _F) switched off, loaded with a fixed
// transform for the surface format, or built from picture controls, a
// conversion case and a colour-standard selection; and the display block's
// graphics and video transforms built the same way.
//
// On the YUV side vectors are (Y, U, V); on the RGB side (G, B, R).  Row 0
// of a transform goes to the registers' C/D pair, row 1 to E/F and row 2 to
// A/B, so A/B carry red, C/D green and E/F blue.
#pragma once
#include "display/overlay/cscmath.h"
#include "inc/qrl_types.h"

// The picture controls.  The conversion limits them to their ranges and
// writes the limited values back: contrast and both saturations 0.25 to
// 1.75, hue -360 to 360 degrees, brightness -1 to 1.
struct CSC_CONTROLS {
    double contrast;      // gain of Y
    double saturation_u;  // gain of U
    double saturation_v;  // gain of V
    double hue;           // mixes U and V
    double brightness;    // added to Y as brightness x 2048
};

// Mode 0: the conversion bypassed (bit 28 of OV0_SCALE_CNTL set), the
// transform left as it is.  Mode 1: bit 28 cleared, then the identity for
// the RGB formats 3, 4 and 6 or the fixed YUV-to-RGB transform for formats 9
// to 13; other formats get no transform.  Mode 2: the conversion tables
// computed, then bit 28 cleared.  Other modes do nothing.
void ovl_set_color_space(u8 mode, u32 format);
// The transform of the conversion case (0 YUV to RGB, 1 RGB to YUV, 2 YUV
// to YUV, 3 RGB to RGB) and selection (0 to 3: BT.601 or BT.709, each with
// two ranges) for the controls, written to OV0_LIN_TRANS_A to _F.
void ovl_csc_program(int conversion, int selection, CSC_CONTROLS* controls);
// The same for the display block's graphics (target 0) or video (target 1)
// transform, with the offsets lowered when either CRTC merges its output;
// another target computes and writes nothing.
void ovl_csc_compute(int target, int conversion, int selection, CSC_CONTROLS* controls);

// The conversion tables: per selection the forward transform T (range x
// standard, from (G, B, R) to (Y, U, V)) and its inverse Ti.  Zero until
// csc_init_tables runs; cases 0, 1 and 3 read them, case 2 does not.
struct CscTables {
    Mat3 T[4];
    Mat3 Ti[4];
};
extern CscTables csc_tables;
void csc_init_tables();

// The steps of a conversion: the controls limited in place and turned into
// the control matrix C = contrast x saturation x hue and the offset o; then
// the case's transform [M | offset].
void csc_clamp_controls(CSC_CONTROLS* controls, Mat3 c, Vec3 o);
void csc_hue_matrix(double hue, Mat3 out);
void csc_contrast_matrix(double contrast, Mat3 out);
void csc_saturation_matrix(double saturation_u, double saturation_v, Mat3 out);
void csc_brightness_offset(double brightness, Vec3 out);
void csc_case0(int selection, CSC_CONTROLS* controls, Mat34 out);
void csc_case1(int selection, CSC_CONTROLS* controls, Mat34 out);
void csc_case2(int selection, CSC_CONTROLS* controls, Mat34 out);
void csc_case3(int selection, CSC_CONTROLS* controls, Mat34 out);
// The case's step; a case or selection outside 0 to 3 ends in the library's
// assertion.
void csc_build(int conversion, int selection, CSC_CONTROLS* controls, Mat34 out);

// The conversion tables back at zero, as at program start.
void csc_reset_state();
