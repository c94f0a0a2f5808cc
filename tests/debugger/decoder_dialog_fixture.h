// For tests of the decoder debugger's dialogs and functional tests: the
// firmware tests' simulated PC in a working directory of its own, with the
// operator's answers as the command stream and chosen DSP answers replaced
// on their way back to the host.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "debugger/console.h"
#include "decoder_regs/register_database.h"
#include "platform/sim/chips/decoder2.h"
#include "tests/videoin/firmware_fixture.h"
#include "videoin/vip.h"

class DecoderDialogTest : public FirmwareTest {
  protected:
    void TearDown() override {
        if (script_ != nullptr) std::fclose(script_);
        answer_override() = nullptr;
        FirmwareTest::TearDown();
    }
    // The fixture firmware beside the programs, in the working directory.
    static void copy_firmware() { copy_fixture("bk2_pmem.bin"); }
    // The operator's answers, as the command stream.
    void script(const std::string& lines) {
        if (script_ != nullptr) std::fclose(script_);
        script_ = std::tmpfile();
        std::fputs(lines.c_str(), script_);
        std::rewind(script_);
        dbgCurrentStream = script_;
    }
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
    FILE* script_ = nullptr;
};
