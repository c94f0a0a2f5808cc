// Stuck register bits: the mask's bits of the register keep their value
// whatever is written (stuck_register).
#include "board_blocks.h"
#include "machine.h"
#include "regmap.h"

namespace sim {

void install_register_faults(const Machine& m, int board, RegisterFile& regs) {
    for (const StuckRegister* f : m.desc().faults_of<StuckRegister>(board)) regs.stuck(f->offset, f->mask);
    // A board whose bus mastering stays disabled whatever detection writes.
    if (m.desc().boards[static_cast<size_t>(board)].bm_disable_held) {
        regs.poke(mmio_reg::BUS_CNTL, regs.read(mmio_reg::BUS_CNTL, 4) | mmio_reg::BUS_CNTL_BM_DISABLE);
        regs.stuck(mmio_reg::BUS_CNTL, mmio_reg::BUS_CNTL_BM_DISABLE);
    }
}

}  // namespace sim
