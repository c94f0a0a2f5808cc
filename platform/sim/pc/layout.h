// Where the simulated PC's physical ranges lie: extended RAM, each board's
// memory apertures (one per PCI function) and register aperture, the AGP
// bridge's aperture and the boards' ROM windows in the low megabyte.  The
// boards and the bridge take their places from here, and a description
// under which two of these ranges would overlap is refused, naming the
// line of the key that brought the overlap.
#pragma once
#include <string>
#include <vector>

#include "platform/sim/desc/desc.h"

namespace sim {

// A board's memory aperture: its memory rounded up to a power of two, at
// least 64M; each function decodes twice that (the second half a copy).
u32 board_aperture_size(u32 memory);
u32 board_memory_base(int board, int function);
u32 board_register_base(int board);
constexpr u32 BOARD_REGISTER_SPAN = 0x20000;  // two copies of the 64K register file

// One physical range and the description line that placed or sized it last
// (0: the built-in layout).
struct PlacedRange {
    std::string what;
    u64 start, end;  // [start, end)
    int line;
};
std::vector<PlacedRange> physical_ranges(const MachineDesc& d);

// The first two ranges that overlap: "<what> 0x..-0x.. overlaps <what>
// 0x..-0x..", and the line of the later key; an empty text when none do.
struct RangeOverlap {
    std::string problem;
    int line = 0;
};
RangeOverlap first_overlap(const MachineDesc& d);

}  // namespace sim
