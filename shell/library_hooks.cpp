// The shell's hooks into the library: its text-mode save, restore and
// check, the debug flag and the log.
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "shell/shell.h"

namespace {
void assert_text_mode(int mode) { shell_set_text_mode(static_cast<u16>(mode)); }
int debug_flag() { return cl.debug; }
void log_print(const char* text) { shell_log_printf(cl.var.log, LOG_BOTH, "%s", text); }
}  // namespace

void shell_install_hooks() {
    plat_at_exit(shell_flush_log);
    qrl_hooks.assert_text_mode = assert_text_mode;
    qrl_hooks.save_text_mode = shell_save_text_mode;
    qrl_hooks.debug_flag = debug_flag;
    qrl_hooks.log_print = log_print;
    qrl_hooks.restore_text_mode = shell_restore_text_mode;
}
