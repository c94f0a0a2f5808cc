// keywait's entry: its result is the exit code.
#include "keywait_main.h"
#include "platform.h"

int main(int argc, char** argv) { plat_exit(keywait_main(argc, argv)); }
