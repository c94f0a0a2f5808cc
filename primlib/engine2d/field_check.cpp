// The field-width check of the 2D modules.
#include "primlib/engine2d/field_check.h"

#include "qrl/debug.h"

u32 engine2d_field(u32 value, u32 width, const char* module, int line) {
    if (width >= 32 || (value >> width) == 0) return value;
    QRL_width_check_failed(width, module, line);
}
