// How fast the simulated 3D engine draws: a 1024 x 768 rectangle at 32 bpp
// sent through the setup engine's data port, beside a plain host loop
// filling a buffer of that size (it should stay within twice the loop), and
// the Z-compression test's grid of 19 200 points drawn one draw_point_t1
// call each through the standard back end, with the fold's cover kept
// between the calls (the whole grid in under a second; reported per point).
#include <benchmark/benchmark.h>

#include <bit>

#include "bench/board.h"
#include "primlib/backends/primlib3d_std.h"
#include "primlib/plb_3d.h"
#include "primlib/primlib.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

constexpr u32 RECT_XRES = 1024, RECT_YRES = 768;
constexpr u32 RECT_DWORDS = RECT_XRES * RECT_YRES;
constexpr u32 RECT_BYTES = RECT_DWORDS * 4;
constexpr u32 COLOUR_FORMAT_32 = 6 << 10;     // RB3D_CNTL: four bytes a pixel
constexpr u32 PACKED_COLOUR_0 = 1u << 11;     // SE_VTX_FMT_0: x, y and a packed colour
constexpr u32 RECTANGLES_BY_DATA = 3u << 16 | 3u << 4 | 8;  // SE_VF_CNTL
constexpr u32 GRID_POINTS = 160 * 120;

u32 f(float v) { return std::bit_cast<u32>(v); }

void colour_buffer_1024() {
    open_board();
    QRL_regw32(qrl_idct::RB3D_COLOROFFSET, 0);
    QRL_regw32(qrl_idct::RB3D_COLORPITCH, RECT_XRES);
    QRL_regw32(RB3D_CNTL, COLOUR_FORMAT_32);
    QRL_regw32(RE_TOP_LEFT, 0);
    QRL_regw32(RE_WIDTH_HEIGHT, 0x07FF07FF);
}

void Engine3dRectangle(benchmark::State& state) {
    colour_buffer_1024();
    QRL_regw32(SE_VTX_FMT_0, PACKED_COLOUR_0);
    QRL_regw32(SE_VTX_FMT_1, 0);
    const float w = RECT_XRES, h = RECT_YRES;
    u32 colour = 0x00123456;
    for (auto _ : state) {
        QRL_regw32(SE_VF_CNTL, RECTANGLES_BY_DATA);
        for (u32 d : {f(0), f(0), colour, f(w), f(0), colour, f(w), f(h), colour}) QRL_regw32(SE_PORT_DATA0, d);
        ++colour;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECT_BYTES);
}

void HostFill1024x768(benchmark::State& state) { host_fill_loop(state, RECT_DWORDS); }

// The grid of the Z-compression test: every fourth pixel of every fourth
// line of 640 x 480, with its depth state (compression off, decompression
// on) so that the Z mask is folded too.
void ZCompressionPointGrid(benchmark::State& state) {
    colour_buffer_1024();
    primlib_test_set_3d_type(PRIMLIB_3D_STD);
    PrimLib3D_std* lib = PrimLib3D_std::instance();
    plb_3d_test_set_current(lib);
    lib->init_3d_defaults();
    lib->set_color_buffer(0, RECT_XRES, 8);
    QRL_regw32(RB3D_ZSTENCILCNTL, 1u << 31 | 7u << 4);
    for (auto _ : state) {
        VertexT1 v{0, 0, 0.5f, 1, 0x7ADDDD00, 0, 0, 0, 0};
        for (u32 y = 0; y < 480; y += 4)
            for (u32 x = 0; x < 640; x += 4) {
                v.x = float(x), v.y = float(y);
                lib->draw_point_t1(&v);
            }
        benchmark::ClobberMemory();
    }
    state.counters["us_per_point"] = benchmark::Counter(double(GRID_POINTS) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Engine3dRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(HostFill1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(ZCompressionPointGrid)->Unit(benchmark::kMillisecond);

}  // namespace
