// The field-width check of the 2D modules.
#include "field_check.h"

#include <cstdio>

#include "qrl/debug.h"

u32 engine2d_field(u32 value, u32 width, const char* module, int line) {
    const u32 value_scratch = value;
    if (width >= 32 || (value_scratch >> width) == 0) return value;
    char text[48];
    std::snprintf(text, sizeof text, "((value_scratch) >> (0x%02X)) == 0", static_cast<unsigned>(width));
    QRL_assert_failed(text, module, line);
}
