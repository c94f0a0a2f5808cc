// zelaudio's own commands in the register debugger: the board's I2C devices,
// the audio processor, the VIP host port, the I2C engine's timing, the audio
// codec and `fizz`, the decoder debugger in a window.
#pragma once
#include "debugger/dbw.h"
#include "inc/qrl_types.h"
#include "videoin/vip.h"

// The 25 commands and an end row; the row number is the command number.
extern const DBW_COMMAND dbwExtCommands[];
constexpr int DBW_EXT_COMMAND_COUNT = 25;

// The VIP port set-up that the VIP commands change and pass to vip_init.
extern VipConfig dbgVipConfig;

// Every character a hexadecimal (or decimal) digit; 1 for an empty text.
int isHexString(const char* text);
int isDecString(const char* text);

// The handler the register debugger is given (dbw_set_extension).
void dbwExtCommand(DBW_EXT_ARGS* args);

void debugger_extension_reset_state();
