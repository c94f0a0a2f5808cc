// The result listing after a test and the summary at the end of a run.
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

struct MODE_ENTRY;

// The whole summary; no_wait 1 skips the operator's '1' key after a failure.
void shell_print_summary(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 count, i16 no_wait);
// One test's block: 1 when something was printed, else 0.
i16 shell_report_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);
i16 shell_print_test_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);
i16 shell_print_test_results_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);
// Whether the run judged some test in some mode, from the modes' results as
// the listing reads them: a run whose every mode was skipped, excluded, not
// installed or never reached tested nothing.
bool shell_some_mode_tested(const TEST_ENTRY* tests, i16 count);
// Prints the text at level 2 and repaints it in light red (blinking with
// blink 1; the first character grey with first_plain 1), then a line end.
void shell_print_highlighted(SHELL_CL* c, const char* text, i16 blink, i16 first_plain);

// Services that the result listing calls, installed by the AGP code:
//   agp_aperture_text: the text of an AGP aperture-size code (null: the code
//     is printed as a number);
//   agp_cmd_written: the library's report of an AGP command-register write,
//     for `debug` (null: none was written).
struct SHELL_RESULTS_SERVICES {
    const char* (*agp_aperture_text)(i16 code);
    i16 (*agp_cmd_written)();
};
extern SHELL_RESULTS_SERVICES shell_results_services;
void results_reset_state();  // empty slots, as at load time
