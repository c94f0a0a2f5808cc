// The memory size of the current adapter: its CONFIG_MEMSIZE register,
// reached through the index/data pair of the I/O window, and the size the
// configuration record holds.
#include "qrl/cfg.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

void QRL_set_memsize(u32 bytes, i16 update) {
    ioind_regw32(qrl_reg::CONFIG_MEMSIZE, bytes);
    if (update == 1) QRL_cfgptr->mem_size = bytes;
}

u32 QRL_get_memsize(i16 from_register) {
    return from_register == 0 ? QRL_cfgptr->mem_size : ioind_regr32(qrl_reg::CONFIG_MEMSIZE);
}
