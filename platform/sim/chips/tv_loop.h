// The TV loop: a board's TV output cabled back to a video decoder (key
// `tv_cables`), and the capture port of the board behind that decoder
// writing what it receives into video memory.
//
// While a board's capture port is on (FCP_CNTL = 1 and CAP0_TRIG_CNTL bit
// 4) and its decoder has an input selected that a cable reaches, every BIOS
// tick a program sees writes one field of 720 x 240 YUV 4:2:2 pixels at the
// four buffer offsets (chip addresses in video memory, chip_space.h), each line at
// the pitch of CAP0_BUF_PITCH.  The cabled board's displayed frame (as the
// monitor reads it) fills columns 40 to 679 and the 240 lines; the rest is
// black (Y 16, Cb 128, Cr 128), and so is a whole field without a signal.
// The first-generation decoder's pairs are Y0, Cb, Y1, Cr; the
// second-generation's Cb, Y0, Cr, Y1.
//
// Clearing bit 4 while FCP_CNTL is still 1 and before a field has been
// written since the port came on completes the field in progress first;
// with FCP_CNTL off (4) nothing is written, and what was written stays.
//
// The second-generation decoder takes the picture only while the cabled
// board's TV output is as the loopback sets it (TV_MODULATOR_CNTL1 bits
// 31-28 = 4, TV_RGB_CNTL bit 1 clear) and its DSP runs its firmware with a
// video standard set; otherwise its fields are black.  Its HS_PULSE_WIDTH
// bits 8 and 9 read set, and its DSP's lock status answers a lock, under
// the same conditions (unless the board's tv_signal forces the answer).
//
// Faults: tv_no_signal, tv_unplugged, and the errors of the picture on its
// way, tv_hue, tv_saturation and tv_luma.
#pragma once
#include <vector>

#include "platform/sim/adapter/block.h"

namespace sim {

struct TvLoopState {
    bool on = false;            // the port as last written
    u32 fields_since_on = 0;    // fields written since it came on
    u32 last_tick = 0;          // the tick of the last field (or of the enable)
    u32 fields = 0;             // fields written in the run, for tests
    // The last field made and what it was made from.
    std::vector<u8> picture, field_picture, field;
    double field_degrees = 0, field_factor = 1, field_gain = 1, field_offset = 0;
    u32 field_layout = 0;
};

void install_tv_loop(const BlockContext& block, TvLoopState& state);

// Whether a signal reaches the selected input of the board's
// second-generation decoder.
bool tv_loop_decoder2_signal(Machine& m, Adapter& board);

}  // namespace sim
