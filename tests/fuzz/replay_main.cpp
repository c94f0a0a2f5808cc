// The main of a fuzz target in the ordinary build: runs the target once over
// every file of the directories (or files) named on the command line, so
// that CTest replays the committed corpora without libFuzzer.  A corpus that
// yields no input fails, so a moved directory is not a silent pass; an input
// or a directory that cannot be read fails with its name and the reason, as
// does a target's own set-up (fuzz_support.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
void run_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read the input %s\n", p.c_str());
        std::exit(1);
    }
    std::fprintf(stderr, "replaying %s\n", p.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::filesystem::path arg = std::filesystem::absolute(argv[i]);
            if (std::filesystem::is_directory(arg)) {
                for (const auto& e : std::filesystem::directory_iterator(arg))
                    if (e.is_regular_file()) files.push_back(e.path());
            } else if (std::filesystem::is_regular_file(arg)) {
                files.push_back(arg);
            }
        }
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "cannot list the inputs: %s\n", e.what());
        return 1;
    }
    if (files.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) run_file(f);
    std::fprintf(stderr, "replayed %zu inputs\n", files.size());
    return 0;
}
