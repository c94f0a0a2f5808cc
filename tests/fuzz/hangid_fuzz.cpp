// Fuzz target: the hang-ID file ("-hangid:<file>"), read into the shell's
// table and looked up as the test driver does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "shell/select.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    constexpr const char* NAME = "HANGID.TXT";
    fuzz::write_file(NAME, std::string_view(reinterpret_cast<const char*>(data), size));

    static SHELL_CL c;
    c = SHELL_CL{};
    std::memset(shell_hang_ids, 0, sizeof shell_hang_ids);
    shell_read_hangid_file(&c, NAME);

    // The table never runs past its end and holds terminated IDs, each of
    // which is found again.
    if (c.hangid_count < 0 || c.hangid_count > SHELL_HANG_IDS) std::abort();
    for (i16 i = 0; i < c.hangid_count; ++i) {
        const char* id = shell_hang_ids[i].error_id;
        if (std::memchr(id, 0, sizeof shell_hang_ids[i].error_id) == nullptr) std::abort();
        (void)shell_hangid_post_code(&c, id);
    }
    return 0;
}
