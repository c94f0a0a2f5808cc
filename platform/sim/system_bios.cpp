// The system BIOS's small services: int 11h the equipment word, int 15h
// the system services (the microsecond wait AH = 86h only).
#include <cstring>

#include "platform/sim/machine.h"
#include "platform/sim/services.h"

namespace sim {

void install_system_bios(Machine& m, InterruptTable& t) {
    t.vectors[0x11] = [&m](REGS& r, SREGS&) {
        u16 eq;
        std::memcpy(&eq, m.lin_base() + BDA_EQUIPMENT, 2);
        r.w.ax = eq;
    };
    t.vectors[0x15] = [&m](REGS& r, SREGS&) {
        if (r.h.ah == 0x86) {  // wait CX:DX microseconds
            m.clock().wait_us(static_cast<u64>(r.w.cx) << 16 | r.w.dx);
            set_carry(r, false);
            return;
        }
        r.h.ah = 0x86;  // function not supported
        set_carry(r, true);
    };
}

}  // namespace sim
