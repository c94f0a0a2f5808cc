// The vertex-shader assembler's loads into the current 3D library object,
// through the 3D library facade.
#include <bit>

#include "primlib/plb_3d.h"
#include "primlib/pvs/pvs_internal.h"

namespace pvs {

void load_first_instruction(u16 address) { set_pvs_first_instruction(address); }
void load_last_instruction(u16 address) { set_pvs_last_instruction(address); }
void load_xform_valid_instruction(u16 address) { set_pvs_xform_valid_instruction(address); }

// A constant's words are raw 32-bit values (an LCV may give them in
// hexadecimal); the library takes them as the floats they hold.
void load_constant(u32 address, const u32* words) {
    set_pvs_constant(address, std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]),
                     std::bit_cast<float>(words[2]), std::bit_cast<float>(words[3]));
}

void load_instruction(u32 address, const u32* words) {
    set_pvs_instruction(address, words[0], words[1], words[2], words[3]);
}

}  // namespace pvs
