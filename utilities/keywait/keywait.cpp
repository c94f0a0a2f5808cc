// keywait: asks for a key, polls the keyboard a fixed number of times with a
// dot every so many polls, and tells the batch file through its exit code
// whether a key came.  The key is not read, so it stays in the keyboard
// buffer; the wait is a count of polls, not a time.
#include "utilities/keywait/keywait_main.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {
constexpr long POLLS = 800000;
constexpr long POLLS_PER_DOT = 10000;

constexpr int DOS = 0x21;
constexpr u8 DOS_CONSOLE_OUTPUT = 0x06;
constexpr u8 DOS_KEY_CHECK = 0x0B;

void print(const char* text) { plat_console_write(text, std::strlen(text)); }

// The DOS input status: a key is waiting (it is not taken).
bool key_waiting() {
    REGS r{};
    r.h.ah = DOS_KEY_CHECK;
    int386(DOS, &r, &r);
    return r.h.al != 0;
}
}  // namespace

int keywait_put_char(int c) {
    std::fflush(stdout);
    REGS r{};
    r.h.ah = DOS_CONSOLE_OUTPUT;
    r.h.dl = static_cast<u8>(c);
    int386(DOS, &r, &r);
    return c;
}

int keywait_main(int, char**) {
    print("\n\nPress any key now for program termination\n\n");
    int result = 0;
    for (long poll = 0; poll < POLLS; ++poll) {
        if (key_waiting()) {
            result = 1;
            break;
        }
        if (poll % POLLS_PER_DOT == 0) keywait_put_char('.');
    }
    print("\n\n\n");
    std::fflush(stdout);
    return result;
}
