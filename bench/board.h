// The simulated PC the benchmarks share: one 32 MB board, booted once.
#pragma once
#include "inc/qrl_types.h"

constexpr u32 VIDEO_MEMORY = 32u << 20;

// Boots the simulated PC with the library open on it and returns the
// frame buffer's address.
u32 open_board();
