// The drawing engine's status and the registers the waits and the engine
// reset use.  The engines run inside the access that starts them, so the
// engine is idle with an empty FIFO and an empty command queue unless a
// fault says otherwise: a hung engine (engine_busy) shows busy with no free
// entries, for ever or for that many reads; a FIFO that never frees
// (fifo_full) shows an idle engine with no free entries; a frozen command
// processor that holds work (cp_frozen, cp.h) shows the engine and the
// processor busy.
#include "platform/sim/adapter/engine_status.h"

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"

namespace sim {

void install_engine_registers(const BlockContext& block, EngineState& state) {
    using namespace mmio_reg;
    if (const EngineBusy* busy = block.desc().fault<EngineBusy>(block.index()))
        state.busy_reads = busy->reads ? busy->reads : EngineState::ENGINE_HUNG;
    state.fifo_full = block.desc().fault<FifoFull>(block.index()) != nullptr;
    EngineState* s = &state;
    const CpState* cp = &block.board.blocks().cp;
    auto busy = [s] { return s->busy_reads != 0; };

    // Busy in bit 31, the command processor in bit 16, free FIFO entries in
    // bits 6-0 (64 when empty).
    block.on_read(RBBM_STATUS, [s, cp](u32) -> u32 {
        const u32 free = s->fifo_full ? 0 : RBBM_FIFO_FREE_ALL;
        if (cp->holds_work()) return RBBM_ACTIVE | RBBM_CP_BUSY | free;
        if (s->busy_reads == 0) return free;
        if (s->busy_reads != EngineState::ENGINE_HUNG) --s->busy_reads;
        return RBBM_ACTIVE;
    });
    block.on_write(RBBM_STATUS, [](u32, int, u32) {});

    // The idle-and-clean conditions hold while the engine is not busy.
    block.on_read(WAIT_UNTIL, [busy](u32) -> u32 { return busy() ? 0 : WAIT_2D_IDLECLEAN | WAIT_3D_IDLECLEAN; });

    // The command processor's status shows the GUI active (bit 31) while
    // the engine is busy.
    block.on_read(CP_STAT, [busy](u32) -> u32 { return busy() ? CP_STAT_GUI_ACTIVE : 0; });
    block.on_write(CP_STAT, [](u32, int, u32) {});

    // No GUI or video DMA runs: not busy, nothing counted.  The VIP bus
    // master's status is its own (vip.cpp).
    for (u32 dma : {DMA_GUI_STATUS, DMA_VID_STATUS}) block.read_only(dma, 0);

    // RBBM_SOFT_RESET is plain storage: the reset pulses leave it as written.
}

}  // namespace sim
