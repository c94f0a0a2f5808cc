// How fast a simulated output signs a 1024 x 768 x 32 frame (what a DAC
// latches at a frame end: the scan-out state, then every visible line out of
// video memory), beside a plain table-driven CRC-32 loop over the same bytes
// in a host buffer.  The signature is that CRC over the lines plus a few
// words of state, so it should stay within one and a half times the loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "bench/board.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/outputs.h"
#include "inc/qrl.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"

namespace {
using namespace qrl_reg;

constexpr u32 FRAME_XRES = 1024;
constexpr u32 FRAME_YRES = 768;
constexpr u32 FRAME_BYTES = FRAME_XRES * FRAME_YRES * 4;
constexpr u32 PIXEL_CODE_32BPP = 6;

// CRTC1 showing the frame from the start of video memory, filled with the
// fill generator's pattern; the board it is on.
sim::Adapter& frame_on_crtc1() {
    const u32 fb = open_board();
    QRL_regw32(CRTC_H_TOTAL_DISP, (FRAME_XRES / 8 - 1) << 16 | 0x9F);
    QRL_regw32(CRTC_V_TOTAL_DISP, (FRAME_YRES - 1) << 16 | 0x325);
    QRL_regw32(CRTC_PITCH, FRAME_XRES / 8);
    QRL_regw32(CRTC_OFFSET, 0);
    QRL_regw32(CRTC_GEN_CNTL, PIXEL_CODE_32BPP << 8);
    fill_write_run(fb, 0, FRAME_BYTES, false);
    return *sim::current().boards().at(0);
}

void DacSignature1024(benchmark::State& state) {
    sim::Adapter& board = frame_on_crtc1();
    for (auto _ : state) benchmark::DoNotOptimize(sim::output_signature(board, 1, sim::OUT_DAC1, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}

void PlainCrc32Loop1024(benchmark::State& state) {
    sim::Adapter& board = frame_on_crtc1();
    const std::vector<u8> frame(board.vram(), board.vram() + FRAME_BYTES);
    for (auto _ : state) benchmark::DoNotOptimize(~sim::crc32_bytes(0xFFFFFFFF, frame.data(), frame.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}

BENCHMARK(DacSignature1024)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCrc32Loop1024)->Unit(benchmark::kMillisecond);

}  // namespace
