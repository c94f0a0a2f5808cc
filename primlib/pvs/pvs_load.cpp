// The vertex-shader assembler's loads into the current 3D library object,
// through the 3D library facade.
#include "pvs/pvs_internal.h"

namespace pvs {

void load_first_instruction(u16) {}
void load_last_instruction(u16) {}
void load_xform_valid_instruction(u16) {}
void load_constant(u32, const u32*) {}
void load_instruction(u32, const u32*) {}

}  // namespace pvs
