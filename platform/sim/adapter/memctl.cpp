// The memory-controller registers: plain storage behind the index byte in
// MC_IND_INDEX, reached with byte lanes through MC_IND_DATA.
#include "platform/sim/adapter/memctl.h"

namespace sim {

void install_memory_controller_registers(const BlockContext& block, MemoryControllerState& state) {
    using namespace mmio_reg;
    RegisterFile* r = &block.regs;
    MemoryControllerState* s = &state;
    auto selected = [r, s]() -> u32& { return s->regs[r->peek(MC_IND_INDEX) & (mc_reg::INDEX_COUNT - 1)]; };
    block.on_read(MC_IND_DATA, [selected](u32) { return selected(); });
    block.on_write(MC_IND_DATA, [selected](u32 off, int width, u32 v) {
        u32& reg = selected();
        reg = lane_put(reg, off, width, v);
    });
}

}  // namespace sim
