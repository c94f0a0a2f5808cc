// Test selections on the command line (numbers, ranges, names, "*", '^'
// exclusions) and the hang-ID file of the POST-card hang tracking.
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

// 1 when the text is not empty and holds only the digits '0' to '9'.
i16 shell_is_number(const char* text);
// 1-based number of the first test whose name equals the text without regard
// to case; 0 when none.
i16 shell_find_test_by_name(const char* text, const TEST_ENTRY* tests, i16 count);
// 1 and the bounds when the text is a range such as 5to7, starttoend or
// 3TOend of tests 1..count; else 0 with both bounds 0.
i16 shell_parse_test_range(const char* text, i16 count, i16* lower, i16* upper);

// A '^' token: sets the skip flags of the tests it names; when it names none
// its '^' is replaced by a blank so that the selection check reports it.
void shell_apply_exclusion(char* token, TEST_ENTRY* tests, i16 count);

// The selection check of the tokens list[first..entries-1]: 1 when every
// token that does not begin with '-', '/', '*' or '^' names a test; else 0
// with the message of the first one that does not ("Test selection ... is
// invalid.\n") formatted into msg.
i16 shell_check_selections(char* const* list, i16 first, i16 entries, const TEST_ENTRY* tests,
                           i16 count, char* msg, int msg_size);

// One entry of the hang-ID table.
struct HANG_ID {
    u32 post_code;       // its low byte goes to the POST port
    char error_id[12];   // the test's error ID, at most 11 characters
};
constexpr int SHELL_HANG_IDS = 256;
constexpr const char* SHELL_HANGID_FILE = "ERRORID.TXT";
extern HANG_ID shell_hang_ids[SHELL_HANG_IDS];
void select_reset_state();  // the hang-ID table cleared, as at load time

// Reads the hang-ID file: sets the hang-tracking flag and the count of `cl`
// when it opens; reports "Error: cannot access HangID File (%s)!" at level 2
// when it does not (not an error of the parse).
void shell_read_hangid_file(SHELL_CL* c, const char* name);
// The POST code the driver sends before a test: the first entry whose error
// ID equals the test's from the second character on (without regard to
// case), else 0xFF.
u8 shell_hangid_post_code(const SHELL_CL* c, const char* test_error_id);
