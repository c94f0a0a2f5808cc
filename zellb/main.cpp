// zellb's program entry.
#include "zellb/zellb.h"

int main(int argc, char** argv) { return zellb_main(argc, argv); }
