// zelaudio's six audio-path tests: one body over the path modes 0 to 5, the
// decoder's audio set-up, and the loopback run with its transfer routines
// for both decoder generations.
#pragma once
#include <cstddef>

#include "inc/qrl_types.h"

struct TEST;

// What the loopback run hands to a transfer routine.
struct AudioLoopbackRequest {
    i16 kind;  // 4 inject and capture, 1 capture only, 0 inject only
    const char* inject_file;
    const char* capture_file;
    u32 size;  // bytes to move
    i16 generate;
    double right_frequency;
    double left_frequency;
    i16 square;
    i16 needcapfile;
    i32 first_point;  // stereo samples
    i32 second_point;
    i16 amplitude;
};

constexpr i16 LOOPBACK_INJECT_CAPTURE = 4;
constexpr i16 LOOPBACK_CAPTURE = 1;
constexpr i16 LOOPBACK_INJECT = 0;
constexpr u32 LOOPBACK_BYTES = 0x9C400;  // 5 s of stereo samples at 32 kHz
constexpr u32 LOOPBACK_CHUNK = 0x500000;
constexpr u32 LOOPBACK_WORK_BYTES = 0x1400000;
constexpr u32 LOOPBACK_SPACING = 0xA00000;
constexpr const char* LOOPBACK_INJECT_FILE = "inject.aud";

// Transfer results.
constexpr int LOOPBACK_DONE = 0, LOOPBACK_NO_DEVICE = 1, LOOPBACK_FILE_ERROR = 2, LOOPBACK_NO_MEMORY = 3;

// A DPMI block, freed at the end of its scope.
struct DpmiBlock {
    u32 linear = 0, handle = 0;
    bool held = false;
    bool take(u32 size);
    u8* bytes() const;
    DpmiBlock() = default;
    DpmiBlock(const DpmiBlock&) = delete;
    DpmiBlock& operator=(const DpmiBlock&) = delete;
    ~DpmiBlock();
};

i16 uda1380_path_test(TEST* t, i16 mode);
void decoder_audio_setup(TEST* t);
// The DSP's audio set-up after 500 ms: the decoder's audio on transfer 1
// to the I2S port at 32 kHz, the audio standard 1.
void dsp_audio_setup();
// 1 passed; 0 failed with the failure text in the buffer.
int vip_audio_loopback_run(TEST* t, char* text, size_t size, i16 mode);
int audio_loopback_second_gen(const AudioLoopbackRequest* request);
int audio_loopback_first_gen(const AudioLoopbackRequest* request);
// A dword as four bytes, low byte first.
void put_word(u8* at, u32 w);
// Exchanges the two bytes of every 16-bit sample of `size` bytes.
void swap_sample_bytes(u8* data, u32 size);
// The 2048 bytes of an analysis window from stereo sample `point` of the
// `size` captured bytes; what lies past their end is zeros.
void copy_capture_window(u8* window, const u8* data, u32 size, i32 point);
// The work block a transfer of chunks of `chunk` bytes needs on `channels`
// bus-master channels at the loopback's spacing (at least the 20 MB block).
u32 loopback_work_bytes(u32 channels, u32 chunk);

// The file format of the running loopback, as at load time.
void audio_path_reset_state();

// The table's bodies.
i16 test_uda1380_analog_passthru(TEST* t);      // mode 0
i16 test_uda1380_analog_i2s(TEST* t);           // mode 1
i16 test_uda1380_kinetra2_i2s(TEST* t);         // mode 2
i16 test_uda1380_analog_kinetra2_i2s(TEST* t);  // mode 3
i16 test_uda1380_loopback(TEST* t);             // mode 4 and its analysis
i16 test_uda1380_kinetra2_i2s_vip(TEST* t);     // mode 5 and its analysis
