// The POST card at port 0x80: a write shows the code; the card keeps every
// code with its width.  It does not answer reads.
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/ports.h"

namespace sim {

void install_post_card(Machine& m, PostCardState& state) {
    PostCardState* s = &state;
    PortHandler h;
    h.write = [s](u16, int width, u32 v) { s->codes.emplace_back(width, v); };
    m.claim_ports(post_port::CODE, post_port::CODE, std::move(h));
}

}  // namespace sim
