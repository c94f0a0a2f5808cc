// Stuck register bits: the mask's bits of the register keep their value
// whatever is written (stuck_register); busy bits: the mask's bits of the
// register read as set, whatever it holds or computes (busy_bits).  Faults,
// laid over whichever block owns the register.
#include "platform/sim/adapter/register_faults.h"

#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"

namespace sim {

void install_register_faults(const BlockContext& block) {
    RegisterFile& regs = block.regs;
    for (const StuckRegister* f : block.desc().faults_of<StuckRegister>(block.index())) regs.stuck(f->offset, f->mask);
    for (const BusyBits* f : block.desc().faults_of<BusyBits>(block.index())) regs.held_set(f->offset, f->mask, f->reads);
    // A board whose bus mastering stays disabled whatever detection writes.
    if (block.desc().boards[static_cast<size_t>(block.index())].bm_disable_held) {
        regs.poke(mmio_reg::BUS_CNTL, regs.read(mmio_reg::BUS_CNTL, 4) | mmio_reg::BUS_CNTL_BM_DISABLE);
        regs.stuck(mmio_reg::BUS_CNTL, mmio_reg::BUS_CNTL_BM_DISABLE);
    }
}

}  // namespace sim
