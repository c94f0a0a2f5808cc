// The memory-controller registers behind MC_IND_INDEX / MC_IND_DATA: plain
// storage (memctl.cpp).
#pragma once
#include "platform/sim/adapter/block.h"
#include "platform/sim/regmap.h"

namespace sim {

struct MemoryControllerState {
    u32 regs[mc_reg::INDEX_COUNT] = {};
    // The register at an index (its low bits).
    u32 at(u32 index) const { return regs[index & (mc_reg::INDEX_COUNT - 1)]; }
};
void install_memory_controller_registers(const BlockContext& block, MemoryControllerState& state);

}  // namespace sim
