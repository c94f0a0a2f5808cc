// The keyboard BIOS, int 16h: read a key (AH = 00h / 10h) and check for one
// (AH = 01h / 11h), extended keys as 0 with the scan code in AH.
#include "platform/sim/machine.h"
#include "platform/sim/services.h"

namespace sim {

namespace {
void keyboard_service(Machine& m, REGS& r) {
    Keyboard& keyboard = m.keyboard();
    switch (r.h.ah) {
        case 0x00:
        case 0x10: {
            int k = keyboard.get();
            if (k == 0) {
                r.h.al = 0;
                r.h.ah = static_cast<u8>(keyboard.get());
            } else {
                r.h.al = static_cast<u8>(k);
                r.h.ah = 0;
            }
            break;
        }
        case 0x01:
        case 0x11:
            m.clock().poll();
            // ZF is not modelled: AX = 0 means no key.
            if (keyboard.hit()) {
                int k = keyboard.get();
                int scan = k == 0 ? keyboard.get() : 0;
                if (k == 0)
                    keyboard.unget(0x100 | scan);
                else
                    keyboard.unget(k);
                r.h.al = static_cast<u8>(k);
                r.h.ah = static_cast<u8>(scan);
                if (r.w.ax == 0) r.w.ax = 0xE000;  // never a zero for a key
            } else {
                r.w.ax = 0;
            }
            break;
        default:
            break;
    }
}
}  // namespace

void install_keyboard_bios(Machine& m, InterruptTable& t) {
    t.vectors[0x16] = [&m](REGS& r, SREGS&) { keyboard_service(m, r); };
}

}  // namespace sim
