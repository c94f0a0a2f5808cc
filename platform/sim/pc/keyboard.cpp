// The keyboard: a key script or the terminal in raw mode, cursor and
// function keys read from their escape sequences.
#include "platform/sim/pc/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/sim/pc/machine.h"

namespace sim {

namespace {
termios saved_tty;
termios keyboard_tty;
bool tty_raw = false;
bool tty_lent = false;  // in its start mode while a started program runs
void restore_tty() {
    if (tty_raw) {
        ::tcsetattr(0, TCSANOW, &saved_tty);
        tty_raw = false;
    }
}
}  // namespace

void terminal_start_mode() {
    if (tty_raw && !tty_lent && ::tcsetattr(0, TCSADRAIN, &saved_tty) == 0) tty_lent = true;
}

void terminal_keyboard_mode() {
    if (tty_raw && tty_lent) {
        ::tcsetattr(0, TCSANOW, &keyboard_tty);
        tty_lent = false;
    }
}

void Keyboard::init(const MachineDesc& d) {
    if (!d.keys.empty()) {
        for (int k : parse_key_script(d.keys)) script_.push_back(k);
        return;
    }
    if (::isatty(0) && ::tcgetattr(0, &saved_tty) == 0) {
        termios raw = saved_tty;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(0, TCSANOW, &raw) == 0) {
            keyboard_tty = raw;
            tty_ = true;
            tty_raw = true;
            std::atexit(restore_tty);
        }
    }
}

Keyboard::~Keyboard() { restore_tty(); }

bool Keyboard::exhausted() const { return pushed_.empty() && script_.empty() && (!tty_ || tty_eof_); }

// A WAIT in the script holds back the keys behind it from polls; only a
// blocking read with nothing before it passes it.
bool Keyboard::script_visible() const { return !script_.empty() && script_.front() != KEY_SCRIPT_WAIT; }

namespace {
constexpr const char* WAIT_OF_READ = "a read of a key";
constexpr const char* WAIT_OF_POLL = "a poll for a key";

// The key that answers a wait no key can come to, when the one running the
// program installed an answer; else the program ends with exit code 4.
int no_key_can_come(const char* wait) {
    if (plat_endings.keys_used_up != nullptr) return plat_endings.keys_used_up(wait);
    std::fflush(stdout);
    std::fputs("No keyboard input left.\n", stderr);
    plat_exit(PLAT_EXIT_NO_KEYS);
}
}  // namespace

bool Keyboard::poll_sees_none_coming() const {
    return pushed_.empty() && !script_visible() && (!tty_ || tty_eof_);
}

namespace {
// The key after ESC [ or ESC O: cursor keys, HOME, END, F1-F4; ESC [ n ~
// for HOME, INS, DEL, END, PGUP, PGDN.  0 when the sequence is not one of
// them.
int escape_sequence_key() {
    static const struct {
        char c;
        int scan;
    } map[] = {{'A', 0x48}, {'B', 0x50}, {'C', 0x4D}, {'D', 0x4B}, {'H', 0x47},
               {'F', 0x4F}, {'P', 0x3B}, {'Q', 0x3C}, {'R', 0x3D}, {'S', 0x3E}};
    static const int tilde_scans[] = {0x47, 0x52, 0x53, 0x4F, 0x49, 0x51};
    unsigned char k = 0;
    if (::read(0, &k, 1) != 1) return 0;
    for (auto& e : map)
        if (e.c == k) return 0x100 | e.scan;
    if (k < '1' || k > '6') return 0;
    unsigned char t = 0;
    if (::read(0, &t, 1) == 1 && t == '~') return 0x100 | tilde_scans[k - '1'];
    return 0;
}

// After an ESC: true when the introducer of a sequence follows within
// 30 ms.  Another byte there is dropped and the ESC stands alone.
bool sequence_follows() {
    unsigned char c = 0;
    pollfd q{0, POLLIN, 0};
    return ::poll(&q, 1, 30) > 0 && ::read(0, &c, 1) == 1 && (c == '[' || c == 'O');
}
}  // namespace

bool Keyboard::fill() {
    if (!tty_ || tty_eof_) return false;
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    unsigned char buf = 0;
    if (::read(0, &buf, 1) <= 0) {
        tty_eof_ = true;
        return false;
    }
    int c = buf;
    // An escape sequence of a cursor or function key, or ESC alone.
    if (c == 0x1B && sequence_follows()) {
        const int key = escape_sequence_key();
        if (key == 0) return false;
        pushed_.push_back(key);
        return true;
    }
    if (c == '\n') c = '\r';
    if (c == 0x7F) c = 0x08;
    pushed_.push_back(c);
    return true;
}

bool Keyboard::hit() {
    if (pending_scan_ >= 0 || !pushed_.empty() || script_visible() || fill()) {
        empty_polls_ = 0;
        return true;
    }
    if (poll_sees_none_coming()) {
        // Nothing can come to a poll any more (the script is used up or
        // waits for a blocking read); a loop that polls for ever is ended
        // here, or answered when plat_endings says so.
        if (current().clock().mode() == ClockMode::Real)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (++empty_polls_ > 200000) {
            empty_polls_ = 0;
            pushed_.push_back(no_key_can_come(WAIT_OF_POLL));
            return true;
        }
    }
    return false;
}

bool Keyboard::waiting() { return pending_scan_ >= 0 || !pushed_.empty() || script_visible() || fill(); }

int Keyboard::get() {
    if (pending_scan_ >= 0) {
        int s = pending_scan_;
        pending_scan_ = -1;
        return s;
    }
    bool announced = false;  // this wait has been told on the terminal
    for (;;) {
        int k = -1;
        if (!pushed_.empty()) {
            k = pushed_.front();
            pushed_.pop_front();
        } else if (!script_.empty()) {
            k = script_.front();
            script_.pop_front();
            if (k == KEY_SCRIPT_WAIT) continue;  // a blocking read passes it
        } else if (tty_ && !tty_eof_) {
            if (fill() || tty_eof_) continue;
            if (!announced) {
                announced = true;
                monitor_key_wait(current());
            }
            pollfd p{0, POLLIN, -1};
            ::poll(&p, 1, -1);
            fill();
            continue;
        } else {
            k = no_key_can_come(WAIT_OF_READ);
        }
        if (k & 0x100) {
            pending_scan_ = k & 0xFF;
            return 0;
        }
        return k;
    }
}

}  // namespace sim
