// The 3D engine's render back end (render_backend.cpp): the RB3D_*
// registers.  It owns the colour buffer's registers, which the IDCT unit
// writes its macroblocks through and the 3D engine will draw through, and
// offers the buffer to them; and the destination and Z caches.
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

// The colour buffer by its fields: its chip address (RB3D_COLOROFFSET bits
// 31-4) and its pitch in pixels (RB3D_COLORPITCH bits 12-3, in 8-pixel
// units); the other bits of both registers are not the buffer's.
struct ColourBuffer {
    u32 offset, pitch;
};
ColourBuffer colour_buffer(const RegisterFile& regs);

void install_render_backend_registers(const BlockContext& block);

}  // namespace sim
