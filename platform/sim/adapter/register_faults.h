// Bits of registers that keep their reset value (stuck_register faults) or
// read as set (busy_bits faults); installed last, over every other block
// (register_faults.cpp).
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

void install_register_faults(const BlockContext& block);

}  // namespace sim
