// The channel between a program of ours started by plat_run_program and the
// simulated PC of the program that started it: a socket inherited by the
// child and named in its environment (SIMPC_CHANNEL = the descriptor).  The
// parent answers while it waits; the child asks with the calls below.  What
// it serves is what our ROM runner uses: reads of conventional memory by
// linear address and the DPMI far call to a real-mode procedure (0301h).
#pragma once
#include "platform/platform.h"

constexpr const char* PLAT_CHANNEL_ENV = "SIMPC_CHANNEL";

// -- the child's side --------------------------------------------------------
// False when this program was given no channel.
bool plat_channel_open();
// Copies `bytes` (at most 64 KB) of conventional memory (below 0xA0000) at
// `linear` of the parent's machine; false when refused or the channel fails.
bool plat_channel_read(u32 linear, void* out, u32 bytes);
constexpr u32 PLAT_CHANNEL_READ_MAX = 0x10000;
// DPMI 0301h with this record on the parent's machine; the record comes back
// as the call left it.  False when the call set the carry or the channel
// fails.
bool plat_channel_call_real_mode(RMREGS* rm);

// -- the parent's side (plat_process.cpp) --------------------------------------
// Answers one request read from fd before the deadline (steady-clock
// nanoseconds); false when the child has gone or broke the protocol.
bool plat_channel_serve(int fd, long long deadline_ns);
