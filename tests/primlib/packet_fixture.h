// A simulated board whose command processor runs a bus-mastering ring in
// video memory, for the packet library and the register-write path, with the
// register-access trace on in a directory of the test's own.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "primlib/pm4/korva4lib.h"
#include "primlib/primlib.h"
#include "qrl/logtrace.h"
#include "qrl/pm4.h"
#include "tests/qrl/qrl_fixture.h"

class PacketTest : public QrlTest {
  protected:
    static constexpr u32 BUFFER_AT = 0x1000000;  // the PM4 buffer's offset in video memory
    // Ring and indirect buffer, bus mastering: a 64 KB ring in 128 KB.
    static constexpr u32 QUEUE_MODE = CP_CSQ_CNTL_PBM_IBM;

    void TearDown() override {
        reset_state();
        if (!dir_.empty()) {
            std::filesystem::current_path(saved_dir_);
            std::filesystem::remove_all(dir_);
        }
        QrlTest::TearDown();
    }

    // The adapter opened and the processor started in a queue mode on its
    // share of `bytes` (half of it, beside an indirect buffer), without
    // read-pointer write-back; the library not set up.
    void start_cp(const std::string& machine = "", u32 bytes = 0x20000, u32 mode = QUEUE_MODE) {
        ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK);
        FIFO_set_pm4buf_laddress(QRL_cfgptr->mem_mapping + BUFFER_AT);
        FIFO_set_pm4buf_gaddress(QRL_fb_rgn_start() + BUFFER_AT);
        FIFO_set_pm4buf_memsize(bytes);
        FIFO_set_pm4buf_location(FIFO_RB_IN_FB);
        pm4_split_buffer(mode, bytes);
        pm4_load_microcode();
        ASSERT_EQ(pm4_init(mode, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE), 1);
    }
    // The library set up on the started processor.
    Korva4Lib& lib() {
        Korva4Lib* k = Korva4Lib::instance();
        if (!k->is_initialized()) k->init(false);
        return *k;
    }
    u32 ring(u32 index) const { return plat_peek32(FIFO_cfgptr->pm4buf_laddress + 4 * index); }
    std::vector<u32> ring_words(u32 from, u32 to) const {
        std::vector<u32> w;
        for (u32 i = from; i < to; ++i) w.push_back(ring(i));
        return w;
    }

    // Tracing on, "logtrace.ic" in a fresh directory.
    void trace_on() {
        saved_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("packet_trace_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        LogTrace::enable(1);
    }
    static std::string trace() {
        std::ifstream in("logtrace.ic");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The regular expression matching `text` as it stands.
    static std::string literal(const std::string& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    }

  private:
    std::filesystem::path saved_dir_, dir_;
};
