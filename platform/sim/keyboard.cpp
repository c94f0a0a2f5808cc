// The keyboard: a key script or the terminal in raw mode, cursor and
// function keys read from their escape sequences.
#include "keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "machine.h"

namespace sim {

namespace {
// Settings as they were before raw mode. They are written only when standard input is a terminal,
// and used again only while tty_raw is set.
termios saved_tty;
bool tty_raw = false;
// Runs from both the destructor and atexit; clearing tty_raw makes every call after the first do
// nothing.
void restore_tty() {
    if (tty_raw) {
        ::tcsetattr(0, TCSANOW, &saved_tty);
        tty_raw = false;
    }
}
}  // namespace

void Keyboard::init(const MachineDesc& d) {
    if (!d.keys.empty()) {
        // With a key script the terminal is left untouched, so when the script is used up
        // exhausted() is true at once.
        for (int k : parse_key_script(d.keys)) script_.push_back(k);
        return;
    }
    if (::isatty(0) && ::tcgetattr(0, &saved_tty) == 0) {
        termios raw = saved_tty;
        // Only line buffering and echo go off. Signal keys and the input mapping of Enter to
        // newline stay as the terminal had them, which is why fill() turns '\n' back into '\r'.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(0, TCSANOW, &raw) == 0) {
            tty_ = true;
            tty_raw = true;
            std::atexit(restore_tty);
        }
    }
}

Keyboard::~Keyboard() { restore_tty(); }

bool Keyboard::exhausted() const { return pushed_.empty() && script_.empty() && (!tty_ || tty_eof_); }

// Moves at most one key from the terminal to pushed_ without waiting for a first byte. False means
// no key was queued, either because none was ready, input ended or the escape sequence was
// unknown.
bool Keyboard::fill() {
    if (!tty_ || tty_eof_) return false;
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    unsigned char buf[8];
    ssize_t n = ::read(0, buf, 1);
    if (n <= 0) {
        tty_eof_ = true;
        return false;
    }
    int c = buf[0];
    if (c == 0x1B) {
        // An escape sequence of a cursor or function key, or ESC alone.
        pollfd q{0, POLLIN, 0};
        // The 30 ms wait tells a lone ESC from a sequence whose remaining bytes are just behind
        // it.
        if (::poll(&q, 1, 30) > 0 && ::read(0, buf, 1) == 1 && (buf[0] == '[' || buf[0] == 'O')) {
            unsigned char k = 0;
            if (::read(0, &k, 1) == 1) {
                static const struct {
                    char c;
                    int scan;
                } map[] = {{'A', 0x48}, {'B', 0x50}, {'C', 0x4D}, {'D', 0x4B}, {'H', 0x47},
                           {'F', 0x4F}, {'P', 0x3B}, {'Q', 0x3C}, {'R', 0x3D}, {'S', 0x3E}};
                for (auto& e : map)
                    if (e.c == k) {
                        // Bit 0x100 marks an extended key. ESC [ A is queued as 0x148, which get()
                        // hands out as 0 and then 0x48.
                        pushed_.push_back(0x100 | e.scan);
                        return true;
                    }
                if (k >= '1' && k <= '6') {  // ESC [ n ~
                    unsigned char t = 0;
                    if (::read(0, &t, 1) == 1 && t == '~') {
                        static const int scans[] = {0x47, 0x52, 0x53, 0x4F, 0x49, 0x51};
                        // ESC [ 3 ~ picks scans[2], so 0x153 is queued.
                        pushed_.push_back(0x100 | scans[k - '1']);
                        return true;
                    }
                }
            }
            return false;
        }
    }
    if (c == '\n') c = '\r';
    if (c == 0x7F) c = 0x08;
    pushed_.push_back(c);
    return true;
}

bool Keyboard::hit() {
    if (pending_scan_ >= 0 || !pushed_.empty() || !script_.empty() || fill()) {
        empty_polls_ = 0;
        return true;
    }
    if (exhausted()) {
        // Nothing can come any more; a loop that polls for ever ends here.
        if (current().clock().mode() == ClockMode::Real)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Any successful poll resets the count, so only an unbroken run of more than 200000 empty
        // ones ends the program.
        if (++empty_polls_ > 200000) {
            std::fputs("No keyboard input left.\n", stderr);
            plat_exit(PLAT_EXIT_NO_KEYS);
        }
    }
    return false;
}

int Keyboard::get() {
    if (pending_scan_ >= 0) {
        int s = pending_scan_;
        pending_scan_ = -1;
        return s;
    }
    for (;;) {
        int k = -1;
        if (!pushed_.empty()) {
            k = pushed_.front();
            pushed_.pop_front();
        } else if (!script_.empty()) {
            k = script_.front();
            script_.pop_front();
        } else if (tty_ && !tty_eof_) {
            pollfd p{0, POLLIN, -1};
            ::poll(&p, 1, -1);
            // May queue nothing, for an unknown sequence or at end of input, so the loop checks
            // all the sources again.
            fill();
            continue;
        } else {
            std::fflush(stdout);
            std::fputs("No keyboard input left.\n", stderr);
            plat_exit(PLAT_EXIT_NO_KEYS);
        }
        if (k & 0x100) {
            pending_scan_ = k & 0xFF;
            return 0;
        }
        return k;
    }
}

}  // namespace sim
