// How fast the primitive library's CPU fill writes a 1024 x 768 x 32
// rectangle into simulated video memory, beside a plain loop storing the
// same values into a host buffer.  The fill takes the platform's pointer to
// video memory once a row, so it should stay within 1.5 times the loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/board.h"
#include "primlib/primlib.h"

namespace {

constexpr u32 FILL_WIDTH = 1024;
constexpr u32 FILL_HEIGHT = 768;
constexpr u32 FILL_DWORDS = FILL_WIDTH * FILL_HEIGHT;
constexpr u8 ARGB8888 = 8;

void LibrarySolidFill(benchmark::State& state) {
    open_board();
    u32 colour = 0x00123456;
    for (auto _ : state) {
        Primlib::fill_solid(MEMS_FB, 0, FILL_WIDTH, 0u, 0u, FILL_WIDTH, FILL_HEIGHT, ARGB8888, colour++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILL_DWORDS * 4);
}

void HostSolidFillLoop(benchmark::State& state) {
    std::vector<u32> memory(FILL_DWORDS);
    u32 colour = 0x00123456;
    for (auto _ : state) {
        const u32 v = colour++;
        for (u32 y = 0; y < FILL_HEIGHT; ++y)
            for (u32 x = 0; x < FILL_WIDTH; ++x) memory[y * FILL_WIDTH + x] = v;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILL_DWORDS * 4);
}

BENCHMARK(LibrarySolidFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(HostSolidFillLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
