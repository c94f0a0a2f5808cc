// The first-generation decoder's register values per video standard and
// comb-filter mode, and the writers that put them into the chip: one writer
// per register, composing it from the standard's (and mode's) values.  A
// standard above 8 or a mode above 6 ends the program with the library's
// assertion report.
#pragma once
#include "inc/qrl_types.h"

// The thirty per-standard registers, in their order.
void k1_program_standard(u8 standard);
// The comb filter (registers 0x110-0x113, each written whole) for the
// current standard and the mode 0..6.
void k1_program_comb(u8 mode);
// The video-input PLL for the standard and the current crystal.
void k1_program_pll(u8 standard);
