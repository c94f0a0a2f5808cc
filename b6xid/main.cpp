// b6xid's program entry: the shell's services first, then the run; its
// result is the exit code.
#include "debugger/dbw.h"
#include "b6xid/b6xid.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    shell_install();
    dbw_install();
    // Before the PC starts (a rejected description ends the program there)
    // and before anything else can fail: no earlier "PASS" stands for this
    // run unless it matches.
    b6xid_empty_error_id_file(argc, argv);
    (void)plat_data_selector();
    plat_exit(b6xid_main(argc, argv));
}
