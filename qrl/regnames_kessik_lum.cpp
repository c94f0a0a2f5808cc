// Register names of the Kessik/Lum chips: the rows all families share, then the
// family's own (none yet); the null row ends the table.
#include "qrl/regmap.h"
#include "qrl/regnames.h"

const REG_NAME REGNAMES_KESSIK_LUM[] = {
#include "qrl/regnames_rows.inc"
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
