// The simulated PC the benchmarks share: one 32 MB board, booted once.
#pragma once
#include <benchmark/benchmark.h>

#include "inc/qrl_types.h"

constexpr u32 VIDEO_MEMORY = 32u << 20;

// Boots the simulated PC with the library open on it and returns the
// frame buffer's address.
u32 open_board();

// The yardstick the engines' fills are timed against: a plain host loop
// filling `dwords` dwords of a host buffer, with a colour changing each pass.
void host_fill_loop(benchmark::State& state, u32 dwords);
