// The key reader of the interactive tests.
#include "platform/platform.h"
#include "zelaudio/zelaudio.h"

namespace {
constexpr i32 EXTENDED_BASE = 256;
}  // namespace

i32 read_key_code() {
    // plat_getch waits for a key (and ends the run when none can come); a
    // pushed-back key is the next one it gives.
    const int first = plat_getch();
    if (first == 0) return EXTENDED_BASE + plat_getch();
    return first;
}
