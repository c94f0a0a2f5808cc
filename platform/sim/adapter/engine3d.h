// The 3D engine's drawing side (engine3d.cpp): it draws every primitive the
// setup engine completes into the colour buffer with a flat colour folded
// from the engine's state and its memories (memories3d.h).
#pragma once
#include <string>
#include <vector>

#include "platform/sim/adapter/block.h"

namespace sim {

struct Engine3dState {
    // What it drew: primitives, pixels, and pixels dropped beyond video memory.
    u64 primitives = 0, pixels_written = 0, clipped_writes = 0;
    std::vector<std::string> log;
    // The fold of the last primitive (0 at power-on and after a write of
    // RB3D_COLOROFFSET), and the colour it drew with.
    u32 fold = 0, colour = 0;
    // The covered state as the fold takes it (offset and value of each
    // covered register, then the enabled memories), kept until a write to
    // what it covers or to a memory's data register; `covers` counts how often it was built.
    bool cover_valid = false;
    std::vector<u32> cover;
    u64 covers = 0;
    // engine3d_stuck_bit: bits of every dword it writes forced to 0 or 1.
    u32 stuck_mask = 0, stuck_value = 0;
};

void install_engine3d_registers(const BlockContext& block, Engine3dState& state);

}  // namespace sim
