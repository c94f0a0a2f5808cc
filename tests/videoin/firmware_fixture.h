// For tests of the firmware download and what uses it: a simulated PC in a
// working directory of its own, holding the fixture firmware copied from
// beside the programs or a variant written from an image of our own, the
// decoder writes logged and the output captured.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/test_paths.h"
#include "platform/sim/adapter/adapter.h"
#include "videoin/decoder.h"
#include "tests/videoin/decoder_write_log.h"
#include "platform/sim/chips/dsp_firmware.h"
#include "tests/qrl/qrl_fixture.h"
#include "videoin/videoin.h"

class FirmwareTest : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("firmware_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        QrlTest::TearDown();
    }
    sim::Machine& open(const std::string& text = "") {
        EXPECT_EQ(detect_and_open(text), 1);
        videoin_install();
        log_decoder_writes();
        return sim::current();
    }
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }

    // The fixture firmware as the build wrote it beside the programs.
    static void copy_fixture(const char* name) {
        std::filesystem::copy_file(std::filesystem::path(test_program_dir()) / name, name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void write_image(const char* name, const sim::FirmwareImage& image, bool hex = false) {
        std::ofstream f(name, std::ios::binary);
        if (hex) {
            f << sim::firmware_hex(image);
        } else {
            const std::vector<u8> b = sim::firmware_binary(image);
            f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
    }
    // The TC_COMMAND writes of the register path.
    static size_t command_writes() {
        return static_cast<size_t>(std::count_if(decoder_write_log().begin(), decoder_write_log().end(),
                                                 [](const auto& w) { return w.first == qrl_decoder::TC_COMMAND; }));
    }
    static bool has_line(const std::string& out, const std::string& line) {
        return out.find(line + "\n") != std::string::npos;
    }
    static size_t count_of(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::filesystem::path old_dir_, dir_;
};
