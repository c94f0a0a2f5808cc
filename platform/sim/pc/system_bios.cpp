// The system BIOS's small services: int 11h the equipment word, int 15h
// the system services (the microsecond wait AH = 86h only).
#include <cstring>

#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/services.h"

namespace sim {

void install_system_bios(Machine& m, InterruptTable& t) {
    t.vectors[0x11] = [&m](REGS& r, SREGS&) {
        u16 eq;
        std::memcpy(&eq, m.lin_base() + BDA_EQUIPMENT, 2);
        r.w.ax = eq;
    };
    t.vectors[0x15] = [&m](REGS& r, SREGS&) {
        if (r.h.ah == 0x86) {  // wait CX:DX microseconds
            // The wait ends that long after the call: the call's own cost is
            // part of it, so a measured wait reads exactly its length.
            const u64 us = static_cast<u64>(r.w.cx) << 16 | r.w.dx;
            const u64 spent_us = (m.clock().now_ns() - m.interrupt_issued_ns()) / 1000;
            m.clock().wait_us(us > spent_us ? us - spent_us : 0);
            set_carry(r, false);
            return;
        }
        r.h.ah = 0x86;  // function not supported
        set_carry(r, true);
    };
}

}  // namespace sim
