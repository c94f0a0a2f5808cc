// keywait's entry: its result is the exit code.
#include "utilities/keywait/keywait_main.h"
#include "platform/platform.h"

int main(int argc, char** argv) { plat_exit(keywait_main(argc, argv)); }
