// zelaudio's program entry.
#include "zelaudio/zelaudio.h"

int main(int argc, char** argv) { return zelaudio_main(argc, argv); }
