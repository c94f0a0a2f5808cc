// The library's services in the shell's slots: the work buffer as
// contiguous memory, the expanded-memory check, the FIFO reset and time-out
// settings, ND4G, the XMS check and write combining.
#include "shell/driver.h"
#include "shell/options.h"
#include "shell/parser.h"
#include "inc/qrl.h"
#include "shell/shell.h"

namespace {
int workbuf_alloc(u32 bytes, u32* linear, u32* handle) { return nd4g_alloc(bytes, linear, handle); }
int workbuf_free(u32 handle) { return nd4g_free(handle); }
int emm_check() { return emm_present(); }

void mtrr_state(SHELL_MTRR_STATE* s) {
    const MTRR_WC_STATE& w = mtrr_wc;
    *s = SHELL_MTRR_STATE{w.mtrr_cpu_vendor, w.mtrr_index,       w.mtrr_base0,       w.mtrr_base1,
                          w.mtrr_mask0,      w.mtrr_mask1,       w.mtrr_base0_saved, w.mtrr_base1_saved,
                          w.mtrr_mask0_saved, w.mtrr_mask1_saved, w.wc_base,          w.wc_size};
}
}  // namespace

void shell_install_library_services() {
    shell_parser_services.workbuf_alloc = workbuf_alloc;
    shell_parser_services.workbuf_free = workbuf_free;
    shell_parser_services.emm_present = emm_check;

    SHELL_OPTION_HOOKS& hk = shell_option_hooks;
    hk.fifo_noreset_on = FIFO_noreset_on;
    hk.fifo_norbreset_on = FIFO_norbreset_on;
    hk.fifo_set_timeout_ticks = FIFO_set_timeout_ticks;
    hk.fifo_set_pm4_timeout_ticks = FIFO_set_pm4_timeout_ticks;
    hk.nd4g_enable = nd4g_enable;
    hk.nd4g_set_top = nd4g_set_top;
    hk.xms_present = xms_present;

    shell_driver_services.wc_set = mtrr_set_wc;
    shell_driver_services.wc_restore = mtrr_restore;
    shell_driver_services.wc_state = mtrr_state;
}
