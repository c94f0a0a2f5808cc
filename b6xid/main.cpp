// b6xid's program entry: the shell's services first, then the run; its
// result is the exit code.
#include "b6xid.h"
#include "platform.h"

int main(int argc, char** argv) {
    shell_install();
    (void)plat_data_selector();
    plat_exit(b6xid_main(argc, argv));
}
