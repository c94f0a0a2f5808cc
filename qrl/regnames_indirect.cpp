// Names of the PLL and memory-controller indirect registers, per chip family.
// The field for the memory-mapped offset holds the index.
#include "regnames.h"

namespace {
const REG_NAME PLL_DEFAULT[] = {
    {"CLK_PIN_CNTL", 0x01, 0xFFFF, 0},      {"PPLL_CNTL", 0x02, 0xFFFF, 0},
    {"PPLL_REF_DIV", 0x03, 0xFFFF, 0},      {"PPLL_DIV_0", 0x04, 0xFFFF, 0},
    {"VCLK_ECP_CNTL", 0x08, 0xFFFF, 0},     {"HTOTAL_CNTL", 0x09, 0xFFFF, 0},
    {"M_SPLL_REF_FB_DIV", 0x0A, 0xFFFF, 0}, {"SCLK_CNTL", 0x0D, 0xFFFF, 0},
    {"MCLK_CNTL", 0x12, 0xFFFF, 0},         {"TV_PLL_FINE_CNTL", 0x20, 0xFFFF, 0},
    {"TV_PLL_CNTL", 0x21, 0xFFFF, 0},       {"TV_PLL_CNTL1", 0x22, 0xFFFF, 0},
    {"TV_DTO_INCREMENTS", 0x23, 0xFFFF, 0}, {"BYTE_CLK_AUX_CNTL", 0x26, 0xFFFF, 0},
    {"P2PLL_REF_DIV", 0x2B, 0xFFFF, 0},     {"P2PLL_DIV_0", 0x2C, 0xFFFF, 0},
    {"PIXCLKS_CNTL", 0x2D, 0xFFFF, 0},      {"SCLK_MORE_CNTL", 0x35, 0xFFFF, 0},
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
const REG_NAME MC_DEFAULT[] = {
    {"MC_PERF_CNTL", 0x00, 0xFFFF, 0},
    {"MC_PERF_SEL", 0x01, 0xFFFF, 0},
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
}  // namespace

// The families name the same indirect registers as far as we know them.
const REG_NAME* const PLL_NAMES[FAMILY_COUNT] = {PLL_DEFAULT, PLL_DEFAULT, PLL_DEFAULT, PLL_DEFAULT, PLL_DEFAULT};
const REG_NAME* const MC_NAMES[FAMILY_COUNT] = {MC_DEFAULT, MC_DEFAULT, MC_DEFAULT, MC_DEFAULT, MC_DEFAULT};
