// The 3D engine's render back end, as far as other blocks use it: the
// colour buffer and the destination and Z caches.  The colour buffer's
// registers are plain storage that this block owns; the IDCT unit writes
// its macroblocks through the buffer it offers, as the 3D engine will draw
// through it.  A flush or free of a cache is done by the time it is read
// back, as the engines run inside the access that starts them.
#include "platform/sim/adapter/render_backend.h"

namespace sim {

using namespace render_backend_reg;

ColourBuffer colour_buffer(const RegisterFile& regs) {
    return {COLOR_OFFSET.mask() & regs.peek(RB3D_COLOROFFSET),
            COLOR_PITCH.get(regs.peek(RB3D_COLORPITCH)) * COLOR_PITCH_UNIT};
}

void install_render_backend_registers(const BlockContext& block) {
    block.claim(RB3D_COLOROFFSET);
    block.claim(RB3D_COLORPITCH);
    RegisterFile* r = &block.regs;
    for (u32 cache : {RB3D_DSTCACHE_CTLSTAT, RB3D_ZCACHE_CTLSTAT})
        block.on_read(cache, [r, cache](u32) { return r->peek(cache) & ~CACHE_CTLSTAT_COMMANDS; });
}

}  // namespace sim
