// The chip's own TV encoder: its frame counter and its FIFO memory behind
// TV_HOST_* (tv_out.cpp).
#pragma once
#include "platform/sim/adapter/block.h"
#include "platform/sim/chips/tv_fifo.h"

namespace sim {

struct TvOutState {
    TvFifo fifo;
};
void install_tv_out_registers(const BlockContext& block, TvOutState& state);

}  // namespace sim
