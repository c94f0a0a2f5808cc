// Services the frame calls whose work comes later: the debugger extension's
// command handler.
#include "zelaudio/zelaudio.h"

void dbwExtCommand(DBW_EXT_ARGS*) {}
