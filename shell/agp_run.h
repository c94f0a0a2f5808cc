// AGP for a run: both ends configured before the tests and put back at
// exit, and the library's AGP services in the shell's slots.
#pragma once
#include "shell/shell.h"

// Detects both ends, programs the aperture, the GART and the AGP memory,
// sets rates, side-band addressing and depth and enables AGP; prints the
// result and gives the tests' error IDs the bus digit of the rate.  1 when
// AGP is configured, else 0 with the error ID stored in the shell record.
// The test table may be absent.
i16 QRL_agp_config(SHELL_CL* cl, TEST_ENTRY* tests, i16 count);
// The exit-time undo of what the record's AGP flags show.
void QRL_agp_restore(SHELL_CL* cl);

// The AGP probe of the parser, the chipset rows of `fhb`, the aperture
// texts and command-write report of the summary, and Fast Write of the
// driver.  Called from shell_install().
void shell_install_agp_services();
void shell_agp_reset_state();
