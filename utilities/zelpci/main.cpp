// zelpci's entry: its result is the exit code.
#include "platform/platform.h"
#include "utilities/zelpci/zelpci.h"

int main(int argc, char** argv) { plat_exit(zelpci_main(argc, argv)); }
