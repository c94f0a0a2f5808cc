// The frame every test body runs in: the begin hook, the sub-test passes each
// handed to the sub-test prompt, error reports, and the end hook with the
// prompt's answer.
#pragma once
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/runner.h"

struct TestFrame {
    TEST* t;
    i16 saved_status = 0, pass_status = 1, result = 1, abort_request = 0;

    explicit TestFrame(TEST* test) : t(test) {
        shell_test_begin(&saved_status, &pass_status, &result, &abort_request, t);
    }
    template <class Pass>
    void passes(Pass pass) {
        for (i32 rep = 0; rep < t->var->subtest_repeat; ++rep) {
            pass_status = 1;
            pass();
            t->var->subtest_current = rep;
            t->subtest_state = pass_status;
            abort_request = shell_subtest_prompt(t);
            if (abort_request == 1) break;
        }
    }
    void report(const char* message) { report(0, 0, message); }
    void report(u32 expected, u32 read, const char* message) {
        shell_report_test_error(&pass_status, &result, saved_status, t, expected, read, message);
    }
    i16 end() {
        shell_test_end(saved_status, abort_request, &result, t);
        return result;
    }
};
