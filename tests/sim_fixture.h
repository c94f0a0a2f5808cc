// A simulated PC per test, built from a description string, with every
// library's process-wide state at its load-time value when the test starts
// and again after the machine is gone.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/regfile.h"
#include "qrl/regmap.h"
#include "tests/state_fixture.h"
#include "inc/zel_microcode.h"

// Loads micro-engine code through a board's registers as the library does:
// each entry's high word, then its low word (table A is the default
// board's code).
inline void load_microcode(sim::RegisterFile& regs, const zel_microcode::Table& table = zel_microcode::A) {
    using namespace sim::mmio_reg;
    regs.write(CP_ME_RAM_ADDR, 4, 0);
    for (u32 i = 0; i < ME_RAM_ENTRIES; ++i) {
        regs.write(CP_ME_RAM_DATAH, 4, table[2 * i + 1]);
        regs.write(CP_ME_RAM_DATAL, 4, table[2 * i]);
    }
}

// A real-mode interrupt through DPMI 0300h, or a far call through 0301h,
// with the record in the transfer buffer; true when the carry stayed clear.
inline bool dpmi_real_mode(u16 function, u8 vector, RMREGS& rm) {
    const u32 at = plat_transfer_buffer();
    std::memcpy(plat_lin(at), &rm, sizeof rm);
    REGS r{};
    SREGS s{};
    r.w.ax = function;
    r.h.bl = vector;
    r.x.edi = at;
    int386x(0x31, &r, &r, &s);
    std::memcpy(&rm, plat_lin(at), sizeof rm);
    return (r.x.cflag & PLAT_CARRY) == 0;
}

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
