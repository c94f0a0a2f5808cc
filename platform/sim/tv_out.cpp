// The TV-out frame counter: TV_FCOUNT counts 60 Hz frames from 0 up to
// TV_FTOTAL (bits 3-0), then starts again; writes to it are ignored.
#include "tv_out.h"

#include "machine.h"

namespace sim {

void install_tv_out_registers(const BlockContext& block) {
    using namespace mmio_reg;
    Machine* mp = &block.machine;
    RegisterFile* r = &block.regs;
    block.regs.poke(TV_FTOTAL, 3);
    block.on_read(TV_FCOUNT, [mp, r](u32) {
        const u64 frames = mp->clock().now_ns() / display_timing::FRAME_NS;
        return static_cast<u32>(frames % ((r->peek(TV_FTOTAL) & 0xF) + 1));
    });
    block.on_write(TV_FCOUNT, [](u32, int, u32) {});
}

}  // namespace sim
