// The parallel port: the data latch keeps what is written, the status port
// reads 0x7F (no printer busy, no error), the control port does not answer.
#include "machine.h"
#include "ports.h"

namespace sim {

void install_parallel_port(Machine& m, ParallelState& state) {
    ParallelState* s = &state;
    PortHandler h;
    h.read = [s](u16 port, int width) -> u32 {
        if (port == lpt_port::DATA) return s->data;
        if (port == lpt_port::STATUS) return 0x7F;
        return lane_mask(width);
    };
    h.write = [s](u16 port, int, u32 v) {
        if (port == lpt_port::DATA) s->data = static_cast<u8>(v);
    };
    m.claim_ports(lpt_port::DATA, lpt_port::CONTROL, std::move(h));
}

}  // namespace sim
