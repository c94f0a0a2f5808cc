// shelltest: a small program on the shell with one test of each kind the
// runners know (a visual mode list, a routed mode list and mode pairs), built
// only with the tests so that the end-to-end tests reach every runner.
#pragma once
#include "shell/shell.h"

#define SHELLTEST_NAME "SHELLTST"
#define SHELLTEST_VERSION "1.00"
#define SHELLTEST_LOG_NAME "SHELLTST.LOG"
#define SHELLTEST_STATUS_NAME "ERRORID.TMP"
#define SHELLTEST_CHK_NAME "SHELLTST.CHK"

constexpr int SHELLTEST_TEST_COUNT = 3;
extern TEST_ENTRY shelltest_tests[SHELLTEST_TEST_COUNT];
extern QRL_UDWORD* shelltest_reference_arrays[SHELLTEST_TEST_COUNT];
extern const char* const shelltest_help[];

// `-failpair`: the mode-pair test reports an error in its second pair.
extern i16 shelltest_fail_pair;
void shelltest_parse_option(SHELL_CL* c, i16 index, i16 count, i16* handled);
