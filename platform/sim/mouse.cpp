// The mouse driver (int 33h) when the machine description has one: reset
// (0), position and buttons (3), set position (4), horizontal and vertical
// range (7, 8) and the mickey ratio (15).  The mouse never moves by itself,
// so the position is the last one set, kept inside the range.  Without a
// driver only the reset answers, with AX = 0.
#include <algorithm>
#include <memory>

#include "platform/sim/machine.h"
#include "platform/sim/services.h"

namespace sim {

namespace {
struct MouseState {
    i16 x = 0, y = 0;
    i16 min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    u16 mickey_x = 8, mickey_y = 16;
    u16 buttons = 0;
    void clamp() {
        x = std::clamp(x, min_x, max_x);
        y = std::clamp(y, min_y, max_y);
    }
};

void mouse_service(bool present, MouseState& s, REGS& r) {
    if (r.w.ax == 0x0000) {
        r.w.ax = present ? 0xFFFF : 0x0000;
        r.w.bx = present ? 2 : 0;
        if (present) s = MouseState{};
        return;
    }
    if (!present) return;
    switch (r.w.ax) {
        case 0x0003:
            r.w.bx = s.buttons;
            r.w.cx = static_cast<u16>(s.x);
            r.w.dx = static_cast<u16>(s.y);
            break;
        case 0x0004:
            s.x = static_cast<i16>(r.w.cx);
            s.y = static_cast<i16>(r.w.dx);
            s.clamp();
            break;
        case 0x0007:
            s.min_x = static_cast<i16>(std::min(r.w.cx, r.w.dx));
            s.max_x = static_cast<i16>(std::max(r.w.cx, r.w.dx));
            s.clamp();
            break;
        case 0x0008:
            s.min_y = static_cast<i16>(std::min(r.w.cx, r.w.dx));
            s.max_y = static_cast<i16>(std::max(r.w.cx, r.w.dx));
            s.clamp();
            break;
        case 0x000F:
            s.mickey_x = r.w.cx;
            s.mickey_y = r.w.dx;
            break;
        default: break;
    }
}
}  // namespace

void install_mouse(Machine& m, InterruptTable& t) {
    auto state = std::make_shared<MouseState>();
    t.vectors[0x33] = [&m, state](REGS& r, SREGS&) { mouse_service(m.desc().mouse, *state, r); };
}

}  // namespace sim
