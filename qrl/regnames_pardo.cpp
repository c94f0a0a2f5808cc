// Register names of the Pardo chips: the rows all families share, then the
// family's own (none yet); the null row ends the table.
#include "qrl/regmap.h"
#include "qrl/regnames.h"

const REG_NAME REGNAMES_PARDO[] = {
#include "qrl/regnames_rows.inc"
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
