// Fuzz target: an image dump ("._r" file) read back into a buffer of its
// reader's stated capacity, which the sanitizers guard; the header it
// accepts must fit that capacity, and the bytes past the data it reports
// stay as they were.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "primlib/data_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr const char* DUMP_NAME = "in._r";
constexpr u32 CAPACITY = 4096;
constexpr u8 UNTOUCHED = 0xA5;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    const char* text = size ? reinterpret_cast<const char*>(data) : "";
    fuzz::write_file(DUMP_NAME, std::string_view(text, size));
    std::vector<u8> buffer(CAPACITY, UNTOUCHED);
    if (ReadDumpFile(DUMP_NAME, buffer.data(), CAPACITY)) {
        const u32 stored = dump_file_header().size;
        if (stored > CAPACITY) std::abort();
        for (u32 i = stored; i < CAPACITY; ++i)
            if (buffer[i] != UNTOUCHED) std::abort();
    } else {
        for (u8 b : buffer)
            if (b != UNTOUCHED) std::abort();
    }
    data_files_reset_state();
    fuzz::empty_scratch_dir();
    return 0;
}
