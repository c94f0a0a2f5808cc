// Writes the files zelaudio and zellb read beside them into the directory
// given (the build puts them beside the programs): the fixture DSP firmware,
// "bk2_pmem.bin" and "bk2_pmem.hex", and zelaudio's sample files
// (audio_samples.h).
//   dsp_firmware_gen <directory>
#include <cstdio>
#include <string>

#include "platform/sim/chips/dsp_firmware.h"
#include "platform/sim/chips/firmware_gen/audio_samples.h"

namespace {
bool write(const std::string& path, const void* bytes, size_t count) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, count, f) == count;
    return std::fclose(f) == 0 && ok;
}

bool write_samples(const std::string& dir) {
    for (const sim::ToneFile& file : sim::audio_sample_files()) {
        const std::string contents = sim::tone_file_contents(file);
        if (!write(dir + "/" + file.name, contents.data(), contents.size())) return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dsp_firmware_gen <directory>\n");
        return 2;
    }
    const sim::FirmwareImage image = sim::fixture_firmware();
    const std::vector<u8> bin = sim::firmware_binary(image);
    const std::string hex = sim::firmware_hex(image);
    const std::string dir = argv[1];
    if (!write(dir + "/bk2_pmem.bin", bin.data(), bin.size()) || !write(dir + "/bk2_pmem.hex", hex.data(), hex.size()) ||
        !write_samples(dir)) {
        std::perror("dsp_firmware_gen");
        return 1;
    }
    return 0;
}
