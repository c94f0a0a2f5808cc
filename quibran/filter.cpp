// quibran's mode filter: tests that cannot run in the current set-up are
// skipped.  Rows are known by their test function, not by their place.
#include "qrl/cfg.h"
#include "quibran/quibran.h"

// The per-mode values (keys, sizes, snapshot) are not needed by these rules.
void filter_test(SHELL_CL* c, TEST_ENTRY* tests, void*, i16 index, i32*, i32, i16, i16, u32, u32, u32, u32,
                 QRL_CFG*, i16* skip) {
    if (c->q) return;
    TEST_FN fn = tests[index].test;
    bool agp = c->agp != 0;
    bool pm4 = c->pm4 != 0;
    if (fn == test_agppcif16 && !agp) *skip = 1;
    if (fn == test_allpacket && !pm4) *skip = 1;
    if (fn == test_i_any2d_idle3d && c->var.pm4mode < 6) *skip = 1;
    if ((fn == test_sd_P || fn == test_srfb_m2l) && pm4 && agp) *skip = 1;
    if (fn == test_RMXComboApp && QRL_cap(is_hesper_s2)) *skip = 1;
}
