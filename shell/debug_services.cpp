// The library's debugging services in their consumers' slots: the
// register-name table chosen after detection, the register-access trace of
// the -logtrace option and the runners' monochrome-screen check.
#include "cfg.h"
#include "logtrace.h"
#include "monodisp.h"
#include "options.h"
#include "regnames.h"
#include "runner.h"
#include "shell.h"

void shell_install_debug_services() {
    qrl_hooks.regname_select = QRL_select_regnames;
    shell_option_hooks.logtrace_enable = logtrace_enable;
    shell_close_services.trace_failed_file = logtrace_failed_file;
    shell_runner_services.detect_mono = disp_detect_mono_present;
}
