// quibran's exit routine.
#include <cstdio>

#include "platform/platform.h"
#include "qrl/openapp.h"
#include "quibran/quibran.h"
#include "shell/agp_run.h"
#include "shell/pm4_run.h"
#include "shell/modes.h"

namespace {
// Release steps.
void exit_release_pm4(SHELL_CL* c) { QRL_pm4_release(c); }
void exit_restore_agp(SHELL_CL* c) { QRL_agp_restore(c); }
void exit_free_installed_modes(SHELL_CL* c) {
    // The pointer is cleared after the free, so a second call or a run without a list does
    // nothing.
    if (c->var.installed_modes == nullptr) return;
    shell_free_installed_mode_list(static_cast<INSTALLED_MODE*>(c->var.installed_modes));
    c->var.installed_modes = nullptr;
}
void exit_close_library() { QRL_close(); }
}  // namespace

i16 quibran_exit_code(const SHELL_CL* c) {
    // Failure outranks a stop: a run with both answers 1, not 2.
    if (c->failure) return 1;
    if (c->stopped) return 2;
    return 0;
}

void quibran_exit(SHELL_CL* c, i16 code) {
    exit_release_pm4(c);
    exit_restore_agp(c);
    exit_free_installed_modes(c);
    exit_close_library();
    code = shell_close(c, code);  // status file, log; 1 when the status file could not be written
    // Tested after shell_close, which can itself turn the code into 1; other codes exit without
    // waiting for a key.
    if (code == 1) shell_wait_key_1(c->nw ? 0 : 1);
    plat_exit(code);
}
