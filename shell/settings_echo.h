// The echo of the settings that the option chain took, with the library
// calls that go with them.
#pragma once
#include "shell/shell.h"

struct SHELL_PARSE_CTX;

// The echo table up to its `pm4` row (the parser's step 18) and from its
// `rdfname` row on (step 20), each line at the echo level.
void shell_echo_settings_first(SHELL_CL* c, const SHELL_PARSE_CTX* ctx);
void shell_echo_settings_rest(SHELL_CL* c, const SHELL_PARSE_CTX* ctx);
