// The start-up failure report and the engine-status printout.
#pragma once
#include "inc/qrl_types.h"

struct SHELL_CL;

// Kinds of start-up failure.
constexpr i16 STARTUP_DETECT = 0;       // adapter detection failed
constexpr i16 STARTUP_APERTURE = 1;     // aperture opening failed (code = the open result)
constexpr i16 STARTUP_ACCELERATOR = 2;  // switch to accelerator mode failed

// Prints why start-up failed, stores the error id and, with `debug`, dumps
// the configuration.  A code of -1 keeps the main messages (and kind 0's
// error id) back.  The caller then leaves with exit code 1.
void shell_report_startup_failure(SHELL_CL* cl, i16 kind, i16 code);

// The engine FIFO counts and busy bits: word 1 RBBM_STATUS, word 2 the
// command-processor status.
void shell_print_engine_status(SHELL_CL* cl, u32 status1, u32 status2);
