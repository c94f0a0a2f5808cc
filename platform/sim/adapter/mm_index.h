// MM_INDEX / MM_DATA: any register through the index/data pair (mm_index.cpp).
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

void install_mm_index_registers(const BlockContext& block);

}  // namespace sim
