// The configuration registers: ROM segment in BIOS_1_SCRATCH, the revision
// in CONFIG_CNTL, memory and aperture sizes, the frame buffer's place in
// chip space (board_config.cpp).
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

void install_config_registers(const BlockContext& block);

}  // namespace sim
