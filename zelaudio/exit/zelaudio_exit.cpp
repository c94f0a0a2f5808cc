// The exit routine of zelaudio and zellb: every way out once the shell is up.
#include "zelaudio/exit/zelaudio_exit.h"

#include "platform/platform.h"
#include "qrl/openapp.h"
#include "shell/agp_run.h"
#include "shell/modes.h"
#include "shell/pm4_run.h"

void zelaudio_exit(SHELL_CL* c, i16 code) {
    if (c->pm4) QRL_pm4_release(c);
    if (c->agp) QRL_agp_restore(c);
    if (c->var.installed_modes != nullptr) {
        shell_free_installed_mode_list(static_cast<INSTALLED_MODE*>(c->var.installed_modes));
        c->var.installed_modes = nullptr;
    }
    QRL_close();
    code = shell_close(c, code);  // status file, log
    if (code != 0) shell_wait_key_1(c->nw ? 0 : 1);
    plat_exit(code);
}
