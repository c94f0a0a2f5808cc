// The eight surface formats of the overlay.  The code is the value of the
// surface-format field of OV0_SCALE_CNTL (bits 8-11); every stage of the
// model accepts exactly these codes and reports any other.
#pragma once
#include "inc/qrl_types.h"

struct OvlFormat {
    u16 code;
    u16 planes;
    u16 bytes_per_pixel;      // of plane 1
    u16 uv_bytes_per_sample;  // of a chroma sample
    u16 horz_uv_subsample;
    u16 vert_uv_subsample;
};

// RGB with 2 and 4 bytes per pixel, planar YUV with chroma 1/4 and 1/2 in
// each direction, packed YUV 4:2:2, and a luma plane with one plane of
// interleaved chroma pairs.
constexpr OvlFormat OVL_FORMATS[] = {
    {3, 1, 2, 0, 1, 1},  {4, 1, 2, 0, 1, 1},  {6, 1, 4, 0, 1, 1},  {9, 3, 1, 1, 4, 4},
    {10, 3, 1, 1, 2, 2}, {11, 1, 2, 2, 2, 1}, {12, 1, 2, 2, 2, 1}, {13, 2, 1, 2, 2, 2},
};

// The format's row, or null for a code outside the table.
constexpr const OvlFormat* ovl_format(u16 code) {
    for (const OvlFormat& f : OVL_FORMATS)
        if (f.code == code) return &f;
    return nullptr;
}

// The groups the stages tell apart: RGB, planar (separate chroma lines) and
// packed (one plane, RGB or 4:2:2).
constexpr bool ovl_is_rgb(u16 code) { return code == 3 || code == 4 || code == 6; }
constexpr bool ovl_is_planar(u16 code) { return code == 9 || code == 10 || code == 13; }
constexpr bool ovl_is_packed(u16 code) { return ovl_is_rgb(code) || code == 11 || code == 12; }
