// The decoder debugger's functional host-command tests and its PLL, tuner
// and mixer dialogs, as the interpreter dispatches them.
#include "debugger/console.h"
#include "debugger/decoder_debugger.h"
#include "debugger/functional_tests.h"
#include "debugger/pll_dialogs.h"

void decoder_cmd_dsphc_qa(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    dbgPrintf(selectFunctionalTest() != 0 ? "FAIL\n" : "PASS\n");
}
void decoder_cmd_clockinfo(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    cmdClockInfo();
}
void decoder_cmd_mixerfreq(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    cmdMixerFreq();
}
void decoder_cmd_settuner(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    cmdSetTuner();
}
void decoder_cmd_tw(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    cmdTunerWrite();
}
// The PLL dialogs leave no echo.
void decoder_cmd_setfreq(const DecoderCommandLine&) { cmdSetFreq(); }
void decoder_cmd_setmnp(const DecoderCommandLine&) { cmdSetMnp(); }
