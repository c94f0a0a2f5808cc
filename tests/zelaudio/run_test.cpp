// zelaudio's whole run in process: a failing row, the '1' wait, the
// frame-buffer switch that the skip-tests form of -idf leaves out, and the
// decoder's clocks stopped at the end of the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/errors.h"
#include "shell/hooks.h"
#include "platform/sim/pc/machine.h"
#include "platform/platform.h"
#include "decoder_regs/register_names.h"
#include "qrl/regmap.h"
#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/vip.h"
#include "tests/sim_fixture.h"
#include "zelaudio/zelaudio.h"

namespace {
// A row body that records one failure of its mode, as a real body does.
i16 failing_row(TEST* t) {
    std::fprintf(stderr, "stand-in ran\n");
    i16 saved = 0, pass = 0, result = 0, stop = 0;
    shell_test_begin(&saved, &pass, &result, &stop, t);
    shell_report_test_error(&pass, &result, saved, t, 0, 0, "stand-in failure");
    shell_test_end(saved, stop, &result, t);
    return result;
}

// At the exit: how many MC_FB_LOCATION writes the board saw.  The library's
// own set-up writes it once; the switch and the switch back add two.
void report_fb_writes() {
    int n = 0;
    for (const sim::AccessRecord& a : sim::current().access_log)
        if (a.kind == sim::AccessRecord::Mmio && a.write && a.addr == qrl_reg::MC_FB_LOCATION) ++n;
    std::fprintf(stderr, "fb writes: %d\n", n);
}

// At the exit: the decoder's clock selects and master control as the run
// left them.
void report_decoder_clocks() {
    const auto& chip = static_cast<const sim::Decoder2&>(*sim::current().boards()[0]->blocks().vip.devices[0]);
    std::fprintf(stderr, "decoder clocks: %08x %08x\n", static_cast<unsigned>(chip.peek(qrl_decoder::CLOCK_SEL_CNTL)),
                 static_cast<unsigned>(chip.peek(qrl_decoder::MASTER_CNTL)));
}

class ZelaudioRun : public SimTest {
  protected:
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("zelaudio_run_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        std::fclose(std::fopen("bk2_pmem.bin", "wb"));
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        SimTest::TearDown();
    }
    [[noreturn]] static void run(std::vector<std::string> args) {
        ::dup2(2, 1);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        sim::current().log_accesses = true;
        plat_at_exit(report_fb_writes);
        plat_at_exit(report_decoder_clocks);
        std::vector<char*> argv;
        static std::string name = "zelaudio";
        argv.push_back(name.data());
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::exit(100 + zelaudio_main(static_cast<int>(args.size() + 1), argv.data()));
    }
    std::filesystem::path old_dir_, dir_;
};
}  // namespace

TEST_F(ZelaudioRun, FailingRowEndsWithOneAndWaitsForTheKey) {
    zelaudio_tests[0].test = failing_row;
    boot("keys = x 1\n");
    EXPECT_EXIT(run({"1"}), ::testing::ExitedWithCode(1),
                "stand-in ran(.|\n)*FB switch(.|\n)*Press '1' key to continue(.|\n)*fb writes: 3\n");
}

TEST_F(ZelaudioRun, SkipTestsFormOfIdfLeavesTheFrameBufferAlone) {
    boot();
    // Test 1's body is not built yet: it fails, and the run ends with 1.
    EXPECT_EXIT(run({"-nw", "-idf!", "1"}), ::testing::ExitedWithCode(1), "fb writes: 1\n");
}

// A second-generation decoder ends the run with its clocks stopped
// (CLOCK_SEL_CNTL 0, MASTER_CNTL 0xFC), whether or not the DSP took host
// commands.  Test 1's body is not built yet, so the run fails.
TEST_F(ZelaudioRun, TheRunEndsWithTheDecoderClocksStopped) {
    for (const char* mode : {"-nodsphc", "-nw"}) {
        SCOPED_TRACE(mode);
        boot();
        EXPECT_EXIT(run({"-nw", mode, "-idf!", "1"}), ::testing::ExitedWithCode(1),
                    "decoder clocks: 00000000 000000fc\n");
    }
}
