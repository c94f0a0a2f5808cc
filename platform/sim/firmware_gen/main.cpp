// Writes the fixture DSP firmware, "bk2_pmem.bin" and "bk2_pmem.hex", into
// the directory given (the build puts them beside the programs).
//   dsp_firmware_gen <directory>
#include <cstdio>
#include <string>

#include "platform/sim/dsp_firmware.h"

namespace {
bool write(const std::string& path, const void* bytes, size_t count) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, count, f) == count;
    return std::fclose(f) == 0 && ok;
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
    if (!write(dir + "/bk2_pmem.bin", bin.data(), bin.size()) || !write(dir + "/bk2_pmem.hex", hex.data(), hex.size())) {
        std::perror("dsp_firmware_gen");
        return 1;
    }
    return 0;
}
