// The decoder debugger's `dos` command: a system command line, the file
// compare and the key wait served in-process, and the virtual prompt.
#pragma once
#include "debugger/decoder_debugger.h"

enum class DosEnd {
    Done,
    InputEnded,  // the virtual prompt's stream gave no line
};

DosEnd decoder_dos_command(const DecoderCommandLine& cmd);
