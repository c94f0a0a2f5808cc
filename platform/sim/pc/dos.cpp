// DOS, int 21h: direct console output, the input status, the time of day from the machine's clock, a fixed date,
// the version (6.22) and the real-mode interrupt vectors.
#include <cstring>

#include "platform/sim/pc/machine.h"
#include "platform/platform.h"
#include "platform/sim/pc/services.h"

namespace sim {

namespace {
void dos_service(Machine& m, REGS& r, SREGS& s) {
    switch (r.h.ah) {
        case 0x2C: {  // get time
            u32 hund = 0;
            u32 secs = m.clock().seconds_of_day(&hund);
            r.h.ch = static_cast<u8>(secs / 3600);
            r.h.cl = static_cast<u8>(secs / 60 % 60);
            r.h.dh = static_cast<u8>(secs % 60);
            r.h.dl = static_cast<u8>(hund);
            break;
        }
        case 0x2A:  // get date: a fixed date on the simulated PC
            r.w.cx = 2000;
            r.h.dh = 1;
            r.h.dl = 1;
            r.h.al = 6;
            break;
        case 0x35:  // interrupt vector AL in ES:BX
            std::memcpy(&r.w.bx, m.lin_base() + 4 * r.h.al, 2);
            std::memcpy(&s.es, m.lin_base() + 4 * r.h.al + 2, 2);
            break;
        case 0x30:  // DOS version 6.22
            r.h.al = 6;
            r.h.ah = 22;
            break;
        case 0x06:  // direct console output of DL (DL = FFh, input, is not used)
            if (r.h.dl != 0xFF) plat_console_write(reinterpret_cast<const char*>(&r.h.dl), 1);
            break;
        case 0x0B:  // input status: AL = FFh when a key waits; the key stays
            r.h.al = m.keyboard().waiting() ? 0xFF : 0x00;
            break;
        default:
            break;
    }
}
}  // namespace

void install_dos(Machine& m, InterruptTable& t) {
    t.vectors[0x21] = [&m](REGS& r, SREGS& s) { dos_service(m, r, s); };
}

}  // namespace sim
