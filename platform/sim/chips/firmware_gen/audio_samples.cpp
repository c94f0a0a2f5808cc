// The tone pairs of zelaudio's sample files (audio_samples.h).
#include "platform/sim/chips/firmware_gen/audio_samples.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace sim {

namespace {
// Computes stereo sine tones from a table of file descriptions and renders each as hex text or raw
// words. Both forms pack the same two samples per word, so they differ only in how the word is
// written out.
constexpr double AMPLITUDE = 5000.0;

u16 tone_sample(double amplitude, double hz, double rate, u32 n) {
    const double phase = 2.0 * std::numbers::pi * hz * n / rate;
    // The step through i16 keeps the sign in 16 bits, and u16 stops it spreading into the other
    // channel when the word is packed. In spdif44k.hex, sample 75 is -5000 left and 0 right, so
    // its word is 0000ec78.
    return static_cast<u16>(static_cast<i16>(std::trunc(amplitude * std::sin(phase))));
}
}  // namespace

const std::vector<ToneFile>& audio_sample_files() {
    static const std::vector<ToneFile> files = {
        {"spdif44k.hex", 44100.0, 441.0, 4410.0, AMPLITUDE, 8192, true},
        {"tutmusic.pcm", 32000.0, 300.0, 3000.0, AMPLITUDE, 65536, false},
        {"iswear.pcm", 32000.0, 1000.0, 2000.0, AMPLITUDE, 65536, false},
    };
    return files;
}

std::string tone_file_contents(const ToneFile& file) {
    std::string out;
    out.reserve(file.samples * (file.text ? 9 : 4));
    for (u32 n = 0; n < file.samples; ++n) {
        const u32 word = u32(tone_sample(file.amplitude, file.left_hz, file.rate, n)) |
                         u32(tone_sample(file.amplitude, file.right_hz, file.rate, n)) << 16;
        if (file.text) {
            char line[16];
            std::snprintf(line, sizeof line, "%08x\n", word);
            out += line;
        } else {
            for (int b = 0; b < 4; ++b) out += static_cast<char>(word >> (8 * b));
        }
    }
    return out;
}

}  // namespace sim
