// Services the frame calls whose work comes later: the debugger extension's
// command handler and the first-generation decoder's stop.
#include "zelaudio/zelaudio.h"

void dbwExtCommand(DBW_EXT_ARGS*) {}
void k1_stop() {}
