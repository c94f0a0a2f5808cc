// The two analysis windows of the last loopback: 512 stereo samples each
// (one little-endian 32-bit word a sample, left channel in the low 16 bits),
// copied from the captured data at the first and the second analysis point
// when no capture file is written.  They keep their data until the next
// loopback; the captured-audio analysis reads them.
#pragma once
#include "inc/qrl_types.h"

constexpr u32 CAPTURE_WINDOW_BYTES = 2048;

extern u8 capture_window_1[CAPTURE_WINDOW_BYTES];
extern u8 capture_window_2[CAPTURE_WINDOW_BYTES];

// Both windows silent, as at load time.
void capture_windows_reset_state();
