// quibran's FIFO time-out handler: a FIFO or idle wait ran out of time.
// The run is failed, the debugger entered when asked, the command processor
// stopped, the screen put back to text, and the time-out reported with the
// test that was running before the summary and the exit with code 1.
#include "debugger/dbw.h"
#include "platform/platform.h"
#include "inc/qrl.h"
#include "quibran/quibran.h"
#include "shell/results.h"
#include "shell/modes.h"
#include "shell/startup_report.h"

namespace {
// Bright white and bright blue in the mode's pixel format.
constexpr int DEBUGGER_FOREGROUND = 15;
constexpr int DEBUGGER_BACKGROUND = 9;
constexpr u32 PM4_RING_STOP_BYTES = 8;
constexpr u32 PM4_NO_UPDATE = 0x8000000;

void enter_debugger_when_asked() {
    QRL_CFG* cfg = QRL_get_cfgptr(0);
    if (cl.tdbw) dbw_main(QRL_get_color(DEBUGGER_FOREGROUND), QRL_get_color(DEBUGGER_BACKGROUND), cfg, nullptr);
}

void stop_command_processor() {
    if (!cl.pm4_configured) return;
    pm4_init(0, PM4_RING_STOP_BYTES, PM4_NO_UPDATE);
    pm4_stop();
}

void report(u16 wait, u32 rbbm_status, u32 cp_stat) {
    FILE* log = cl.var.log;
    shell_log_printf(log, LOG_BOTH, "%s application terminated due to FIFO timeout error.\n", QUIBRAN_NAME);
    shell_log_printf(log, LOG_BOTH, "Current test  : %s\n", quibran_tests[cl.var.current_test].description);
    shell_log_printf(log, LOG_BOTH, "FIFO Function : %s", FIFO_wait_name(wait));
    shell_log_printf(log, LOG_BOTH, "\nRBBM_STATUS      : %08lx\n", static_cast<unsigned long>(rbbm_status));
    shell_log_printf(log, LOG_BOTH, "CP_STAT(?)       : %08lx\n", static_cast<unsigned long>(cp_stat));
    shell_print_engine_status(&cl, rbbm_status, cp_stat);
    shell_log_printf(log, LOG_BOTH, "\n");
}
}  // namespace

void fifo_timeout_handler(i16 wait, u32 rbbm_status, u32 cp_stat) {
    (void)plat_inp(qrl_port::TIMEOUT_PROBE);
    cl.failure = 1;
    enter_debugger_when_asked();
    stop_command_processor();
    QRL_bm_disable(1);
    QRL_closemode();
    report(static_cast<u16>(wait), rbbm_status, cp_stat);
    shell_print_summary(&cl, quibran_tests, mode_table, QUIBRAN_TEST_COUNT, 1);
    quibran_exit(&cl, 1);
}
