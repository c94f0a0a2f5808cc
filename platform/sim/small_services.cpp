// The small services: int 11h equipment word, int 15h system services (the
// microsecond wait AH = 86h only), int 2Fh multiplex (Windows and XMS checks,
// the XMS driver's entry), the mouse driver (mouse.cpp), and the header of an
// expanded-memory manager.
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
    t.vectors[0x15] = [&m](REGS& r, SREGS&) {
        if (r.h.ah == 0x86) {  // wait CX:DX microseconds
            m.clock().wait_us(static_cast<u64>(r.w.cx) << 16 | r.w.dx);
            set_carry(r, false);
            return;
        }
        r.h.ah = 0x86;  // function not supported
        set_carry(r, true);
    };
    t.vectors[0x2F] = [&m](REGS& r, SREGS& s) {
        if (r.w.ax == 0x1600) {  // Windows enhanced-mode check
            r.h.al = m.desc().windows ? 0x04 : 0x00;
            r.h.ah = m.desc().windows ? 0x00 : r.h.ah;
        } else if (r.w.ax == 0x4300) {  // XMS installation check
            r.h.al = m.desc().xms ? 0x80 : 0x00;
        } else if (r.w.ax == 0x4310 && m.desc().xms) {  // the driver's entry in ES:BX
            s.es = memory_map::XMS_ENTRY_SEGMENT;
            r.w.bx = memory_map::XMS_ENTRY_OFFSET;
        }
    };
    // The XMS driver: function 88h answers the largest free block in KB in
    // EAX and the total in EDX; any other function is not implemented.
    if (m.desc().xms)
        t.xms_entry = [&m](REGS& r, SREGS&) {
            if (r.h.ah == 0x88) {
                r.x.eax = m.desc().xms_free_kb;
                r.x.edx = m.desc().xms_free_kb;
                r.h.bl = 0;
            } else {
                r.w.ax = 0;
                r.h.bl = 0x80;
            }
        };
    // An expanded-memory manager shows its device name 10 bytes into the
    // segment that int 67h points at.
    if (m.desc().emm) {
        std::memcpy(m.lin_base() + memory_map::EMM_DRIVER + 10, "EMMXXXX0", 8);
        const u32 vector = (memory_map::EMM_DRIVER >> 4) << 16;
        std::memcpy(m.lin_base() + 4 * 0x67, &vector, 4);
    }
    install_mouse(m, t);
}

}  // namespace sim
