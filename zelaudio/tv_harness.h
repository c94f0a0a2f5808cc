// The TV picture that accompanies zelaudio's audio-path tests: the decoder
// start, the tuner, capture port and overlay set-up, the interactive picture
// loop and the channel steps, and the video BIOS's TV-standard query.
#pragma once
#include "inc/qrl_types.h"

struct TEST;
struct QRL_CFG;

// The harness's state for the whole run.
struct TvTestState {
    u16 channel_plan;  // 0..4 within a tuner class
    u16 input;         // video input 0..2 of the picture loop
    u16 tuner_class;   // 17, 18, 33, 36, 49, 51 or 52; 0 none
    u16 band;          // 0 air, 1 cable, 2 none
    u16 channel;
};
extern TvTestState tv_test_state;
// The channel range of the current class and band, and the tuner type kept
// by the last set-up.
extern u8 tv_channel_range[2];
extern u8 tv_saved_tuner_type;

// Capture geometry.
constexpr u16 TV_CAPTURE_WIDTH = 720;
constexpr u16 TV_CAPTURE_LINES = 240;
constexpr u16 TV_CAPTURE_LINES_PAL = 288;  // tuner type 16
constexpr u16 TV_CAPTURE_FIRST_LINE = 22;
constexpr u32 TV_CAPTURE_PITCH = 1440;

// BH of the video BIOS's A014h service, or 0 when it fails; 2 selects PAL.
u16 query_tv_standard();
// 1 when a decoder was found and started.
int decoder_check_init(TEST* t);
// Tunes by the board's tuner type, starts capture and overlay; a tuner that
// did not acknowledge shows in the board's I2C error byte.
void tv_test_setup(TEST* t, QRL_CFG* cfg);
// Runs until ESC.
void tv_picture_loop(TEST* t);
// 0 tuned and acknowledged; 1 without a channel table; else the I2C error
// byte.
int tuner_channel_up(TEST* t);
int tuner_channel_down(TEST* t);

// The state as at load time.
void tv_harness_reset_state();
