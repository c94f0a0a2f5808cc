// The operator's keys: the plain key wait, the '1' key and the trimmed
// texts the prompts print.
#include "shell/keywait.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/shell.h"

int shell_wait_key() { return plat_getch(); }

i16 shell_wait_key_1(i16 flag) {
    if (flag != 1) return flag;
    if (!cl.pcdr) {
        std::printf("Press '1' key to continue ...\n");
        for (;;) {
            const int key = shell_wait_key();
            if (key == '1') return static_cast<i16>(key);
            if (key == 0 || key == 0xE0) (void)shell_wait_key();  // an extended key's code
        }
    }
    if (!cl.var.pcd) cl.pcdr = 0;
    return flag;
}

void shell_trim_trailing_blanks(const char* source, char* destination) {
    size_t n = std::strlen(source);
    while (n > 0 && source[n - 1] == ' ') --n;
    std::memmove(destination, source, n);
    destination[n] = 0;
}
