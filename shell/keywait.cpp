// The operator's '1' key.
#include <cstdio>

#include "platform.h"
#include "shell.h"

i16 shell_wait_key_1(i16 flag) {
    if (flag != 1) return flag;
    if (!cl.pcdr) {
        std::printf("Press '1' key to continue ...\n");
        for (;;) {
            const int key = plat_getch();
            if (key == '1') return static_cast<i16>(key);
            if (key == 0 || key == 0xE0) (void)plat_getch();  // an extended key's code
        }
    }
    if (!cl.var.pcd) cl.pcdr = 0;
    return flag;
}
