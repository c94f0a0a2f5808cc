// The 3D engine's setup engine (setup_engine.cpp): it assembles the
// primitives the host or the command processor sends, hands each to the
// block that draws it, and keeps the last ones it assembled for tests.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/adapter/block.h"

namespace sim {

// One vertex as the engine took it.
struct SetupVertex {
    std::vector<u32> dwords;                  // walks 1-3: its dwords in the hardware layout
    std::vector<std::pair<u32, u32>> states;  // walk 0: (state index, value), as written
    std::vector<u32> colour0;                 // walk 0: the packed colour, or R, G, B (and A)
    u32 x = 0, y = 0;                         // walk 0: the position's x and y as the bank held them
};

struct SetupPrimitive {
    u32 type = 0, walk = 0;
    u32 fmt_0 = 0, fmt_1 = 0;  // SE_VTX_FMT_0 and _1 at the SE_VF_CNTL write
    std::vector<SetupVertex> vertices;
    std::vector<u32> triangle_values;  // walk 1, type 7: the value of each whole group of three
};

struct SetupEngineState {
    static constexpr size_t KEPT = 256;
    static constexpr u32 STATE_INDICES = 104;
    std::deque<SetupPrimitive> primitives;  // the last KEPT assembled, oldest first
    u64 assembled = 0;
    u64 unmapped_reads = 0;  // array dwords outside chip memory, read as 0
    std::vector<std::string> log;
    // The primitive being assembled.
    bool open = false;
    SetupPrimitive building;
    u32 expected = 0;            // its vertices (walks 0 and 3) or indices (walk 1)
    u32 vertex_dwords = 0;       // walk 3: dwords a vertex
    std::vector<u32> partial;    // walk 3: the dwords so far of the vertex being sent
    bool index_32 = false;       // walk 1: one index a dword
    u32 indices = 0, in_group = 0;  // walk 1: indices taken; type 7: place in the group a, b, c, value
    std::vector<std::pair<u32, u32>> pending;  // walk 0: pairs since the last vertex completed
    // The vertex-state bank: each state index's last value.
    u32 bank[STATE_INDICES] = {};
    // The block that draws each primitive as it completes, installed after
    // this one (engine3d.h); empty: nothing draws.
    std::function<void(const SetupPrimitive&)> draw;
};

// Where colour 0 starts in a vertex of the format SE_VTX_FMT_0 (walks 1-3),
// in dwords, after the position and the fields before it.
u32 setup_colour0_dword(u32 fmt_0);

void install_setup_engine_registers(const BlockContext& block, SetupEngineState& state);

}  // namespace sim
