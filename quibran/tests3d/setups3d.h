// The 3D register-shadow reset that the set-ups of the 3D and
// transform-and-lighting tests start from, and the steps the set-ups of the
// 3D, packet and transform-and-lighting tests share.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

// How many engine registers the reset zeroes.
constexpr u32 SHADOW_RESET_REGISTERS = 389;

// Each of the registers := 0 through the current 32-bit register write,
// its shadow word := 0 and marked changed.
void reset_3d_register_shadow();

// A set-up's line on standard output, flushed at once.
void setup_say(const char* line);
// Whether TRACE_ENABLE asks for the set-ups' and scenes' trace lines.
bool setup_tracing();
// The line through setup_say when tracing.
void setup_trace(const char* line);
// The command processor restarted in the run's PM4 mode on the main
// buffer, its read pointer written back with `pm4userptr` only.
void setup_start_pm4(const TEST* test);
// Register writes back on the direct path and the processor in mode 0 on
// an 8-byte ring.
void setup_stop_pm4();
// The 3D library started and drawing into the mode's frame buffer.
void setup_3d_library(const TEST* test);
// The immediate-mode layer on the whole mode, transforming in software,
// with the viewport transform on: z and a float RGB colour a vertex.
void setup_gl_context(const TEST* test, u8 emit_path);
