// Engine status: FIFO free entries in bits 6-0, busy in bit 31.  The engines
// run inside the access that starts them, so the engine is idle with an
// empty FIFO unless a hung engine is described (engine_busy): then it shows
// busy with no free entries, for ever or for that many reads.
#include "board_blocks.h"
#include "machine.h"

namespace sim {

void install_engine_registers(const Machine& m, int board, RegisterFile& regs, EngineState& state) {
    using namespace mmio_reg;
    if (const EngineBusy* busy = m.desc().fault<EngineBusy>(board))
        state.busy_reads = busy->reads ? busy->reads : EngineState::ENGINE_HUNG;
    EngineState* s = &state;
    regs.on_read(RBBM_STATUS, [s](u32) -> u32 {
        if (s->busy_reads == 0) return RBBM_FIFO_FREE_ALL;
        if (s->busy_reads != EngineState::ENGINE_HUNG) --s->busy_reads;
        return RBBM_ACTIVE;
    });
    regs.on_write(RBBM_STATUS, [](u32, int, u32) {});
}

}  // namespace sim
