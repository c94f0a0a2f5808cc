// The index/data pair of a board's registers: MM_INDEX selects any register,
// MM_DATA reaches it with byte lanes.  The pair itself (offsets below 8) is
// not reached through itself.
#include "platform/sim/adapter/mm_index.h"

#include "platform/sim/regmap.h"

namespace sim {

void install_mm_index_registers(const BlockContext& block) {
    using namespace mmio_reg;
    RegisterFile* r = &block.regs;
    auto index = [r] { return r->peek(MM_INDEX) & 0x7FFFFFFCu; };
    block.on_read(MM_DATA, [r, index](u32) {
        const u32 idx = index();
        return idx < 8 ? 0u : r->read(idx, 4);
    });
    block.on_write(MM_DATA, [r, index](u32 off, int width, u32 v) {
        const u32 idx = index();
        if (idx >= 8) r->write(idx + (off & 3), width, v);
    });
}

}  // namespace sim
