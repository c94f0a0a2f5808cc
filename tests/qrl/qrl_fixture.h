// A simulated PC with the library brought back to its load state.
#pragma once
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "display/dualcrtc.h"
#include "inc/qrl.h"
#include "tests/sim_fixture.h"

class QrlTest : public SimTest {
  protected:
    // Boots the machine and brings the library and the display code back to
    // their load state, also on the second start of one test, with the
    // display services installed as a program installs them and the debug
    // flag and log print hooks reporting to the test.
    sim::Machine& start(const std::string& text = "") {
        sim::Machine& m = boot(text);
        qrl_reset_state();
        display_reset_state();
        display_install();
        messages().clear();
        debug_on() = false;
        qrl_hooks.debug_flag = [] { return debug_on() ? 1 : 0; };
        qrl_hooks.log_print = [](const char* text) { messages().push_back(text); };
        return m;
    }
    static std::vector<std::string>& messages() {
        static std::vector<std::string> m;
        return m;
    }
    static bool& debug_on() {
        static bool on = false;
        return on;
    }
    sim::Adapter& board(int n = 0) { return *sim::current().boards()[n]; }
    u32 reg(u32 off, int n = 0) { return board(n).regs().peek(off); }
    void set_reg(u32 off, u32 v, int n = 0) { board(n).regs().poke(off, v); }

    // detect(0) and QRL_openapp(0, 0) on the machine.
    i16 detect_and_open(const std::string& text = "") {
        start(text);
        if (detect(0) != 1) return -1;
        return QRL_openapp(0, 0);
    }
};
