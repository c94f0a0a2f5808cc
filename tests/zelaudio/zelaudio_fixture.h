// The frame of zelaudio's unit tests on a simulated PC: a scratch directory
// as the current one, the shell and options of a run, and the context a
// test body takes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "inc/zel_product.h"
#include "qrl/openmode.h"
#include "shell/runner.h"
#include "tests/qrl/qrl_fixture.h"
#include "videoin/decoder.h"
#include "videoin/videoin.h"
#include "zelaudio/zelaudio.h"

class ZelaudioTest : public QrlTest {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("zelaudio_unit_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        QrlTest::TearDown();
    }
    // The shell of a run with zelaudio's option defaults.
    void prepare_run() {
        shell_->var.subtest_repeat = 1;
        shell_->program_options = &options_;
        zelaudio_option_defaults(shell_.get());
    }
    // Boots the machine on a virtual clock, finds the second-generation
    // decoder in direct mode and sets mode 234: 720 x 480 at 24 bits per
    // pixel, BIOS mode 0xE7.
    void open_decoder_in_mode234(const std::string& machine) {
        ASSERT_EQ(detect_and_open("clock = virtual\n" + machine), 1);
        videoin_install();
        prepare_run();
        u16 chip = zel_product::DECODER2_CHIP_ID;
        decoder_detect(&chip);
        options_.chip_id = chip;
        decoder_device.direct_mode = 1;
        ASSERT_EQ(QRL_openmode(720, 480, 24, 0, 720, 0, 0, 0xE7, nullptr, 0xFFFFFFFFu, 0), 1);
    }
    // The context of table row `index` (0-based) under the adapter's
    // configuration as it is now.
    void build_context(const char* errid, const char* description, int index) {
        snapshot_ = *QRL_get_cfgptr(0);
        test_.result = &result_;
        test_.cfg = &snapshot_;
        test_.errid = errid;
        test_.description = description;
        test_.index = static_cast<i16>(index);
        test_.cl = shell_.get();
        test_.var = &shell_->var;
        test_.options = &options_;
    }

    std::unique_ptr<SHELL_CL> shell_ = std::make_unique<SHELL_CL>();
    ZelaudioOptions options_{};
    MODE_RESULT result_{};
    QRL_CFG snapshot_{};
    TEST test_{};
    std::filesystem::path dir_, old_dir_;
};
