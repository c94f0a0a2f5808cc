// The 2D modules' check that a field value fits its width, reported as the
// library's assertion "((value_scratch) >> (0x0E)) == 0" with the width in
// two hex digits.
#pragma once
#include "inc/qrl_types.h"

// The value, when it fits `width` bits (any value fits 32 or more);
// otherwise the assertion ends the program, naming module and line.
u32 engine2d_field(u32 value, u32 width, const char* module, int line);
