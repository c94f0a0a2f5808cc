// How fast the simulated 2D engine draws a 1600 x 1200 x 32 rectangle, a
// screen-to-screen copy and a solid fill through the library's calls, beside
// a plain host loop moving or filling the same bytes.  The engine decodes
// its registers once per operation, so each should stay within twice its
// host loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/board.h"
#include "primlib/engine2d/engine2d.h"
#include "inc/qrl.h"

namespace {

constexpr u16 RECT_XRES = 1600;
constexpr u16 RECT_YRES = 1200;
constexpr u32 RECT_DWORDS = u32(RECT_XRES) * RECT_YRES;
constexpr u32 RECT_BYTES = RECT_DWORDS * 4;

// A 1600-pixel-wide, 32 bpp surface twice the rectangle's height, so that
// the copy moves the upper half onto the lower; the engine set up for it.
void engine_surface() {
    open_board();
    QRL_CFG* cfg = QRL_get_cfgptr(0);
    cfg->xres = static_cast<i16>(RECT_XRES);
    cfg->yres = static_cast<i16>(2 * RECT_YRES);
    cfg->depth = 32;
    cfg->pitch = static_cast<i16>(RECT_XRES);
    cfg->surface_offset = 0;
    QRL_initengine();
}

void EngineScreenBlit(benchmark::State& state) {
    engine_surface();
    QRL_fill_rect(0, 0, RECT_XRES, RECT_YRES, 0x00A55A3C);
    for (auto _ : state) {
        QRL_screen_blit(0, static_cast<i16>(RECT_YRES), 0, 0, RECT_XRES, RECT_YRES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECT_BYTES);
}

void EngineSolidFill(benchmark::State& state) {
    engine_surface();
    u32 colour = 0x00123456;
    for (auto _ : state) {
        QRL_fill_rect(0, 0, RECT_XRES, RECT_YRES, colour++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECT_BYTES);
}

void HostCopyLoop(benchmark::State& state) {
    std::vector<u32> from(RECT_DWORDS, 0x00A55A3C), to(RECT_DWORDS);
    for (auto _ : state) {
        for (u32 i = 0; i < RECT_DWORDS; ++i) to[i] = from[i];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECT_BYTES);
}

void HostFillLoop(benchmark::State& state) { host_fill_loop(state, RECT_DWORDS); }

BENCHMARK(EngineScreenBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineSolidFill)->Unit(benchmark::kMillisecond);
BENCHMARK(HostCopyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(HostFillLoop)->Unit(benchmark::kMillisecond);

}  // namespace
