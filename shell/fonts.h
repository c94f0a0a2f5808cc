// The shell's three bitmap fonts for text in graphics modes.  The runners
// label modes narrower than 400 pixels with the 6x6 font.
#pragma once
#include "qrl/draw.h"

const FONT_DESC* font_6x6();
const FONT_DESC* font_8x14();
const FONT_DESC* font_12x20();
// The 8 x 8 font of quibran's pattern tests and zellb's report: codes 32 to
// 126 drawn, every other code blank.
const FONT_DESC* font_8x8();

// The runner's font for a mode of this width: font_6x6 below 400 pixels,
// else the program's font.
const FONT_DESC* shell_mode_font(i16 xres, const FONT_DESC* program_font);
