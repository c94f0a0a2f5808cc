// The overlay model's register image: one 32-bit word per register field of
// overlay scaler 0, filled by the stages and written into the registers by
// the last one.  The image is never cleared while the program runs: a field
// that no stage writes in a configuration keeps the value of the one before.
#pragma once
#include "inc/qrl_types.h"

struct OV0_REGISTERS {
    u32 dst_left, dst_right, dst_top, dst_bottom;  // destination on the display
    // First and last fetched pixel of each plane's line.
    u32 p1_left, p1_right, p2_left, p2_right, p3_left, p3_right;
    // Blank output lines above the picture minus 1, and the last source line,
    // of plane 1 and of planes 2/3.
    u32 p1_blank_top, p1_last_line, p23_blank_top, p23_last_line;
    u32 horz_mode, vert_mode;  // the filter record's mode switches
    u32 surface_format;
    u32 scale_bit5, scale_bit6, crtc_select;
    // Horizontal increments (4.12 fixed point), step codes and pre-decimation.
    u32 p1_h_inc, p23_h_inc, p1_step, p1_predecimate, p23_step, p23_predecimate;
    // Horizontal accumulator start: phase in 1/32 and whole-pixel start.
    u32 p1_h_phase, p1_h_start, p23_h_phase, p23_h_start;
    u32 v_inc;  // vertical increment, 4.12 fixed point
    // Lines-per-line limits (modulo 4) and vertical accumulator starts (1/32).
    u32 p1_max_lines, p1_v_accum, p23_max_lines, p23_v_accum;
    // 1 = stage unfiltered: horizontal plane 1, horizontal planes 2/3,
    // vertical plane 1, vertical planes 2/3.
    u32 filter_off[4];
    u32 coef[5][4];      // five coefficient sets of four taps
    u32 buf_base[6];     // video buffer addresses in fetch units
    u32 buf_chroma[6];   // 1 = the buffer holds subsampled chroma lines
    u32 pitch0, pitch1;  // fetch pitches of plane 1 and planes 2/3 in fetch units
    u32 flip_buffer, flip_bit3, flip_odd, flip_bit5, flip_toggle, flip_source, flip_bit16, flip_bit18, flip_bit19;
    u32 deint_pattern, deint_length;
    u32 timing_enable, adaptive_a, adaptive_b, adaptive_c, scale_bit13, scale_bit15;
    // Fields of OV0_TEMPORAL_DEINT_CNTL.
    u32 temporal_bit3, temporal_bits4_5, temporal_bit6, temporal_bit7, temporal_bits8_9, temporal_bits12_13,
        temporal_bit14, temporal_bit15, temporal_bits16_20, temporal_bit21;
    u32 dto_accum, dto_inc, dto_inc_high;  // flip-timing accumulator and increment
};
static_assert(sizeof(OV0_REGISTERS) == 103 * 4, "the register image holds 103 fields");
