// The keyboard BIOS, int 16h: read a key (AH = 00h / 10h) and check for one
// (AH = 01h / 11h).  Every key comes with its PC scan code in AH: a
// character key with its US-layout code and the character in AL, an
// extended key (cursor, function keys) with AL 0.
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/services.h"

namespace sim {

namespace {
// The US-layout scan code of a character key: the key that types it, shifted
// or not, with Ctrl for the control codes.  0 for codes no key types.
u8 scan_code_of(int ascii) {
    static constexpr const char* ROWS[] = {
        "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./",
    };
    static constexpr const char* SHIFTED[] = {
        "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?",
    };
    static constexpr u8 FIRST[] = {0x02, 0x10, 0x1E, 0x2C};
    switch (ascii) {
        case 0x1B: return 0x01;  // ESC
        case 0x08: return 0x0E;  // Backspace
        case 0x09: return 0x0F;  // TAB
        case 0x0D: return 0x1C;  // Enter
        case 0x0A: return 0x1C;  // Ctrl+Enter
        case ' ': return 0x39;
        case '\\':
        case '|': return 0x2B;
        default: break;
    }
    // Ctrl with a letter gives its control code.
    if (ascii >= 1 && ascii <= 26) return scan_code_of('a' + ascii - 1);
    for (int row = 0; row < 4; ++row)
        for (int i = 0; ROWS[row][i]; ++i)
            if (ROWS[row][i] == ascii || SHIFTED[row][i] == ascii) return static_cast<u8>(FIRST[row] + i);
    return 0;
}

// A key of the keyboard as AL and AH.
void put_key(REGS& r, int key, int extended_scan) {
    if (key == 0) {
        r.h.al = 0;
        r.h.ah = static_cast<u8>(extended_scan);
    } else {
        r.h.al = static_cast<u8>(key);
        r.h.ah = scan_code_of(key);
    }
}

void keyboard_service(Machine& m, REGS& r) {
    Keyboard& keyboard = m.keyboard();
    switch (r.h.ah) {
        case 0x00:
        case 0x10: {
            const int k = keyboard.get();
            put_key(r, k, k == 0 ? keyboard.get() : 0);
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
                put_key(r, k, scan);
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
