// zelaudio's FIFO time-out handler: the debugger with `tdbw`, the screen back
// to text, the report with the running test, the summary and exit code 1.
#include "debugger/dbw.h"
#include "inc/qrl.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "qrl/pixel.h"
#include "shell/modes.h"
#include "shell/results.h"
#include "zelaudio/zelaudio.h"

namespace {
// Ends the program after a FIFO wait has run out, leaving a report of where it stood. The order
// matters: the configuration is copied and the debugger run while the graphics mode is still open,
// and the report is printed only after it is closed.
constexpr int DEBUGGER_FOREGROUND = 15;
constexpr int DEBUGGER_BACKGROUND = 9;

// The wait code is the index, so 2 gives FIFO_waitforidle(); codes outside 0 to 5 give "Unknown".
const char* wait_name(i16 wait) {
    static const char* const names[] = {"FIFO_waitforemptyfifo()",     "FIFO_waitforfifo()",
                                        "FIFO_waitforidle()",          "FIFO_waitforpm4emptyfifo()",
                                        "FIFO_waitforpm4fifo()",       "FIFO_waitforpm4idle()"};
    if (wait < 0 || wait >= static_cast<i16>(sizeof names / sizeof names[0])) return "Unknown";
    return names[wait];
}
}  // namespace

void zelaudio_fifo_timeout_handler(i16 wait, u32 gui_stat, u32 pm4_stat) {
    QRL_CFG snapshot{};
    QRL_copy_cfg(&snapshot);
    if (cl.tdbw) dbw_main(QRL_get_color(DEBUGGER_FOREGROUND), QRL_get_color(DEBUGGER_BACKGROUND), &snapshot, nullptr);
    QRL_closemode();
    QRL_close();
    FILE* log = cl.var.log;
    shell_log_printf(log, LOG_BOTH, "%s application terminated due to FIFO timeout error.\n", ZELAUDIO_NAME);
    i16 current = cl.var.current_test;
    // Keeps the index inside the table; a number out of range is reported as the first test.
    if (current < 0 || current >= ZELAUDIO_TEST_COUNT) current = 0;
    shell_log_printf(log, LOG_BOTH, "Current test  : %s\n", zelaudio_tests[current].description);
    shell_log_printf(log, LOG_BOTH, "FIFO Function : %s", wait_name(wait));
    // The leading newline ends the FIFO Function line, and the casts match the %08lx formats.
    shell_log_printf(log, LOG_BOTH, "\nGUI_STAT      : %08lx\n", static_cast<unsigned long>(gui_stat));
    shell_log_printf(log, LOG_BOTH, "PM4_STAT      : %08lx\n", static_cast<unsigned long>(pm4_stat));
    shell_log_printf(log, LOG_BOTH, "\n");
    shell_print_summary(&cl, zelaudio_tests, mode_table, ZELAUDIO_TEST_COUNT, 1);
    zelaudio_exit(&cl, 1);
}
