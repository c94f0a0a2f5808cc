// Two test functions of the shell's form that no row of zellb's table uses:
// the second-generation decoder's presence and the board's VIP connector.
#include "decoder_regs/register_names.h"
#include "videoin/decoder.h"
#include "zellb/decoder_bus.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

namespace {
// Static storage matters, because test_k2_detect leaves a pointer to this text in the test's
// description after it returns.
constexpr char K1_DESCRIPTION[] = "Kinetra 1 on board detection  ";
}  // namespace

// The extra line goes to the log file only, and only with logext. Tests are numbered from 1 there,
// so index 0 prints as "Test #  1".
void zellb_report_error(i16* error_flag, i16* status, i16 saved_status, TEST* t, const char* message) {
    shell_report_test_error(error_flag, status, saved_status, t, 0, 0, message);
    if (t->cl->logext) shell_log_printf(t->cl->var.log, LOG_FILE, "Test #%3d: %s\n", t->index + 1, message);
}

// Each pass probes the decoder afresh and reports an error for any result but 1. The
// identification after the loop changes only the description, not the status.
i16 test_k2_detect(TEST* t) {
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    for (t->var->subtest_current = 0; t->var->subtest_current < t->var->subtest_repeat; ++t->var->subtest_current)
        if (init_and_probe_decoder() != 1) zellb_report_error(&error_flag, &status, saved_status, t, "Kinetra 2 not detected");
    u32 id = 0;
    // The order of the conditions matters: 0xFF stands for no VIP device, so nothing is read then,
    // and id is compared only after a successful read.
    if (decoder_device.vip_device != 0xFF && vip_read(decoder_device.vip_device, qrl_decoder::VIP_VENDOR_DEVICE_ID, &id, 4) &&
        id == zel_product::DECODER1_VIP_ID)
        t->description = K1_DESCRIPTION;
    shell_test_end(saved_status, abort_request, &status, t);
    return status;
}

// Only a result of 2 counts as a missing connector; every other value passes.
i16 test_vip_connector(TEST* t) {
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    for (t->var->subtest_current = 0; t->var->subtest_current < t->var->subtest_repeat; ++t->var->subtest_current) {
        if (vip_connector_present() == 2)
            zellb_report_error(&error_flag, &status, saved_status, t, "VIP physical connector not detected");
        // A prompt result of 1 drops the remaining passes, but control still reaches
        // shell_test_end, which must close what shell_test_begin opened.
        if (shell_subtest_prompt(t) == 1) break;
    }
    // Takes status by address, so the value returned is read only after this call.
    shell_test_end(saved_status, abort_request, &status, t);
    return status;
}
