// The interactive register debugger's entry points.  The debugger itself is
// not built yet: its entries honour the disable flag and otherwise return at
// once as well.
#pragma once
#include "inc/qrl_types.h"

struct QRL_CFG;

// 1: every entry into the debugger returns at once; 0: the debugger works.
void dbw_disable(i16 flag);
// The debugger enabled, as at load time.
void dbw_reset_state();
// Every piece of debugger state back to its load-time value.
void debugger_reset_state();
// The stored disable flag.
i16 dbw_is_disabled();

// Runs the debugger on the test screen until the operator leaves it.
// Callers pass the pixel values of standard colours 15 and 9, the mode's
// configuration snapshot and null.
void dbw_main(u32 color1, u32 color2, QRL_CFG* cfg, void* arg);
// dbw_main with bit 31 set in both colours.
void dbw_enter(u32 color1, u32 color2, QRL_CFG* cfg, void* arg);
// The CRTC whose offset register the debugger follows (n modulo 3).
void dbw_select_crtc(i16 n);

// A program's own debugger commands: the debugger hands every command word
// it does not know to the stored handler (null: none installed).
struct DBW_EXT_ARGS;
using DBW_EXT_FN = void (*)(DBW_EXT_ARGS* args);
void dbw_set_extension(DBW_EXT_FN handler);
DBW_EXT_FN dbw_extension();
