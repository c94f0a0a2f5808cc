// Fuzz target: the input is the script of one call of the register debugger,
// in its window on a 640 x 480 x 8 screen of a simulated PC booted once.  A
// "quit" line after the input ends the call once the script has run.  Inputs
// that name files outside the scratch directory are skipped.  A read or
// write outside the debugger's buffers, a window drawn outside the screen,
// a loop, a crash or a started program is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debugger/dbw.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/no_programs.h"
#include "tests/fuzz/screen_machine.h"

namespace {
constexpr const char* SCRIPT = "fuzz.scr";

void boot_once() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    fuzz::boot_with_screen();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!fuzz::names_stay_in_scratch(in)) return 0;
    fuzz::enter_scratch_dir();
    boot_once();
    fuzz::write_file(SCRIPT, std::string(in) + "\nquit\n");
    // A key for the script's first check for ESC: it is dropped, and the
    // keyboard's count of polls that found nothing starts again.
    plat_ungetch('k');
    fuzz::ExitTrap::instance().arm();
    try {
        dbw_main(15, 9, &qrl_cfg, SCRIPT);
    } catch (const fuzz::ProgramExit&) {
    }
    fuzz::empty_scratch_dir();
    return 0;
}
