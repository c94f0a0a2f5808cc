// What the DPMI host keeps: selectors of real-mode segments, DOS memory,
// extended-memory blocks.
#pragma once
#include <utility>
#include <vector>

#include "platform/sim/pc/ranges.h"

namespace sim {

// A far call to a board's ROM initialisation (0301h at segment:0003 of a
// copy of its ROM in DOS memory), AH = bus, AL = device/function.
struct RomInitCall {
    u16 segment;
    u8 bus, devfn;
};

struct DpmiState {
    RangeAllocator conventional{memory_map::DOS_MEMORY, memory_map::TRANSFER_BUFFER - memory_map::DOS_MEMORY};
    // Memory blocks come from the extender's part of extended memory; above it
    // lies the memory the XMS driver reports free.
    RangeAllocator ram{memory_map::RAM_BASE, memory_map::EXTENDER_TOP - memory_map::RAM_BASE};
    std::vector<std::pair<u16, u16>> selectors;               // (selector, segment)
    u16 next_selector = 0x0100;
    u32 handles = 0;                              // last block handle given out
    std::vector<std::pair<u32, u32>> blocks;      // (handle, linear)
    std::vector<RomInitCall> rom_inits;           // the ROM initialisations run
};

}  // namespace sim
