// The display side of a simulated board: CRTC, DAC and palette, cursor
// colours and the PLL registers
// behind CLOCK_CNTL_INDEX / CLOCK_CNTL_DATA.
#pragma once
#include <vector>

#include "platform/sim/adapter/block.h"
#include "platform/sim/regmap.h"

namespace sim {

// An access to a PLL index the board does not have.
struct PllStray {
    u8 index;
    bool write;
    u32 value;  // as written; 0 for a read
};

// What a test may look at beside the registers: both palettes in the
// hardware's 30-bit form, the PLL registers and whether the VGA's text is on
// the screen.  Every PLL index 0-0x7F is its own register; an index the
// board does not have (no register named for it in pll_reg) reads 0, keeps
// nothing, and each access to it is added to pll_strays.
struct DisplayState {
    u32 palette[2][256] = {};  // [0] CRTC1, [1] CRTC2; red 29-20, green 19-10, blue 9-0
    u8 write_index = 0, read_index = 0;
    u32 pll[pll_reg::INDEX_COUNT] = {};
    bool pll_present[pll_reg::INDEX_COUNT] = {};
    std::vector<PllStray> pll_strays;
    // The screen shows the VGA's text, not a mode of the CRTCs: at power-up
    // and after the video BIOS sets a text mode, until a CRTC's timing is
    // programmed again (a mode set of the BIOS or of the library).
    bool vga_text = true;
};

// Gives a board's register file the display behaviour over the board's
// display state.
void install_display_registers(const BlockContext& block, DisplayState& state);

}  // namespace sim
