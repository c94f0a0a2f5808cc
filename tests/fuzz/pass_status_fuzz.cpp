// Fuzz target: the pass status files a crashed run may leave behind.  The
// input up to its first NUL byte is the ".aux" file, the rest the ".out"
// file (without a NUL byte the whole input is both); both are merged as at
// the end of a run over a table of a mode-list test and two dual-CRTC tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell/driver.h"
#include "tests/fuzz/fuzz_support.h"
#include "shell/pass_status.h"
#include "shell/shell.h"

namespace {

i32 mode_keys[] = {60051, -1};
i32 three_keys[] = {60051, 60051, 60051, -1};
i32 many_keys[46];
i32 routing[46];
MODE_PAIRS three{three_keys, three_keys, routing};
MODE_PAIRS many{many_keys, many_keys, routing};
constexpr i16 COUNT = 3;
constexpr int PAIRS[COUNT] = {0, 3, 45};

// Every line of ".tmp" belongs to a block: a header or a detail line.
void check_tmp() {
    FILE* f = std::fopen("FZ.tmp", "r");
    if (f == nullptr) return;
    char line[1024];
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "****", 4) != 0 && std::strncmp(line, "s1::", 4) != 0 &&
            std::strncmp(line, "s2::", 4) != 0)
            std::abort();
    std::fclose(f);
}

// ".ret" holds at most one group per dual-CRTC test, in test order, each
// with a code for every pair.
void check_ret() {
    FILE* f = std::fopen("FZ.ret", "r");
    if (f == nullptr) return;
    StatusGroupReader reader(f);
    int last = -1;
    for (int test = 0; reader.peek(&test);) {
        if (test <= last || test >= COUNT || PAIRS[test] == 0) std::abort();
        i16 codes[PASS_STATUS_CODES];
        if (reader.take(codes) != PAIRS[test]) std::abort();
        last = test;
    }
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t nul = in.find('\0');
    fuzz::write_file("FZ.aux", nul == std::string_view::npos ? in : in.substr(0, nul));
    fuzz::write_file("FZ.out", nul == std::string_view::npos ? in : in.substr(nul + 1));

    for (int p = 0; p < 45; ++p) many_keys[p] = 60051;
    many_keys[45] = -1;
    static TEST_ENTRY tests[COUNT];
    tests[0] = TEST_ENTRY{"Mode list", nullptr, nullptr, mode_keys, "0VG010", "a", 0, 0, nullptr, nullptr};
    tests[1] = TEST_ENTRY{"Three pairs", nullptr, nullptr, reinterpret_cast<i32*>(&three), "0DC001", "b",
                          TEST_KIND_PAIRS, 0, nullptr, nullptr};
    tests[2] = TEST_ENTRY{"Many pairs", nullptr, nullptr, reinterpret_cast<i32*>(&many), "0DC002", "c",
                          TEST_KIND_PAIRS, 0, nullptr, nullptr};
    static SHELL_CL c;
    c = SHELL_CL{};
    std::strcpy(c.var.chk_base, "FZ");
    shell_merge_aux_file(&c, tests, COUNT);
    shell_merge_out_file(&c, tests, COUNT);

    // Both sources are gone, whatever they held.
    if (std::fopen("FZ.aux", "r") != nullptr || std::fopen("FZ.out", "r") != nullptr) std::abort();
    check_tmp();
    check_ret();
    fuzz::empty_scratch_dir();
    return 0;
}
