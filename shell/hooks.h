// The test begin and end hooks every test brackets its work with.  Between
// them the mode's result record holds status 8 (engine time-out), so a test
// that never returns is reported as one.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

void shell_test_begin(i16* saved_status, i16* error_flag, i16* status, i16* abort_request, TEST* test);
void shell_test_end(i16 saved_status, i16 abort_request, i16* status, TEST* test);

void shell_test_begin_single(i16* saved_status, i16* error_flag, i16* status, i16* abort_request, TEST* test);
void shell_test_end_single(i16 saved_status, i16 abort_request, i16* status, TEST* test);
void shell_test_begin_dualcrtc(i16* saved_status, i16* error_flag, i16* status, i16* abort_request, TEST* test);
void shell_test_end_dualcrtc(i16 saved_status, i16 abort_request, i16* status, TEST* test);

// The body of a table row that is not built yet: the mode fails with the
// detail "Test not available in this version" under the row's error ID, so
// a run of it never passes.  Returns the mode's status.
i16 shell_test_not_available(TEST* test);
