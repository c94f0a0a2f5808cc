// Fuzz target: the input is a script that the decoder debugger reads as its
// current command stream, on a simulated PC with the second-generation
// decoder, booted once, a 640 x 480 x 8 screen in the record and the
// graphics console's window open (it draws once an input sets a graphics
// mode).  The console behind the script is empty and there are no keys: a
// key wait ends the input through the exit trap.  DBW_SCRIPT_SHELL is never
// set, so no `dos` line of a script starts a program.  Inputs are skipped
// that could name a file outside the scratch directory (a '/' outside the
// options of `fc`, a '\' or ".."), that wait longer than 50 ms (`delayms`)
// or that run `ptt`, which measures the processor clock until a key comes.
// A read or write outside a buffer, a crash, a loop or a started program is
// a finding.
#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debugger/console.h"
#include "debugger/dbw.h"
#include "debugger/decoder_debugger.h"
#include "debugger/graphics_console.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "shell/fonts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/no_programs.h"
#include "tests/fuzz/screen_machine.h"
#include "videoin/decoder.h"

namespace {
constexpr const char* SCRIPT = "fuzz.scr";
constexpr const char* CONSOLE = "console.txt";
constexpr unsigned LONGEST_DELAY_MS = 50;

i16 window_line = 1;
DBW_EXT_ARGS window{};

void boot_once() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    fuzz::boot_with_screen();
    u16 chip = 0;
    if (decoder_detect(&chip) != 1) fuzz::set_up_failed("the second-generation decoder is not detected");
    dbg_graphics_console_install();
    decoder_device.graphics_console = 1;
    window = DBW_EXT_ARGS{&qrl_cfg, nullptr, 0,   nullptr,      nullptr, nullptr, nullptr, dbw_commands,
                          nullptr,  8,       128, &window_line, 16,      0,       120,     640,
                          240,      15,      9,   font_8x14(),  nullptr, nullptr};
}

std::string lower_case(std::string_view in) {
    std::string s(in);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string first_word(std::string_view line) {
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string_view::npos) return "";
    size_t b = line.find_first_of(" \t\r", a);
    return std::string(line.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
}

// '/' only on a line of `fc` (where every '/' and the character after it
// become blanks), no '\' and no "..".
bool names_stay_in_scratch(std::string_view in) {
    if (in.find('\\') != std::string_view::npos || in.find("..") != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= in.size()) {
        size_t end = in.find('\n', start);
        if (end == std::string_view::npos) end = in.size();
        const std::string line = lower_case(in.substr(start, end - start));
        if (line.find('/') != std::string::npos) {
            std::string w = first_word(line);
            std::string rest = line.substr(line.find(w) + w.size());
            if (w == "dos") w = first_word(rest);
            if (w != "fc") return false;
        }
        start = end + 1;
    }
    return true;
}

bool bounded(std::string_view in) {
    const std::string s = lower_case(in);
    if (s.find("ptt") != std::string::npos) return false;
    for (size_t at = s.find("delayms"); at != std::string::npos; at = s.find("delayms", at + 1)) {
        unsigned ms = 0;
        if (std::sscanf(s.c_str() + at + 7, "%u", &ms) == 1 && ms > LONGEST_DELAY_MS) return false;
    }
    return true;
}

// The scripts an input left open (an exit inside a script, `q`) closed.
void close_scripts() {
    while (dbgCurrentStream != dbgStandardInput) {
        std::fclose(dbgCurrentStream);
        dbgCurrentStream = popDbgCommandStream();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!names_stay_in_scratch(in) || !bounded(in)) return 0;
    fuzz::enter_scratch_dir();
    boot_once();
    fuzz::write_file(SCRIPT, in);
    fuzz::write_file(CONSOLE, "");
    std::FILE* console = std::fopen(CONSOLE, "r");
    std::FILE* script = std::fopen(SCRIPT, "r");
    if (console == nullptr || script == nullptr) fuzz::set_up_failed("cannot open the script or the console file");
    dbgStandardInput = dbgCurrentStream = console;
    // As `exe` from the console leaves it.
    pushDbgCommandStream(console);
    dbgCurrentStream = script;
    window_line = 1;
    dbgConsoleArgs = &window;
    fuzz::ExitTrap::instance().arm();
    try {
        decoderDebugger();
    } catch (const fuzz::ProgramExit&) {
    }
    close_scripts();
    dbgConsoleArgs = nullptr;
    dbgStandardInput = dbgCurrentStream = stdin;
    std::fclose(console);
    fuzz::empty_scratch_dir();
    return 0;
}
