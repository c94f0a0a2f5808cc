// zellb's FIFO time-out handler and the video BIOS's TV queries.
#include "debugger/dbw.h"
#include "platform/platform.h"
#include "inc/qrl.h"
#include "qrl/fifo.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "qrl/pixel.h"
#include "qrl/regmap.h"
#include "shell/results.h"
#include "shell/modes.h"
#include "shell/startup_report.h"
#include "zellb/zellb.h"

namespace {
constexpr int DEBUGGER_FOREGROUND = 15;
constexpr int DEBUGGER_BACKGROUND = 9;
constexpr u32 PM4_RESTART_NO_UPDATE = 0x8000000;
constexpr u32 PM4_RESTART_RING = 8;

// TV standard codes 1, 2, 3 of the video BIOS as 0, 1, 2.
u8 standard_code(u8 v) { return v >= 1 && v <= 3 ? static_cast<u8>(v - 1) : 0; }
}  // namespace

void zellb_fifo_timeout_handler(i16 wait, u32 gui_stat, u32 pm4_stat) {
    (void)plat_inp(qrl_port::SETTLE_READ);
    cl.failure = 1;
    QRL_CFG snapshot{};
    // The configuration is copied while the library is still open, so the debugger gets the state
    // at the time-out.
    QRL_copy_cfg(&snapshot);
    if (cl.tdbw) dbw_main(QRL_get_color(DEBUGGER_FOREGROUND), QRL_get_color(DEBUGGER_BACKGROUND), &snapshot, nullptr);
    // Done only if PM4 was configured, and before the mode and the library are closed below.
    if (cl.pm4_configured) {
        pm4_init(0, PM4_RESTART_RING, PM4_RESTART_NO_UPDATE);
        pm4_stop();
    }
    QRL_closemode();
    QRL_close();
    FILE* log = cl.var.log;
    shell_log_printf(log, LOG_BOTH, "%s application terminated due to FIFO timeout error.\n", ZELLB_NAME);
    i16 current = cl.var.current_test;
    // An index outside the table falls back to 0, keeping the lookup in bounds; the report then
    // names the first test.
    if (current < 0 || current >= ZELLB_TEST_COUNT) current = 0;
    shell_log_printf(log, LOG_BOTH, "Current test  : %s\n", zellb_tests[current].description);
    shell_log_printf(log, LOG_BOTH, "FIFO Function : %s", FIFO_wait_name(static_cast<u16>(wait)));
    shell_log_printf(log, LOG_BOTH, "\nRBBM_STATUS      : %08lx\n", static_cast<unsigned long>(gui_stat));
    shell_print_engine_status(&cl, gui_stat, pm4_stat);
    shell_log_printf(log, LOG_BOTH, "\n");
    shell_print_summary(&cl, zellb_tests, mode_table, ZELLB_TEST_COUNT, 1);
    // The header declares this handler noreturn, so this call must not come back: falling off the
    // end would be undefined behaviour.
    zelaudio_exit(&cl, 1);
}

// The register block is both input and output, so the last line reads the BIOS's answer: CH for
// source 1, BH otherwise. A returned 2 becomes 1, while 0 or anything above 3 becomes 0.
u8 query_tv_standard_code(i16 source) {
    REGS r{};
    r.w.ax = source == 1 ? 0xA016 : 0xA014;
    r.h.ch = source == 1 ? 0 : 2;
    int386(0x10, &r, &r);
    return standard_code(source == 1 ? r.h.ch : r.h.bh);
}

u8 query_tv_connection() {
    REGS r{};
    r.w.ax = 0xA014;
    r.w.cx = 0;
    int386(0x10, &r, &r);
    // Moves bits 4 and 5 of CL down to bits 0 and 1, so CL = 0x30 gives 3 and CL = 0x20 gives 2.
    return static_cast<u8>((r.h.cl & 0x10 ? 1 : 0) | (r.h.cl & 0x20 ? 2 : 0));
}
