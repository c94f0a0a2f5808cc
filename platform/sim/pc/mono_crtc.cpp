// The monochrome adapter's CRTC index/data pair.  With no monochrome adapter
// described, nothing answers: the ports read 0xFF and keep nothing.
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/ports.h"

namespace sim {

void install_mono_crtc(Machine& m, MonoCrtcState& state) {
    MonoCrtcState* s = &state;
    const bool present = m.desc().mono;
    PortHandler h;
    h.read = [s, present](u16 port, int) -> u32 {
        if (!present) return 0xFF;
        if (port == mono_port::CRTC_INDEX) return s->index;
        return s->regs[s->index & 31];
    };
    h.write = [s, present](u16 port, int, u32 v) {
        if (!present) return;
        if (port == mono_port::CRTC_INDEX)
            s->index = static_cast<u8>(v);
        else
            s->regs[s->index & 31] = static_cast<u8>(v);
    };
    m.claim_ports(mono_port::CRTC_INDEX, mono_port::CRTC_DATA, std::move(h));
}

}  // namespace sim
