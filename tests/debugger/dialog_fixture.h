// For tests of the decoder debugger's commands and dialogs: the firmware
// test's simulated PC in a working directory of its own, with the answers
// of a command read from a text as a script would give them.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

#include "debugger/console.h"
#include "tests/videoin/firmware_fixture.h"

class DialogTest : public FirmwareTest {
  protected:
    void TearDown() override {
        close_answers();
        FirmwareTest::TearDown();
    }
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The command's answers come from this text.
    void answer(const std::string& text) {
        close_answers();
        answers_ = std::tmpfile();
        std::fputs(text.c_str(), answers_);
        std::rewind(answers_);
        dbgCurrentStream = answers_;
    }
    // What the command printed on the screen, given these answers.
    template <typename Command>
    std::string run(const std::string& answers, Command command) {
        answer(answers);
        testing::internal::CaptureStdout();
        command();
        return testing::internal::GetCapturedStdout();
    }
    void close_answers() {
        if (answers_ != nullptr) std::fclose(answers_);
        answers_ = nullptr;
        dbgCurrentStream = dbgStandardInput = stdin;
    }
    FILE* answers_ = nullptr;
};
