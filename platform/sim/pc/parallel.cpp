// The parallel port: the data latch keeps what is written, the status port
// reads 0x7F (no printer busy, no error), the control port does not answer.
//
// A production fixture hangs on the data latch and powers one card slot (the
// board of `power_slot`): 0x11 switches it off, 0x01 on again, and the card
// comes back with its power-up configuration space.  With `slot_dead` the
// slot stays off.  Every write is kept with its BIOS tick count, so a test
// sees the timing of a power sequence.
#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/ports.h"

namespace sim {

namespace {
constexpr u8 SLOT_OFF = 0x11;
constexpr u8 SLOT_ON = 0x01;

void power_slot(Machine& m, u8 latch) {
    if (latch != SLOT_OFF && latch != SLOT_ON) return;
    const size_t slot = static_cast<size_t>(m.desc().power_slot);
    if (slot >= m.boards().size()) return;
    m.boards()[slot]->set_powered(latch == SLOT_ON && m.desc().fault<SlotDead>() == nullptr);
}
}  // namespace

void install_parallel_port(Machine& m, ParallelState& state) {
    ParallelState* s = &state;
    PortHandler h;
    h.read = [s](u16 port, int width) -> u32 {
        if (port == lpt_port::DATA) return s->data;
        if (port == lpt_port::STATUS) return 0x7F;
        return lane_mask(width);
    };
    h.write = [s, &m](u16 port, int, u32 v) {
        if (port != lpt_port::DATA) return;
        s->data = static_cast<u8>(v);
        s->writes.emplace_back(s->data, m.clock().bios_ticks());
        power_slot(m, s->data);
    };
    m.claim_ports(lpt_port::DATA, lpt_port::CONTROL, std::move(h));
}

}  // namespace sim
