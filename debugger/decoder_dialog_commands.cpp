// The decoder debugger's dialogs of the shuttle bus, the FIFOs, the DSP
// memory, the register files and the DSP instruction tests: each command's
// echo, then its dialog (dsp_dialogs.h, rfi_rv.h).
#include "debugger/console.h"
#include "debugger/decoder_debugger.h"
#include "debugger/dsp_dialogs.h"
#include "debugger/rfi_rv.h"

void decoder_cmd_sbt(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    shuttleBusTransferDialog();
}
void decoder_cmd_inject(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    captureInjectDialog(DO_INJECT);
}
void decoder_cmd_capture(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    captureInjectDialog(DO_CAPTURE);
}
void decoder_cmd_fm(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    fillDumpDialog(DO_FM);
}
void decoder_cmd_dm(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    fillDumpDialog(DO_DM);
}
void decoder_cmd_load_rfi(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    cmdLoadRfi();
}
void decoder_cmd_load_rv(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    cmdLoadRv();
}
void decoder_cmd_test(const DecoderCommandLine& cmd) {
    dbgPrintf("Command: %s -> under construction\n", cmd.word);
    cmdTestRegisterDump();
}
void decoder_cmd_dspit(const DecoderCommandLine& cmd) { dspInstrTestCommand(cmd.word, cmd.args); }
