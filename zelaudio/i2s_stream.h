// zelaudio's streaming tests: audio sent 32 KB at a time by the VIP bus
// master to the decoder's I2S output and the codec (test 12, a generated
// tone pair or "tutmusic.pcm"; test 13, "iswear.pcm" with the operator's
// verdict), with the save and restore of the decoder's audio ports.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

constexpr const char* STREAM_MUSIC_FILE = "tutmusic.pcm";
constexpr const char* STREAM_SWEAR_FILE = "iswear.pcm";
constexpr const char* SPDIF_LOG_FILE = "spdif.log";

// The seven audio-port registers the streaming tests keep and put back.
constexpr int AUDIO_PORT_COUNT = 7;
extern const u16 audio_port_registers[AUDIO_PORT_COUNT];

// Streaming layout: eight descriptors of 4096 bytes at the start of the
// work area, the data at 0x400.
constexpr u32 STREAM_BLOCK_BYTES = 0x10000;
constexpr u32 STREAM_SAMPLES_AT = 0x400;
constexpr u32 STREAM_SEND_BYTES = 0x8000;
constexpr u32 STREAM_DESCRIPTORS = 8;
constexpr u32 STREAM_DESCRIPTOR_BYTES = 0x1000;
constexpr u32 STREAM_DESCRIPTOR_FLAGS = 0x4C000000, STREAM_DESCRIPTOR_END = 0x80000000;

void save_audio_port_regs();
void restore_audio_port_regs();
void i2s_path_setup();
// The generated block of test 12: 8192 stereo samples of 5000 x sin, 300 Hz
// left (bits 15..0), 3000 Hz right, at 32 kHz.
void stream_tone_block(u8* block);
// The descriptor chain of one sending from the work area at `linear`.
void stream_build_descriptors(u8* area, u32 linear);

// The audio-port values as saved, as at load time.
void i2s_stream_reset_state();

i16 test_vip_i2s_uda1380(TEST* t);
i16 test_vip_i2s_uda1380_iswear(TEST* t);
