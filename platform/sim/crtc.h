// The display side of a simulated board: CRTC, DAC and palette, cursor
// colours, the vertical-blank status of both CRTCs and the PLL registers
// behind CLOCK_CNTL_INDEX / CLOCK_CNTL_DATA.
#pragma once
#include <vector>

#include "machine.h"
#include "regfile.h"

namespace sim {

namespace crtc_reg {
constexpr u32 CLOCK_CNTL_INDEX = 0x0008;
constexpr u32 CLOCK_CNTL_DATA = 0x000C;
constexpr u32 CRTC_GEN_CNTL = 0x0050;
constexpr u32 CRTC_EXT_CNTL = 0x0054;
constexpr u32 DAC_CNTL = 0x0058;
constexpr u32 CRTC_STATUS = 0x005C;
constexpr u32 DAC_CNTL2 = 0x007C;
constexpr u32 PALETTE_INDEX = 0x00B0;
constexpr u32 PALETTE_DATA = 0x00B4;
constexpr u32 PALETTE_30_DATA = 0x00B8;
constexpr u32 CRTC_H_TOTAL_DISP = 0x0200;
constexpr u32 CRTC_H_SYNC_STRT_WID = 0x0204;
constexpr u32 CRTC_V_TOTAL_DISP = 0x0208;
constexpr u32 CRTC_V_SYNC_STRT_WID = 0x020C;
constexpr u32 CRTC_OFFSET = 0x0224;
constexpr u32 CRTC_OFFSET_CNTL = 0x0228;
constexpr u32 CRTC_PITCH = 0x022C;
constexpr u32 DISPLAY_BASE_ADDR = 0x023C;
constexpr u32 CUR_CLR0 = 0x026C;
constexpr u32 CUR_CLR1 = 0x0270;
constexpr u32 CRTC2_OFFSET = 0x0324;
constexpr u32 CRTC2_OFFSET_CNTL = 0x0328;
constexpr u32 CRTC2_PITCH = 0x032C;
constexpr u32 CUR2_CLR0 = 0x036C;
constexpr u32 CUR2_CLR1 = 0x0370;
constexpr u32 CRTC2_GEN_CNTL = 0x03F8;
constexpr u32 CRTC2_STATUS = 0x03FC;
// CRTC_GEN_CNTL / CRTC2_GEN_CNTL bit 26: display requests off, the CRTC
// does not scan (no vertical blank is ever seen).
constexpr u32 CRTC_DISP_OFF = 1u << 26;
// DAC_CNTL2 bit 5: palette accesses reach the CRTC2 palette.
constexpr u32 DAC2_PALETTE_ACC = 1u << 5;
}  // namespace crtc_reg

// PLL register numbers behind CLOCK_CNTL_INDEX: bits 0-6 of the index byte
// (bit 7 is the write enable).
namespace pll_reg {
constexpr u32 INDEX_COUNT = 0x80;
constexpr u32 CLK_PIN_CNTL = 0x01;
constexpr u32 PPLL_CNTL = 0x02;
constexpr u32 PPLL_REF_DIV = 0x03;
constexpr u32 PPLL_DIV_0 = 0x04;
constexpr u32 PPLL_DIV_3 = 0x07;
constexpr u32 VCLK_ECP_CNTL = 0x08;
constexpr u32 M_SPLL_REF_FB_DIV = 0x0A;
constexpr u32 SCLK_CNTL = 0x0D;
constexpr u32 MCLK_CNTL = 0x12;
constexpr u32 TV_SIGNATURE_CNTL = 0x23;  // cleared before a TV signature is read
constexpr u32 BYTE_CLK_AUX_CNTL = 0x26;
constexpr u32 P2PLL_REF_DIV = 0x2B;
constexpr u32 P2PLL_DIV_0 = 0x2C;
constexpr u32 PIXCLKS_CNTL = 0x2D;
constexpr u32 SCLK_MORE_CNTL = 0x35;
}  // namespace pll_reg

// An access to a PLL index the board does not have.
struct PllStray {
    u8 index;
    bool write;
    u32 value;  // as written; 0 for a read
};

// What a test may look at beside the registers: both palettes in the
// hardware's 30-bit form and the PLL registers.  Every index 0-0x7F is its
// own register; an index the board does not have (no register named for it
// in pll_reg) reads 0, keeps nothing, and each access to it is added to
// pll_strays.
struct DisplayState {
    u32 palette[2][256] = {};  // [0] CRTC1, [1] CRTC2; red 29-20, green 19-10, blue 9-0
    u8 write_index = 0, read_index = 0;
    u32 pll[pll_reg::INDEX_COUNT] = {};
    bool pll_present[pll_reg::INDEX_COUNT] = {};
    std::vector<PllStray> pll_strays;
};

// Gives a board's register file the display behaviour over the board's
// display state; called once from Adapter::build_registers().
void install_display_registers(Machine& m, RegisterFile& regs, DisplayState& state);

}  // namespace sim
