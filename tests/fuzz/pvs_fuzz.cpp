// Fuzz target: a vertex-shader source, read in pieces of at most 255
// characters as the assembler's driver reads its file, assembled with every
// flag bit set in both opcode sets, with a recording 3D library object
// current.  The recorder aborts on a load outside vertex-shader memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>

#include "tests/primlib/pvs_recorder.h"
#include "tests/fuzz/fuzz_support.h"
#include "primlib/plb_3d.h"
#include "primlib/pvs/pvs_parser.h"

namespace {

constexpr size_t LINE_MAX = 255;

// Each piece ends after a line feed or after 255 characters; a NUL in it
// ends its text, as it would end the driver's line buffer.
void assemble(const char* text, size_t size, const char* version) {
    char* log_text = nullptr;
    size_t log_size = 0;
    FILE* log = open_memstream(&log_text, &log_size);
    char* pvi_text = nullptr;
    size_t pvi_size = 0;
    FILE* pvi = open_memstream(&pvi_text, &pvi_size);
    if (log == nullptr || pvi == nullptr) fuzz::set_up_failed("cannot open the memory streams of the log and the output");
    {
        PvsParser parser;
        parser.start_run(0xFF, version);
        parser.set_log(log);
        parser.set_pvi(pvi);
        std::string piece;
        for (size_t at = 0; at < size;) {
            const void* nl = std::memchr(text + at, '\n', std::min(size - at, LINE_MAX));
            const size_t len = nl ? static_cast<const char*>(nl) - (text + at) + 1 : std::min(size - at, LINE_MAX);
            piece.assign(text + at, len);
            parser.take_line(piece.c_str());
            at += len;
        }
        for (int a = 0; a < PVS_INSTRUCTIONS; ++a) (void)parser.format_instruction(parser.image(), a);
    }
    std::fclose(log);
    std::fclose(pvi);
    std::free(log_text);
    std::free(pvi_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = size ? reinterpret_cast<const char*>(data) : "";
    PvsRecorder lib;
    plb_3d_test_set_current(&lib);
    fuzz::ExitTrap::instance().arm();
    try {
        assemble(text, size, "0.8");
        assemble(text, size, "1.0");
    } catch (const fuzz::ProgramExit&) {
    }
    plb_3d_test_set_current(nullptr);
    if (lib.out_of_range) std::abort();
    return 0;
}
