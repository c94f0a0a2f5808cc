// The micro-engine tables the library loads, from the product data.
#include "qrl/pm4.h"
#include "inc/zel_microcode.h"

static_assert(PM4_MICROCODE_WORDS == zel_microcode::WORDS);

const u32* const pm4_microcode_a = zel_microcode::A.data();
const u32* const pm4_microcode_b = zel_microcode::B.data();
const u32* const pm4_microcode_c = zel_microcode::C.data();
const u32* const pm4_microcode_d = zel_microcode::D.data();
const u32* const pm4_microcode_alt = zel_microcode::ALT.data();
