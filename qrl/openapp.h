// Aperture opening, configuration switching and library close.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

// Result codes of QRL_openapp.
constexpr i16 QRL_OPEN_OK = 1;
constexpr i16 QRL_OPEN_NO_REG_APER = 2;
constexpr i16 QRL_OPEN_NO_MEM_APER = 3;
constexpr i16 QRL_OPEN_ROM_QUERY = 4;
constexpr i16 QRL_OPEN_REG_TEST = 5;
constexpr i16 QRL_OPEN_REG_MAP = 6;
constexpr i16 QRL_OPEN_MEM_MAP = 7;
// A forced memory size whose chip-space regions would overlap: refused
// before anything is mapped.  (8 is the start-up report's "memory size
// register set to 0", which the library never returns.)
constexpr i16 QRL_OPEN_FORCED_MEM_SIZE = 9;

// reg/mem: 0 or 1 selects aperture 1, 2 aperture 2.
i16 QRL_openapp(i16 reg_aperture, i16 mem_aperture);
void QRL_unmap_apertures();
void QRL_close();

void QRL_copy_cfg(QRL_CFG* destination);
QRL_CFG* QRL_get_cfgptr(u16 which);
void QRL_set_cfgptr(QRL_CFG* record);

// The optional second register window (64 KB).
i16 QRL_map_ext_regs();
u32 QRL_ext_regr32(u32 offset);
void QRL_ext_regw32(u32 offset, u32 value);
// Forgets the second window's state and mapping (a fresh start for a new run).
void QRL_reset_ext_regs();

// The second register window back to "not tried", as at load time.
void openapp_reset_state();
