// Setting the decoder up for a broadcast standard: in host-command mode by
// three DSP host commands (downloading the firmware when it does not
// answer), in direct-register mode by the video-input block's registers.
#pragma once
#include "inc/qrl_types.h"
#include "videoin/dsp_host.h"

// dsphc_select_video's results.
constexpr u32 SELECT_VIDEO_OK = 0;
constexpr u32 SELECT_VIDEO_NO_FIRMWARE = 0x500;
constexpr u32 SELECT_VIDEO_NO_ANSWER = DSPHC_NO_ANSWER;
constexpr u32 SELECT_VIDEO_NOT_OK = DSPHC_NOT_OK;

// Host-command mode: the result of dsphc_select_video; direct-register
// mode: 0.
u32 decoder_setup_ntsc();
u32 decoder_setup_pal();
u32 decoder_setup_secam();
u32 dsphc_select_video(u32 standard, u32 connector);
