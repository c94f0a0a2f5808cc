// Names of the PLL and memory-controller indirect registers, per chip family:
// the NAMED rows of each block (qrl/register_rows.inc) in their order.  The
// field for the memory-mapped offset holds the index.
#include "qrl/regmap.h"
#include "qrl/regnames.h"

#define QRL_INDIRECT_ROW_NAMED(name, index) {#name, index, 0xFFFF, qrl_access::RW},
#define QRL_INDIRECT_ROW_UNNAMED(name, index)

namespace {
const REG_NAME PLL_DEFAULT[] = {
#define QRL_PLL(name, index, table) QRL_INDIRECT_ROW_##table(name, index)
#include "qrl/register_rows.inc"
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
const REG_NAME MC_DEFAULT[] = {
#define QRL_MC(name, index, table) QRL_INDIRECT_ROW_##table(name, index)
#include "qrl/register_rows.inc"
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
}  // namespace

// The families name the same indirect registers as far as we know them.
const REG_NAME* const PLL_NAMES[FAMILY_COUNT] = {PLL_DEFAULT, PLL_DEFAULT, PLL_DEFAULT, PLL_DEFAULT, PLL_DEFAULT};
const REG_NAME* const MC_NAMES[FAMILY_COUNT] = {MC_DEFAULT, MC_DEFAULT, MC_DEFAULT, MC_DEFAULT, MC_DEFAULT};
