// The TV-out frame counter (tv_out.cpp).
#pragma once
#include "block.h"

namespace sim {

void install_tv_out_registers(const BlockContext& block);

}  // namespace sim
