// The 3D library facade: the current 3D library object and one free function
// per operation of Primlib_3d that calls it on the current object.
#pragma once
#include "primlib_3d.h"
#include "qrl_types.h"

// The current object; null until a library is selected.
Primlib_3d* plb_3d_current();
// Makes a test's object the current one.
void plb_3d_test_set_current(Primlib_3d* lib);
void plb_3d_reset_state();

void set_viewport_offset_bias(float x, float y, float z);
void set_viewport_scale_factors(float x, float y, float z);

void set_re_cntl_b3(u8 on);
void set_re_cntl_b3_ex(u32 ignored, u8 on);
void set_blend_enable(u8 on);
void set_viewport_offset(float x, float y, float z);
void set_biased_viewport_offset(float x, float y, float z);
void set_viewport_scale(float x, float y, float z);
void set_scaled_viewport_scale(float x, float y, float z);
u32 floor_log2(u32 n);
