// Stuck register bits: the mask's bits of the register keep their value
// whatever is written (stuck_register).
#include "board_blocks.h"
#include "machine.h"

namespace sim {

void install_register_faults(const Machine& m, int board, RegisterFile& regs) {
    for (const StuckRegister* f : m.desc().faults_of<StuckRegister>(board)) regs.stuck(f->offset, f->mask);
}

}  // namespace sim
