// How long the fill-all-memory pass takes over 32 MB of simulated video
// memory, beside a plain loop doing the same clear, generator fill and
// compare on a host buffer.  The simulated pass goes through the program's
// own runs and the platform's pointer to video memory; the ratio of the two
// is what the platform costs an operator waiting for a memory test.
//
// Run it from a build without the sanitizers:
//     build-bench/bin/memfill_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "display/dualcrtc.h"
#include "platform/sim/pc/machine.h"
#include "inc/qrl.h"
#include "qrl/openapp.h"
#include "qrl/pixel.h"
#include "quibran/quibran.h"

#include "bench/board.h"

void host_fill_loop(benchmark::State& state, u32 dwords) {
    std::vector<u32> to(dwords);
    u32 colour = 0x00123456;
    for (auto _ : state) {
        for (u32 i = 0; i < dwords; ++i) to[i] = colour;
        ++colour;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dwords * 4);
}

u32 open_board() {
    static u32 fb = 0;
    if (fb != 0) return fb;
    sim::boot_text("clock = virtual\nboard1.memory = 32M\n");
    display_install();
    if (detect(0) != 1 || QRL_openapp(0, 0) != 1) {
        std::fprintf(stderr, "cannot open the simulated board\n");
        std::exit(1);
    }
    fb = QRL_get_cfgptr(0)->fb_pointer;
    return fb;
}

namespace {

constexpr u32 FILL_BYTES = VIDEO_MEMORY - 256;  // what test 0 covers

void SimulatedFillPass(benchmark::State& state) {
    const u32 fb = open_board();
    for (auto _ : state) {
        FILL_FAILURE failure{};
        QRL_clear_fb(0, FILL_BYTES, 0);
        fill_write_run(fb, 0, FILL_BYTES, false);
        fill_read_run(fb, 0, FILL_BYTES, false, &failure);
        benchmark::DoNotOptimize(failure.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILL_BYTES);
}

void HostLoopPass(benchmark::State& state) {
    std::vector<u32> memory(FILL_BYTES / 4);
    for (auto _ : state) {
        std::fill(memory.begin(), memory.end(), 0u);
        benchmark::ClobberMemory();
        u32 x = 1;
        for (u32& d : memory) d = memory_pattern_next(x);
        benchmark::ClobberMemory();
        x = 1;
        u32 errors = 0;
        for (const u32& d : memory) errors += d != memory_pattern_next(x);
        benchmark::DoNotOptimize(errors);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILL_BYTES);
}

BENCHMARK(SimulatedFillPass)->Unit(benchmark::kMillisecond);
BENCHMARK(HostLoopPass)->Unit(benchmark::kMillisecond);

// The console report, keeping each benchmark's time per pass for the ratio:
// the mean over the repetitions (`--benchmark_repetitions`), or the one run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean")
                seconds[name] = r.real_accumulated_time;
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && r.repetitions <= 1)
                seconds[name] = r.real_accumulated_time / static_cast<double>(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// One line comparing two benchmarks' times per pass, when both ran.
void print_ratio(const RatioReporter& r, const char* what, const std::string& top, const std::string& bottom) {
    const auto t = r.seconds.find(top);
    const auto b = r.seconds.find(bottom);
    if (t != r.seconds.end() && b != r.seconds.end() && b->second > 0)
        std::printf("%s: %.3f\n", what, t->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto sim = reporter.seconds.find("SimulatedFillPass");
    const auto host = reporter.seconds.find("HostLoopPass");
    if (sim != reporter.seconds.end() && host != reporter.seconds.end() && host->second > 0)
        std::printf("fill pass ratio (simulated / host loop): %.3f\n", sim->second / host->second);
    print_ratio(reporter, "checksum kind 0 bandwidth / memcpy bandwidth", "HostMemcpyFrame", "ChecksumSumPass");
    print_ratio(reporter, "checksum kind 1 time / plain host loop time", "ChecksumCrcPass", "HostCrcLoop");
    print_ratio(reporter, "fft 512 time / plain DFT time", "Fft512", "PlainDft512");
    print_ratio(reporter, "2D engine copy time / host copy loop time", "EngineScreenBlit", "HostCopyLoop");
    print_ratio(reporter, "2D engine fill time / host fill loop time", "EngineSolidFill", "HostFillLoop");
    print_ratio(reporter, "3D engine rectangle time / host fill loop time", "Engine3dRectangle", "HostFill1024x768");
    print_ratio(reporter, "display signature time / plain CRC-32 loop time", "DacSignature1024", "PlainCrc32Loop1024");
    print_ratio(reporter, "CPU fill_solid time / host fill loop time", "LibrarySolidFill", "HostSolidFillLoop");
    sim::shutdown();
    return 0;
}
