// Engine status in RBBM_STATUS and the wait, command-processor status and
// DMA status registers (engine_status.cpp).
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

// busy_reads counts down the reads that still show a busy engine
// (engine_busy fault), ENGINE_HUNG for ever; fifo_full: the FIFO never
// frees an entry (fifo_full fault).  The status asks the command processor
// whether it holds work.
struct EngineState {
    static constexpr u32 ENGINE_HUNG = 0xFFFFFFFFu;
    u32 busy_reads = 0;
    bool fifo_full = false;
};
void install_engine_registers(const BlockContext& block, EngineState& state);

}  // namespace sim
