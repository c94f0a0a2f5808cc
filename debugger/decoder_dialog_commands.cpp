// The decoder debugger's dialogs of the shuttle bus, the FIFOs, the DSP
// memory, the register files and the DSP instruction tests: not built in
// this version; each says so.
#include "debugger/decoder_debugger.h"

void decoder_cmd_sbt(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_inject(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_capture(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_fm(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_dm(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_load_rfi(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_load_rv(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_test(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
void decoder_cmd_dspit(const DecoderCommandLine& cmd) { decoder_not_available(cmd); }
