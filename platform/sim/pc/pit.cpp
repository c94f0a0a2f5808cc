// The timer's ports: counter 0 runs down with the machine's clock; a latch
// command on the mode port holds its value for the next two byte reads.
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/ports.h"

namespace sim {

void install_pit(Machine& m, PitState& state) {
    PitState* s = &state;
    Machine* mp = &m;
    auto counter = [mp] { return static_cast<u16>(0xFFFF - (mp->clock().pit_counts() & 0xFFFF)); };
    PortHandler h;
    // Counter 0 reads low byte, then high byte; the other ports read 0xFF.
    h.read = [s, counter](u16 port, int) -> u32 {
        if (port != pit_port::COUNTER0) return 0xFF;
        const u16 v = s->latched ? s->latch : counter();
        const u8 r = s->high_next ? static_cast<u8>(v >> 8) : static_cast<u8>(v);
        if (s->high_next) s->latched = false;
        s->high_next = !s->high_next;
        return r;
    };
    // Mode port: a latch command for counter 0 (bits 7-4 clear) holds the
    // count; any mode write starts again at the low byte.
    h.write = [s, counter](u16 port, int, u32 v) {
        if (port != pit_port::MODE) return;
        if ((v & 0xF0) == 0x00) {
            s->latch = counter();
            s->latched = true;
        }
        s->high_next = false;
    };
    m.claim_ports(pit_port::COUNTER0, pit_port::MODE, std::move(h));
}

}  // namespace sim
