// The exit routine that zelaudio and zellb share, in a library of its own so
// that a program links it without zelaudio's tests and tables.
#pragma once
#include "shell/shell.h"

// Releases PM4, AGP, the installed-mode list and the library, closes the
// shell, waits for '1' after a non-zero code unless `nw`, and ends.
[[noreturn]] void zelaudio_exit(SHELL_CL* c, i16 code);
