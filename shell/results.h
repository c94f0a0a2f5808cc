// The result listing after a test and the summary at the end of a run.
#pragma once
#include "qrl_types.h"
#include "shell/shell.h"

struct MODE_ENTRY;

// The whole summary; no_wait 1 skips the operator's '1' key after a failure.
void shell_print_summary(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 count, i16 no_wait);
// One test's block: 1 when something was printed, else 0.
i16 shell_report_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);
i16 shell_print_test_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);
i16 shell_print_test_results_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index);
// Prints the text at level 2 and repaints it in light red (blinking with
// blink 1; the first character grey with first_plain 1), then a line end.
void shell_print_highlighted(SHELL_CL* c, const char* text, i16 blink, i16 first_plain);

// The text of an AGP aperture-size code; installed by the AGP code.  Null
// prints the code as a number.
extern const char* (*shell_agp_aperture_text_fn)(i16 code);
// The library's report of an AGP command-register write (for `debug`);
// null means none was written.
extern i16 (*shell_agp_cmd_written_fn)();
