// The decoder debugger's dialogs that move data into and out of the DSP:
// the shuttle-bus transfer (sbt), FIFO injection and capture, DSP memory
// fill and dump through a FIFO, and the DSP instruction tests, which load
// small programs into the DSP's program memory, run them and read the
// verdict from a scratch register.  Every question reads its answer from
// the current command stream; when no answer comes (the stream ended, or
// the operator aborted the console's editor) the dialog ends at once with
// "***ERROR: No input -- command aborted." and writes nothing more.
#pragma once
#include <string>

#include "inc/qrl_types.h"

// Dialog actions.
constexpr int DO_INJECT = 0;
constexpr int DO_CAPTURE = 1;
constexpr int DO_DMACAPTURE = DO_CAPTURE;
constexpr int DO_FM = 0;
constexpr int DO_DM = 1;

// One answer from the current command stream, however long, without its
// line end; false when none came.
bool dbg_read_answer(std::string& answer);
// The first blank-separated word of a text ("" when there is none).
std::string first_word(const std::string& text);

// Each asks until an acceptable answer; false when no answer came (the
// abort message is printed then).
bool promptHex(const char* prompt, u32* value);
bool promptSbType(u32* type);
bool promptSbPort(const char* title, u32 default_address, u32* address);
bool promptSbChannel(u32 type, u32* channel);

void shuttleBusTransferDialog();
void captureInjectDialog(int action);
void fillDumpDialog(int action);

// 0, or 10 (size beyond the file), 20 (not whole 32-byte blocks), 30 (no
// such memory).
u32 fillDspMemoryFromFile(const char* file_name, u32 size, char memory, u32 address, u32 channel);

u32 dspInstrTestCount();
void listDspInstrTests();
// index from 0: 0 on pass, else the error code.
u32 runDspInstrTest(u32 index);
// The command dspit: the test of that number (1..count) with its verdict,
// or the list for anything else (argument may be null).
void dspInstrTestCommand(const char* command_word, const char* argument);
