// The library's debugging services in their consumers' slots: the
// register-name table chosen after detection, the register-access trace of
// the -logtrace option and the runners' monochrome-screen check.
#include "qrl/cfg.h"
#include "qrl/logtrace.h"
#include "qrl/monodisp.h"
#include "shell/options.h"
#include "qrl/regnames.h"
#include "shell/runner.h"
#include "shell/shell.h"

void shell_install_debug_services() {
    qrl_hooks.regname_select = QRL_select_regnames;
    shell_option_hooks.logtrace_enable = logtrace_enable;
    shell_close_services.trace_failed_file = logtrace_failed_file;
    shell_runner_services.detect_mono = disp_detect_mono_present;
}
