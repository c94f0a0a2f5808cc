// Every library's process-wide state at its load-time value when the test
// starts and again when it ends.  The reset is in the constructor, so that a
// fixture's own SetUp cannot skip it and finds the load-time state.  The
// platform's endings are the test's while it runs (test_endings.h).
#pragma once
#include <gtest/gtest.h>

#include "b6xid/b6xid.h"
#include "debugger/dbw.h"
#include "qrl/cfg.h"
#include "quibran/quibran.h"
#include "shell/shell.h"
#include "debugger/console.h"
#include "decoder_regs/decoder_regs.h"
#include "tests/suite_reset.h"
#include "tests/test_endings.h"
#include "videoin/videoin.h"
#include "zelaudio/zelaudio.h"

class StateTest : public ::testing::Test {
  protected:
    StateTest() {
        suite_reset_state();
        install_test_endings();
    }
    // In the destructor, which runs whatever TearDown a fixture has.
    ~StateTest() override { plat_endings = PlatEndings{}; }
    void TearDown() override { suite_reset_state(); }
    // The load-time state in the middle of a test, as a program starts
    // again: the test's endings stay installed.
    static void reset_state() {
        suite_reset_state();
        install_test_endings();
    }
};
