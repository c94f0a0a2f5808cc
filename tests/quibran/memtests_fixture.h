// A simulated PC with the library open and a test context for one mode of
// quibran's memory tests: the shell record, the option record with its
// defaults, the result record and a snapshot of the configuration.
#pragma once
#include <cstring>
#include <memory>
#include <string>

#include "qrl/openapp.h"
#include "tests/qrl/qrl_fixture.h"
#include "quibran/quibran.h"
#include "shell/runner.h"

class QuibranTest : public QrlTest {
  protected:
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
    ProgramOptions options{};
    MODE_RESULT result{};
    TEST_DISPLAY display{};
    QRL_CFG snapshot{};
    TEST test{};

    // Boots the machine, opens the library and builds the context.
    void open(const std::string& machine = "") {
        ASSERT_EQ(detect_and_open(machine), 1);
        shell->var.subtest_repeat = 1;
        shell->program_options = &options;
        set_program_option_defaults(shell.get());
        snapshot = *QRL_get_cfgptr(0);
        test.result = &result;
        test.cfg = &snapshot;
        test.errid = "0TB021";
        test.cl = shell.get();
        test.var = &shell->var;
        test.options = &options;
        test.display = &display;
    }
    u32 vram32(u32 offset) {
        u32 v;
        std::memcpy(&v, board().vram() + offset, 4);
        return v;
    }
};
