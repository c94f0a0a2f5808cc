// The decoder debugger's functional host-command tests and its PLL, tuner
// and mixer dialogs: not built in this version; each says so, and the test
// menu's verdict is a failure.
#include "debugger/console.h"
#include "debugger/decoder_debugger.h"

void decoder_cmd_dsphc_qa(const DecoderCommandLine& cmd) {
    decoder_not_available(cmd);
    dbgPrintf("FAIL\n");
}
void decoder_cmd_clockinfo(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_mixerfreq(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_settuner(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_tw(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_setfreq(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_setmnp(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
