// The 3D engine's index/data memories (memories3d.cpp): the
// transform-and-lighting vector and scalar memories, the fog table, the
// stipple pattern, hierarchical Z and the Z mask, as the host and the
// command processor fill them and as the 3D engine reads them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/sim/adapter/block.h"
#include "platform/sim/desc/desc.h"

namespace sim {

struct Memories3dState {
    static constexpr u32 COMPONENTS = 4;  // x, y, z, w of a vector-memory octword
    // Each memory's entries as written, 0 at power-on, indexed by Memory3d;
    // the vector memory's entry octword x 4 + component.  Stuck bits are
    // not in here: read entries through memory3d_read().
    std::array<std::vector<u32>, MEMORIES_3D> entries;
    // The component of the vector data register's next access.
    u32 vector_component = 0;
    // A pair whose index wrapped at the end of its field since its index
    // register was last written: its next access is logged.
    bool fog_wrapped = false, stipple_wrapped = false, hiz_write_wrapped = false, hiz_read_wrapped = false,
         zmask_wrapped = false;
    // Accesses outside the valid vector and scalar addresses, dropped.
    u64 dropped = 0;
    std::vector<std::string> log;
    // The stuck_3d_memory faults of the board.
    std::vector<Stuck3dMemory> stuck;

    Memories3dState() {
        for (int m = 0; m < MEMORIES_3D; ++m) entries[m].assign(MEMORY_3D_ENTRIES[m], 0);
    }
    const std::vector<u32>& of(Memory3d m) const { return entries[static_cast<int>(m)]; }
};

// An entry as the host's data-register read and the 3D engine see it: what
// was written with the board's stuck bits forced.  0 past the memory's end.
u32 memory3d_read(const Memories3dState& state, Memory3d memory, u32 entry);

// The addresses the transform-and-lighting memories answer at: vector
// octwords 0-107, 128-191, 256-363 and 384-447; scalar dwords 0-55,
// 128-131 and 256-257.
bool tcl_vector_valid(u32 octword);
bool tcl_scalar_valid(u32 dword);

void install_memories3d_registers(const BlockContext& block, Memories3dState& state);

}  // namespace sim
