// The drawing engine's status and the registers the waits and the engine
// reset use.  The engines run inside the access that starts them, so the
// engine is idle with an empty FIFO, an empty command queue and clean caches
// unless a fault says otherwise: a hung engine (engine_busy) shows busy with
// no free entries, for ever or for that many reads; a FIFO that never frees
// (fifo_full) shows an idle engine with no free entries; a frozen command
// processor that holds work (cp_frozen, cp.h) shows the engine and the
// processor busy.
#include "board_blocks.h"
#include "cp.h"
#include "machine.h"

namespace sim {

namespace {
// Free entries of the empty command queue in each queue mode: none while
// the processor is off, the whole queue without an indirect path, half of
// it beside one.
u32 csq_free_entries(u32 mode) {
    if (mode == 0) return 0;
    if (mode == 1 || mode == 2) return 255;
    return 127;
}
}  // namespace

void install_engine_registers(const Machine& m, int board, RegisterFile& regs, EngineState& state,
                              const CpState& cp) {
    using namespace mmio_reg;
    if (const EngineBusy* busy = m.desc().fault<EngineBusy>(board))
        state.busy_reads = busy->reads ? busy->reads : EngineState::ENGINE_HUNG;
    state.fifo_full = m.desc().fault<FifoFull>(board) != nullptr;
    EngineState* s = &state;
    auto busy = [s] { return s->busy_reads != 0; };

    // Busy in bit 31, the command processor in bit 16, free FIFO entries in
    // bits 6-0 (64 when empty).
    regs.on_read(RBBM_STATUS, [s, &cp](u32) -> u32 {
        const u32 free = s->fifo_full ? 0 : RBBM_FIFO_FREE_ALL;
        if (cp.holds_work()) return RBBM_ACTIVE | RBBM_CP_BUSY | free;
        if (s->busy_reads == 0) return free;
        if (s->busy_reads != EngineState::ENGINE_HUNG) --s->busy_reads;
        return RBBM_ACTIVE;
    });
    regs.on_write(RBBM_STATUS, [](u32, int, u32) {});

    // The idle-and-clean conditions hold while the engine is not busy.
    regs.on_read(WAIT_UNTIL, [busy](u32) -> u32 { return busy() ? 0 : WAIT_2D_IDLECLEAN | WAIT_3D_IDLECLEAN; });

    // The queue mode is kept; the free entries follow it.
    regs.on_read(CP_CSQ_CNTL, [&regs](u32) -> u32 {
        const u32 v = regs.peek(CP_CSQ_CNTL) & ~CSQ_FREE_MASK;
        return v | csq_free_entries(v >> CSQ_MODE_SHIFT);
    });

    // The processor is stopped and has nothing queued.
    // The command processor's status shows the GUI active (bit 31) while
    // the engine is busy.
    regs.on_read(CP_STAT, [busy](u32) -> u32 { return busy() ? CP_STAT_GUI_ACTIVE : 0; });
    regs.on_write(CP_STAT, [](u32, int, u32) {});

    // A flush or free of the 3D caches is done by the time it is read back.
    for (u32 cache : {RB3D_DSTCACHE_CTLSTAT, RB3D_ZCACHE_CTLSTAT})
        regs.on_read(cache, [&regs, cache](u32) { return regs.peek(cache) & ~CACHE_CTLSTAT_COMMANDS; });

    // No GUI or video DMA runs: not busy, nothing counted.  The VIP bus
    // master's status is its own (vip.cpp).
    for (u32 dma : {DMA_GUI_STATUS, DMA_VID_STATUS}) regs.read_only(dma, 0);

    // RBBM_SOFT_RESET is plain storage: the reset pulses leave it as written.
}

}  // namespace sim
