// Test error reports: the first error of a mode goes into the mode's result
// record (error-ID line and one detail line); the error buffer (`disperr`)
// keeps several detail lines for one mode.
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

struct TEST;

// The tests' entry.  message may be null: the detail line then shows the
// expected and read checksums.
void shell_report_test_error(i16* error_flag, i16* status, i16 saved_status, TEST* test, u32 expected, u32 read,
                             const char* message);
void shell_set_test_error(i16* error_flag, i16* status, i16 saved_status, TEST* test, u32 expected, u32 read,
                          const char* message);
void shell_set_test_error_dualcrtc(i16* error_flag, i16* status, i16 saved_status, TEST* test, u32 expected,
                                   u32 read, const char* message);

// The error buffer.  Reports beyond max_entries are counted in the current
// entry number but not stored; readers take at most max_entries entries.
void disperr_alloc_buffer(i32 max_entries);
void disperr_free_buffer();
// The buffer freed and every entry index at 0, as at load time.
void errors_reset_state();
void disperr_set_current_entry(i32 entry);
i32 disperr_get_current_entry();
void disperr_save_current_entry();
void disperr_restore_current_entry();
MODE_RESULT disperr_get_entry(i32 entry);
i32 disperr_get_max_entries();
void disperr_report_error(i16* error_flag, i16* status, TEST* test, u32 expected, u32 read, const char* message);
