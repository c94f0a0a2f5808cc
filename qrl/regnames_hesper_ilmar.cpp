// Register names of the Hesper and Ilmar chips: the rows all families share, then the
// family's own (none yet); the null row ends the table.
#include "qrl/regmap.h"
#include "qrl/regnames.h"

const REG_NAME REGNAMES_HESPER_ILMAR[] = {
#include "qrl/regnames_rows.inc"
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
