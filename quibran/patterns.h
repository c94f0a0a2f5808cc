// The pattern generator of the visual tests: nineteen full-screen patterns
// drawn by the processor, the colour bands, grey ramps and converging lines
// some of them are made of, and the two text-pattern tests that show them.
#pragma once
#include "qrl/cfg.h"
#include "qrl/palette.h"
#include "inc/qrl_types.h"

struct TEST;

constexpr u16 PATTERN_COUNT = 19;
constexpr u16 PATTERN_RIPPLE_TEXT = 2;
constexpr u16 PATTERN_TEXT = 18;

// Draws pattern 0 to 18 over the visible screen of the test's mode; a larger
// number draws nothing.  Every call first puts colours 7 and 9 of the 8-bpp
// and 88 standard-colour rows back to their standard values.
void draw_test_pattern(u16 pattern, TEST* test);
void draw_colour_bands(const QRL_CFG* cfg);
// direction 0: black on the left to white on the right; 1: the reverse.
void draw_grey_ramp(const QRL_CFG* cfg, i16 direction);
void draw_converging_lines(const QRL_CFG* cfg);

// Blue, green, red and grey ramps of 64 levels each, 0 to 252.
void ramp_palette(QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]);

// The visual tests: the operator's verdict per repetition ('1' pass, '0'
// fail, TAB or ESC no verdict), the key left for the runner.
i16 test_Text(TEST* test);
i16 test_RippleText(TEST* test);
