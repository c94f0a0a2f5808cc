// What DOS has loaded beside the program, as int 2Fh (multiplex) and int
// 67h show it: Windows in enhanced mode, the XMS driver with its entry, and
// the header of an expanded-memory manager.
#include <cstring>

#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/services.h"

namespace sim {

void install_resident_drivers(Machine& m, InterruptTable& t) {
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
}

}  // namespace sim
