// The sample files zelaudio's SPDIF and streaming tests read, made of tone
// pairs of known frequencies so that the program's spectral analysis can
// tell a right sample from a wrong one (audio_samples.cpp).
//
// Every file holds stereo samples, one 32-bit word each: the left channel's
// signed 16-bit sample in bits 15..0, the right channel's in bits 31..16,
// each trunc(amplitude x sin(2 pi x frequency x n / rate)) from sample 0 on.
//   "spdif44k.hex"  44.1 kHz, 441 Hz left, 4410 Hz right, 8192 samples, as
//                   the decoder's FIFO text format: "%08x\n" per word
//   "tutmusic.pcm"  32 kHz, 300 Hz left, 3000 Hz right, 65536 samples
//   "iswear.pcm"    32 kHz, 1000 Hz left, 2000 Hz right, 65536 samples
// The two ".pcm" files are raw binary, each word little-endian.
#pragma once
#include <string>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

struct ToneFile {
    const char* name;
    double rate, left_hz, right_hz, amplitude;
    u32 samples;
    bool text;  // the FIFO text format, else raw binary
};

// The three files, in the order above.
const std::vector<ToneFile>& audio_sample_files();
// A file's contents.
std::string tone_file_contents(const ToneFile& file);

}  // namespace sim
