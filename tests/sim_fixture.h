// A simulated PC per test, built from a description string.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine.h"

class SimTest : public ::testing::Test {
  protected:
    // Builds the machine; the virtual clock is used unless the text names one.
    sim::Machine& boot(const std::string& text = "") {
        std::string t = text.find("clock") == std::string::npos ? "clock = virtual\n" + text : text;
        return sim::boot_text(t);
    }
    void TearDown() override { sim::shutdown(); }
};
