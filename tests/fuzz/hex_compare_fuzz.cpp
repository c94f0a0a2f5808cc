// Fuzz target: the file compare of two dump files.  The input is split at
// its first NUL byte (or in the middle when it holds none) into the two
// files, which are compared whole and over a range.  A read outside a
// buffer, a crash or a loop is a finding.
#include <cstdint>
#include <string_view>

#include "debugger/file_compare.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t split = in.find('\0');
    const bool has_nul = split != std::string_view::npos;
    if (!has_nul) split = size / 2;
    fuzz::enter_scratch_dir();
    fuzz::write_file("a.hex", in.substr(0, split));
    fuzz::write_file("b.hex", in.substr(has_nul ? split + 1 : split));
    (void)compareHexFiles("a.hex", "b.hex", 0, 0);
    (void)compareHexFiles("a.hex", "b.hex", 4, 8);
    fuzz::empty_scratch_dir();
    return 0;
}
