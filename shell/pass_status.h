// The pass status files of the dual-CRTC tests.  During the run the driver
// keeps ".aux" (the error blocks of the dual-CRTC error report) and ".out"
// (one group of pair result codes per run of a test) open; at the end of
// the run they are merged into ".tmp" (the error blocks sorted by test and
// pair) and ".ret" (one group per test holding the worst code of every pair
// over all passes), which the summary reads and deletes.  Every file is
// named "<CHK base>.<extension>".
#pragma once
#include <cstddef>
#include <cstdio>

#include "inc/qrl_types.h"
#include "shell/shell.h"
#include "shell/strutil.h"

// The codes a group holds; values beyond are ignored.
constexpr int PASS_STATUS_CODES = 200;

// "<base>.<ext>" into name; false when it does not fit, and the file is then
// treated as one that cannot be opened: a cut name would reach another file.
bool shell_pass_file_name(char* name, size_t size, const char* base, const char* ext);
// Opens "<base>.<ext>"; null when the name does not fit or the open fails.
FILE* shell_open_pass_file(const char* base, const char* ext, const char* mode);
// Deletes "<base>.<ext>"; a name that does not fit deletes nothing.
void shell_remove_pass_file(const char* base, const char* ext);

// One group of ".out" or ".ret": "Test %03i: ", one "%02x " per code, a new
// line of ten blanks before codes 20, 40, ... so that the values always
// start at column 10, then `end` ("\n\n" in ".out", "\n" in ".ret").
void shell_write_status_group(FILE* f, int test, const i16* codes, int n, const char* end);

// Reads the groups of ".out" or ".ret" in file order.  A line that begins
// with "Test" starts a group (a bad number reads as -1, which no test has);
// every line of the group carries (length - 10) / 3 values from column 10 on,
// three columns apart.  A line longer than a full group's line is read to
// its end and its surplus passed over, and the reader stops after a budget
// of bytes, so a file a crashed run left behind cannot overrun it or keep
// it going.
class StatusGroupReader {
  public:
    explicit StatusGroupReader(FILE* f);
    // The test number of the next group, read up to its header; false when
    // no group is left.
    bool peek(int* test);
    // Reads the group peek found into codes[0..] (at most PASS_STATUS_CODES,
    // codes may be null to pass it over) and returns how many values it
    // had.  A column without a hexadecimal digit leaves its entry as it is.
    int take(i16* codes);

  private:
    bool next_line();
    LineReader reader_;
    char line_[640] = "";
    bool have_line_ = false;  // line_ is read and not yet used
};

// The priority merge of one pass's codes into the merged codes (200
// entries each): every merged entry becomes the first code of 2, 8, 3, 4,
// 9, 1, 7, 6, 0, 5 that either entry holds, and stays when neither holds
// any of them.
void shell_merge_status_codes(i16* new_codes, i16* merged);

// ".aux" into ".tmp", and ".out" into ".ret", at the end of the run after
// the driver closed both streams.  A file that cannot be opened or created
// ends the merge quietly; the source file is deleted when it could be
// opened.
void shell_merge_aux_file(SHELL_CL* cl, TEST_ENTRY* tests, i16 count);
void shell_merge_out_file(SHELL_CL* cl, TEST_ENTRY* tests, i16 count);

// Puts both merges into the driver's service slots.
void shell_install_pass_status();
