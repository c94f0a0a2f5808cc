// The decoder debugger's dialogs for the decoder chip's clocks and its TV
// front end: the PLL search and programming, the PLL frequencies, the audio
// decoder's mixer frequency words, the TV standard of the tuner and the
// decoder, and five bytes written to the tuner module.  Every question is
// answered from the current command stream; when the stream ends inside a
// dialog, the dialog ends without writing anything.
#pragma once

void cmdSetFreq();
void cmdSetMnp();
void cmdClockInfo();
void cmdMixerFreq();
void cmdSetTuner();
void cmdTunerWrite();
