// The decoder debugger: a line-oriented interpreter for the decoder chip that
// the register debugger's `fizz` command opens.  It reads its command lines
// from the current command stream of the decoder console (the console, or a
// script that `exe` opened) and returns on `q` or at the end of the input.
//
// The commands of its dialogs live in files of their own; each receives the
// line it was given and prints everything it shows, its "Command: ..." echo
// included.
#pragma once
#include "inc/qrl_types.h"

// Lines, file names and answers of the interpreter.
constexpr int DBG_LINE_SIZE = 164;

// The last script started from the console: what `exe` offers.
extern char dbgLastScript[DBG_LINE_SIZE];

// Runs the interpreter until `q` or until the input ends.
void decoderDebugger();
const char* decoderDebuggerBanner();

// One command line as a command receives it.
struct DecoderCommandLine {
    const char* line;  // the whole line, its newline cut
    const char* word;  // the command word as typed
    const char* args;  // the text after the word and its blanks; "" when none
    bool graphics;     // the display was in a graphics mode when the interpreter started
};

// The dialogs of the shuttle bus, the FIFOs, the DSP memory, the register
// files and the DSP instruction tests (debugger/decoder_dialog_commands.cpp).
void decoder_cmd_sbt(const DecoderCommandLine& cmd);
void decoder_cmd_inject(const DecoderCommandLine& cmd);
void decoder_cmd_capture(const DecoderCommandLine& cmd);
void decoder_cmd_fm(const DecoderCommandLine& cmd);
void decoder_cmd_dm(const DecoderCommandLine& cmd);
void decoder_cmd_load_rfi(const DecoderCommandLine& cmd);
void decoder_cmd_load_rv(const DecoderCommandLine& cmd);
void decoder_cmd_test(const DecoderCommandLine& cmd);
void decoder_cmd_dspit(const DecoderCommandLine& cmd);

// The functional host-command tests and the PLL, tuner and mixer dialogs
// (debugger/decoder_test_commands.cpp).
void decoder_cmd_dsphc_qa(const DecoderCommandLine& cmd);
void decoder_cmd_clockinfo(const DecoderCommandLine& cmd);
void decoder_cmd_mixerfreq(const DecoderCommandLine& cmd);
void decoder_cmd_settuner(const DecoderCommandLine& cmd);
void decoder_cmd_tw(const DecoderCommandLine& cmd);
void decoder_cmd_setfreq(const DecoderCommandLine& cmd);
void decoder_cmd_setmnp(const DecoderCommandLine& cmd);

// -- helpers the commands share ----------------------------------------------

// "Command: <word>\n", the trace most commands leave.
void decoder_echo(const DecoderCommandLine& cmd);
// What a command not built in this version prints: its echo and
// "***ERROR: Command '<word>' is not available in this version\n".
void decoder_not_available(const DecoderCommandLine& cmd);
// One answer line from the current command stream (dbgFgets), its newline
// (and a carriage return before it) cut.  False when no line came: the
// input ended or the operator aborted the graphics console's editor.
bool decoder_read_answer(char* buffer, int size);
// "***ERROR: No input -- command aborted.\n": a dialog whose question got no
// line ends with it.
void decoder_no_input();
// The first blank-separated word of `text` into `word` (cut to `size`);
// false when there is none.
bool decoder_first_word(const char* text, char* word, int size);
// Waits for one key from the keyboard (never from a script).
void decoder_wait_key();
// "Press any key...\n" and a key wait.
void decoder_press_any_key();

// The last script back to none.
void decoder_debugger_reset_state();
