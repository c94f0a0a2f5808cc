// Every library's process-wide state at its load-time value when the test
// starts and again when it ends.  The reset is in the constructor, so that a
// fixture's own SetUp cannot skip it and finds the load-time state.
#pragma once
#include <gtest/gtest.h>

#include "b6xid.h"
#include "dbw.h"
#include "qrl/cfg.h"
#include "quibran.h"
#include "shell/shell.h"
#include "console.h"
#include "decoder_regs.h"
#include "primlib/primlib.h"
#include "videoin.h"
#include "zelaudio.h"

class StateTest : public ::testing::Test {
  protected:
    StateTest() { reset_state(); }
    void TearDown() override { reset_state(); }
    static void reset_state() {
        qrl_reset_state();
        shell_reset_state();
        debugger_reset_state();
        quibran_reset_state();
        videoin_reset_state();
        decoder_regs_reset_state();
        dbg_console_reset_state();
        b6xid_reset_state();
        zelaudio_reset_state();
        primlib_reset_state();
    }
};
