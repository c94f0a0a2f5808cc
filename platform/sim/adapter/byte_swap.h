// Byte swapping in the memory aperture by SURFACE_CNTL and the surfaces
// (byte_swap.cpp).
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

// `supported` is false on a board without it (no_byte_swap fault);
// bytes_converted counts the memory converted when a swap changed.
struct ByteSwapState {
    bool supported = true;
    u64 bytes_converted = 0;
};
void install_byte_swap_registers(const BlockContext& block, ByteSwapState& state);

}  // namespace sim
