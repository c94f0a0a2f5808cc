// The small services: int 11h equipment word, int 15h system services (none
// supported), int 2Fh multiplex (Windows and XMS checks), int 33h mouse
// reset.
#include <cstring>

#include "machine.h"
#include "services.h"

namespace sim {

void install_small_services(Machine& m, InterruptTable& t) {
    t.vectors[0x11] = [&m](REGS& r, SREGS&) {
        u16 eq;
        std::memcpy(&eq, m.lin_base() + BDA_EQUIPMENT, 2);
        r.w.ax = eq;
    };
    t.vectors[0x15] = [](REGS& r, SREGS&) {
        r.h.ah = 0x86;  // function not supported
        set_carry(r, true);
    };
    t.vectors[0x2F] = [&m](REGS& r, SREGS&) {
        if (r.w.ax == 0x1600) {  // Windows enhanced-mode check
            r.h.al = m.desc().windows ? 0x04 : 0x00;
            r.h.ah = m.desc().windows ? 0x00 : r.h.ah;
        } else if (r.w.ax == 0x4300) {  // XMS installation check
            r.h.al = m.desc().xms ? 0x80 : 0x00;
        }
    };
    t.vectors[0x33] = [&m](REGS& r, SREGS&) {
        if (r.w.ax != 0x0000) return;  // reset and status
        r.w.ax = m.desc().mouse ? 0xFFFF : 0x0000;
        r.w.bx = m.desc().mouse ? 2 : 0;
    };
}

}  // namespace sim
