// A simulated PC per test, built from a description string, with every
// library's process-wide state at its load-time value when the test starts
// and again after the machine is gone.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "state_fixture.h"

class SimTest : public StateTest {
  protected:
    // Builds the machine; the virtual clock is used unless the text names one.
    sim::Machine& boot(const std::string& text = "") {
        std::string t = text.find("clock") == std::string::npos ? "clock = virtual\n" + text : text;
        return sim::boot_text(t);
    }
    void TearDown() override {
        sim::shutdown();
        reset_state();
    }
};
