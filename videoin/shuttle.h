// The decoder's shuttle bus: its command words, channel resets and the
// wait for transfers, with the operator asked after each period.
#pragma once
#include "inc/qrl_types.h"

// Shuttle-bus address spaces (bits 31..27 of an address).
constexpr u32 SB_PROGRAM_MEMORY = 0x00000000;
constexpr u32 SB_MEMORY_A = 0x10000000;  // data memory A
constexpr u32 SB_MEMORY_B = 0x18000000;  // data memory B
constexpr u32 SB_FIFO_A_E = 0x20000000;
constexpr u32 SB_FIFO_B_C = 0x30000000;
constexpr u32 SB_SPDIF_OUT = 0x50000000;
constexpr u32 SB_I2S = 0x60000000;
constexpr u32 SB_AUDIO_DEMOD_A = 0x70000000;
constexpr u32 SB_VIDEO_IN = 0x80000000;
constexpr u32 SB_FIFO_D = 0x90000000;
constexpr u32 SB_AUDIO_DEMOD_B = 0xA0000000;

// Transfer types.
constexpr u32 SB_NORMAL = 4;
constexpr u32 SB_CHAINED = 0x04000008;
constexpr u32 SB_FIFO_MODE = 0x08000004;
constexpr u32 SB_INFINITE = 12;

u32 sb_make_command(u32 type, u32 channel, u32 size, u32 source, u32 destination);
void sb_reset_channel(u32 channel);
void sb_reset_all();
// 1 once TC_STATUS & mask is 0; 0 when the wait gave up (the operator's ESC
// after a period, or, in the loopback program, ten periods without it).
int sb_wait_done(u32 mask, u32 period_ms);
