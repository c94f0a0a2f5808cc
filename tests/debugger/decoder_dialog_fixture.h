// For tests of the decoder debugger's dialogs and functional tests: a
// simulated PC in a working directory of its own (the fixture firmware
// copied there on request), the operator's answers as the command stream,
// the decoder writes logged, and chosen DSP answers replaced on their way
// back to the host.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "debugger/console.h"
#include "decoder_regs/register_database.h"
#include "platform/sim/adapter.h"
#include "platform/sim/decoder2.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/videoin/decoder_write_log.h"
#include "videoin/videoin.h"
#include "videoin/vip.h"

class DecoderDialogTest : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("decoder_dialog_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        if (script_ != nullptr) std::fclose(script_);
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        answer_override() = nullptr;
        QrlTest::TearDown();
    }
    // The machine, with the decoder's register path logging its writes.
    sim::Machine& open(const std::string& text = "") {
        EXPECT_EQ(detect_and_open(text), 1);
        videoin_install();
        log_decoder_writes();
        return sim::current();
    }
    // The fixture firmware beside the programs, in the working directory.
    static void copy_firmware() {
        std::filesystem::copy_file(std::filesystem::path(PROGRAM_DIR) / "bk2_pmem.bin", "bk2_pmem.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The operator's answers, as the command stream.
    void script(const std::string& lines) {
        script_ = std::tmpfile();
        std::fputs(lines.c_str(), script_);
        std::rewind(script_);
        dbgCurrentStream = script_;
    }
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    // The command words the DSP took, with their argument words.
    std::vector<sim::DecoderDsp::Command>& dsp_commands() { return chip().dsp().commands; }

    // Replaces the answer to a command id: `answer(command word, answer)`
    // gives the word the host reads back from FB_SCRATCH0.
    using AnswerOverride = std::function<u32(u32 command, u32 answer)>;
    static AnswerOverride& answer_override() {
        static AnswerOverride o;
        return o;
    }
    void override_answers(AnswerOverride o) {
        answer_override() = std::move(o);
        decoder_reg_path.read32 = [](u16 off) {
            const u32 v = vip_auto_read32(off);
            if (off != RegisterDatabase.FB_SCRATCH0.offset || !answer_override()) return v;
            for (auto w = decoder_write_log().rbegin(); w != decoder_write_log().rend(); ++w)
                if (w->first == RegisterDatabase.FB_SCRATCH0.offset) return answer_override()(w->second, v);
            return v;
        };
    }

    // Runs `body` with the standard output captured; the output.
    static std::string output_of(const std::function<void()>& body) {
        testing::internal::CaptureStdout();
        body();
        return testing::internal::GetCapturedStdout();
    }
    static bool has_line(const std::string& out, const std::string& line) {
        return out.find(line + "\n") != std::string::npos;
    }
    static size_t count_of(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    FILE* script_ = nullptr;
    std::filesystem::path old_dir_, dir_;
};
