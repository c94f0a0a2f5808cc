// The mouse driver (int 33h) when the machine description has one: reset
// (0), position and buttons (3), set position (4), horizontal and vertical
// range (7, 8) and the mickey ratio (15).  Without a script of moves
// (`mouse_states`) the mouse never moves by itself, so the position is the
// last one set, kept inside the range; with one, each position read takes the
// next state of the script (pixels, 8 driver units each), kept inside the
// range, and the last state repeats.  Without a driver only the reset
// answers, with AX = 0.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/services.h"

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

// The script of moves, read position by position.
struct MouseScript {
    size_t next = 0;
    // Takes the next state into the driver's position and buttons.
    void step(const std::vector<MachineDesc::MouseState>& states, MouseState& s) {
        if (states.empty()) return;
        const MachineDesc::MouseState& m = states[std::min(next, states.size() - 1)];
        if (next < states.size()) ++next;
        constexpr i32 UNITS = 8;  // driver units a pixel
        s.x = static_cast<i16>(std::clamp<i32>(m.x * UNITS, s.min_x, s.max_x));
        s.y = static_cast<i16>(std::clamp<i32>(m.y * UNITS, s.min_y, s.max_y));
        s.buttons = m.buttons;
    }
};

void mouse_service(const MachineDesc& d, MouseState& s, MouseScript& script, REGS& r) {
    const bool present = d.mouse;
    if (r.w.ax == 0x0000) {
        r.w.ax = present ? 0xFFFF : 0x0000;
        r.w.bx = present ? 2 : 0;
        if (present) s = MouseState{};
        return;
    }
    if (!present) return;
    switch (r.w.ax) {
        case 0x0003:
            script.step(d.mouse_states, s);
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
    auto script = std::make_shared<MouseScript>();
    t.vectors[0x33] = [&m, state, script](REGS& r, SREGS&) { mouse_service(m.desc(), *state, *script, r); };
}

}  // namespace sim
