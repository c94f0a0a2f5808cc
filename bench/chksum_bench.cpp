// How fast the screen checksum reads a 1600 x 1200 x 32 frame out of
// simulated video memory, both kinds through the library's checksum call,
// beside a host memcpy of the same bytes and a plain host loop of the CRC
// step.  The sum is bounded by memory bandwidth; the CRC is one dependency
// chain (each step needs the previous crc and sum), so its yardstick is the
// plain loop rather than memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/board.h"
#include "primlib/engine2d/engine2d.h"
#include "platform/sim/pc/machine.h"
#include "inc/qrl.h"
#include "qrl/openapp.h"
#include "quibran/quibran.h"

namespace {

constexpr i16 FRAME_XRES = 1600;
constexpr i16 FRAME_YRES = 1200;
constexpr i16 FRAME_DEPTH = 32;
constexpr u32 FRAME_BYTES = u32(FRAME_XRES) * u32(FRAME_YRES) * u32(FRAME_DEPTH / 8);
constexpr u32 CRC_START = 0x10211021;

// The frame as a mode in the configuration record, without a mode set,
// filled with the fill generator's pattern so the sums are not trivial.
const QRL_CFG* frame_mode() {
    const u32 fb = open_board();
    QRL_CFG* cfg = QRL_get_cfgptr(0);
    cfg->xres = FRAME_XRES;
    cfg->yres = FRAME_YRES;
    cfg->depth = FRAME_DEPTH;
    cfg->pitch = FRAME_XRES;
    cfg->surface_offset = 0;
    fill_write_run(fb, 0, FRAME_BYTES, false);
    return cfg;
}

void checksum_pass(benchmark::State& state, i16 kind) {
    const QRL_CFG* cfg = frame_mode();
    const CHKSUM_AREA area{FRAME_XRES, FRAME_YRES, cfg};
    for (auto _ : state) benchmark::DoNotOptimize(QRL_compute_checksum(&area, kind));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}

void ChecksumSumPass(benchmark::State& state) { checksum_pass(state, 0); }
void ChecksumCrcPass(benchmark::State& state) { checksum_pass(state, 1); }

// The bandwidth the sum is measured against: the same bytes copied on the host.
void HostMemcpyFrame(benchmark::State& state) {
    std::vector<u32> from(FRAME_BYTES / 4, 0x5A5A5A5Au), to(FRAME_BYTES / 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FRAME_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}

// The CRC step written out as a plain loop over a host buffer: every dword
// visible, no padding, the mask the checksum uses when masking is off.
void HostCrcLoop(benchmark::State& state) {
    std::vector<u32> frame(FRAME_BYTES / 4);
    u32 x = 1;
    for (u32& d : frame) d = memory_pattern_next(x);
    u32 mask = 0xFFFFFFFF;
    benchmark::DoNotOptimize(mask);
    for (auto _ : state) {
        u32 c = CRC_START, sum = 0;
        for (const u32 d : frame) {
            const u32 v = d & mask;
            c = ((v ^ (c << 1)) & 0xFFFFFFFEu) | (c >> 31);
            sum += c;
            c = sum;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}

BENCHMARK(ChecksumSumPass)->Unit(benchmark::kMillisecond);
BENCHMARK(ChecksumCrcPass)->Unit(benchmark::kMillisecond);
BENCHMARK(HostMemcpyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(HostCrcLoop)->Unit(benchmark::kMillisecond);

}  // namespace
