/*
 * Brackets a test's work: the begin hook saves the mode's earlier status, puts a time-out in the
 * result record and presets the caller's status to 1, and the end hook writes the final status
 * back. The display kind selects the single or the two-controller form, so both hooks need the
 * same test and the same variables. A failure already in the record outlasts a later pass. The
 * two-controller end also merges both statuses into the pair's routing word.
 */
#include "shell/hooks.h"

#include "display/dualcrtc_services.h"
#include "shell/errors.h"
#include "shell/runner.h"

namespace {
// The single hooks serve adapters without the block and kinds 0 and 0x100.
int hook_kind(const TEST* t) {
    // A test without a display block counts as kind 0 and gets the single hooks. For a kind that
    // yields 0 here, begin sets only `began` and end does nothing.
    u16 kind = t->display ? t->display->kind : 0;
    if (!dualcrtc_present() || kind == 0 || kind == TEST_KIND_ROUTED) return 1;
    return kind == TEST_KIND_PAIRS ? 2 : 0;
}

// Step 2 of the end hook: under `thres` a test with a reference array that
// has begun passes here; the pixel threshold decides instead.
bool threshold_decides(const TEST* t) { return t->checksums && t->cl && t->cl->thres_given && t->began == 1; }
// A screen compare that failed (`began` 2) fails the mode: its summary line
// says FAIL and the production status names the test.
constexpr i16 BEGAN_VISUAL_FAILURE = 2;
bool compare_failed(const TEST* t) { return t->began == BEGAN_VISUAL_FAILURE; }
}  // namespace

void shell_test_begin(i16* saved_status, i16* error_flag, i16* status, i16* abort_request, TEST* test) {
    test->began = 1;
    switch (hook_kind(test)) {
        case 1: shell_test_begin_single(saved_status, error_flag, status, abort_request, test); break;
        case 2: shell_test_begin_dualcrtc(saved_status, error_flag, status, abort_request, test); break;
        default: break;
    }
}

void shell_test_end(i16 saved_status, i16 abort_request, i16* status, TEST* test) {
    switch (hook_kind(test)) {
        case 1: shell_test_end_single(saved_status, abort_request, status, test); break;
        case 2: shell_test_end_dualcrtc(saved_status, abort_request, status, test); break;
        default: break;
    }
}

void shell_test_begin_single(i16* saved_status, i16* error_flag, i16* status, i16* abort_request, TEST* test) {
    *saved_status = test->result->status;
    test->result->status = MR_TIMEOUT;
    *status = 1;
    *error_flag = 1;
    *abort_request = 0;
}

void shell_test_end_single(i16 saved_status, i16 abort_request, i16* status, TEST* test) {
    if (saved_status == MR_FAILURE) {
        test->result->status = MR_FAILURE;
    } else {
        if (threshold_decides(test)) *status = 1;
        if (compare_failed(test)) *status = MR_FAILURE;
        test->result->status = *status;
    }
    // Done after the record is written, so the caller sees the stop while the record keeps the
    // test's own status.
    if (abort_request == 1) *status = MR_STOPPED;
}

void shell_test_begin_dualcrtc(i16* saved_status, i16* error_flag, i16* status, i16* abort_request, TEST* test) {
    TEST_DISPLAY* d = test->display;
    *saved_status = test->result->status;
    // crtc2_result must be set for a pair test. The saved status, status and error flag pointers
    // may be null; the end hook then uses the first controller's values.
    if (d->crtc2_saved_status) *d->crtc2_saved_status = d->crtc2_result->status;
    test->result->status = MR_TIMEOUT;
    d->crtc2_result->status = MR_TIMEOUT;
    *status = 1;
    if (d->crtc2_status) *d->crtc2_status = 1;
    *error_flag = 1;
    if (d->crtc2_error_flag) *d->crtc2_error_flag = 1;
    *abort_request = 0;
}

void shell_test_end_dualcrtc(i16 saved_status, i16 abort_request, i16* status, TEST* test) {
    TEST_DISPLAY* d = test->display;
    // s1 and s2 describe this run even where a record keeps an earlier failure; the routing word
    // below is built from them.
    i16 s1 = *status;
    i16 s2 = d->crtc2_status ? *d->crtc2_status : s1;
    i16 t1 = saved_status;
    i16 t2 = d->crtc2_saved_status ? *d->crtc2_saved_status : t1;

    if (t1 == MR_FAILURE) {
        test->result->status = MR_FAILURE;
    } else {
        if (threshold_decides(test)) s1 = *status = 1;
        if (compare_failed(test)) s1 = *status = MR_FAILURE;
        test->result->status = s1;
    }
    if (t2 == MR_FAILURE) {
        d->crtc2_result->status = MR_FAILURE;
    } else {
        if (threshold_decides(test)) {
            s2 = 1;
            if (d->crtc2_status) *d->crtc2_status = 1;
        }
        d->crtc2_result->status = s2;
    }

    auto* pairs = static_cast<MODE_PAIRS*>(d->keys);
    if (pairs && pairs->routing && d->pair >= 0) {
        i32& word = pairs->routing[d->pair];
        u32 nibble = (static_cast<u32>(word) >> 12) & 0xF;
        if (nibble != MR_FAILURE) {
            // Unequal statuses on two active controllers leave a mark only if one is a failure;
            // equal ones fall through to the next branch. Bits 12 to 15 collect by OR: status 1 on
            // the first controller alone turns 0x0123 into 0x1123.
            if (d->crtc1_outputs && d->crtc2_outputs && s1 != s2) {
                if (s1 == MR_FAILURE || s2 == MR_FAILURE) nibble |= 2;
            } else if (d->crtc1_outputs) {
                nibble |= static_cast<u32>(s1) & 0xF;
            } else if (d->crtc2_outputs) {
                nibble |= static_cast<u32>(s2) & 0xF;
            }
            word = static_cast<i32>((static_cast<u32>(word) & ~0xF000u) | nibble << 12);
        }
    }

    if (abort_request == 1) {
        *status = MR_STOPPED;
        if (d->crtc2_status) *d->crtc2_status = MR_STOPPED;
    }
}

i16 shell_test_not_available(TEST* test) {
    // Zeroed because begin leaves these untouched for a kind without hooks.
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, test);
    shell_report_test_error(&error_flag, &status, saved_status, test, 0, 0, "Test not available in this version");
    shell_test_end(saved_status, abort_request, &status, test);
    return status;
}
