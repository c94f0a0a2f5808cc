// Register names of every chip without a table of its own: the rows all families share, then the
// family's own (none yet); the null row ends the table.
#include "qrl/regmap.h"
#include "qrl/regnames.h"

const REG_NAME REGNAMES_DEFAULT[] = {
#include "qrl/regnames_rows.inc"
    {nullptr, 0xFFFF, 0xFFFF, 0},
};
