// A simulated PC with the library brought back to its load state.
#pragma once
#include <string>
#include <vector>

#include "adapter.h"
#include "display/dualcrtc.h"
#include "qrl.h"
#include "sim_fixture.h"

class QrlTest : public SimTest {
  protected:
    // Boots the machine and resets every piece of library state a test can
    // change: the record, the service tables, the second window, the hooks.
    sim::Machine& start(const std::string& text = "") {
        sim::Machine& m = boot(text);
        qrl_cfg = QRL_CFG{};
        QRL_cfgptr = &qrl_cfg;
        QRL_set_rom_services(0);
        QRL_set_bpro_modeset(0);
        QRL_reset_ext_regs();
        reg_access = {mmreg_regw32, mmreg_regw16, mmreg_regw8, mmreg_regr32, mmreg_regr16, mmreg_regr8};
        sense_access = {wait_reg_bits_vip, tv_signature_vip};
        dualcrtc_block = DUALCRTC_BLOCK{};
        pci_set_word_access(0);
        messages().clear();
        debug_on() = false;
        qrl_hooks.debug_flag = [] { return debug_on() ? 1 : 0; };
        qrl_hooks.log_print = [](const char* text) { messages().push_back(text); };
        qrl_hooks.save_text_mode = nullptr;
        return m;
    }
    void TearDown() override {
        qrl_hooks.debug_flag = nullptr;
        qrl_hooks.log_print = nullptr;
        SimTest::TearDown();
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
