// What the boards logged that a run cannot see for itself: work the command
// processor refused, packets of an unknown opcode, ring and indirect words
// outside chip memory, pixels the engines dropped outside video memory and
// accesses to PLL registers a board lacks.  A run that drew nothing because
// of them says so in one line at its end.
#include <string>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"

namespace sim {

namespace {
std::string counted(u64 n, const char* what) { return std::to_string(n) + " " + what; }
}  // namespace

std::string logged_report(Machine& m) {
    std::string line;
    for (const auto& b : m.boards()) {
        const CpState& cp = b->blocks().cp;
        const u64 dropped = b->blocks().engine2d.clipped_writes + b->blocks().idct_mc.dropped_accesses;
        const u64 strays = b->blocks().display.pll_strays.size();
        if (cp.refused + cp.unknown_opcodes + cp.words_outside + dropped + strays == 0) continue;
        line += (line.empty() ? "Simulated PC: board" : "; board") + std::to_string(b->index() + 1) + " logged " +
                counted(cp.refused, "refusals of command-processor work, ") +
                counted(cp.unknown_opcodes, "unknown packet opcodes, ") +
                counted(cp.words_outside, "ring words outside memory, ") + counted(dropped, "dropped pixels, ") +
                counted(strays, "stray PLL accesses");
    }
    return line;
}

}  // namespace sim
