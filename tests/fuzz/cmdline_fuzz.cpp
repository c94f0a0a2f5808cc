// Fuzz target: quibran's command line, response files and test selections,
// through the shell's parser on a freshly booted simulated PC; then every
// word through zellb's option callback.
//
// Input: the command-line words, separated by blanks or line ends; after a
// NUL byte, the body of the response file CMD.RSP; after a second NUL, the
// body of the hang-ID file ERRORID.TXT.  The words name those files
// themselves ("-@CMD.RSP", "-hangid"), as an operator would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/dbw.h"
#include "display/dualcrtc.h"
#include "tests/fuzz/fuzz_support.h"
#include "platform/sim/pc/machine.h"
#include "shell/parser.h"
#include "qrl/cfg.h"
#include "quibran/quibran.h"
#include "shell/select.h"
#include "shell/shell.h"
#include "zellb/zellb.h"

namespace {

constexpr const char* RESPONSE_FILE = "CMD.RSP";

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string w;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += ch;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

ProgramOptions program_options;
ZellbOptions zellb_options;

// Each word as zellb's parser would hand it to the program's callback.
void feed_zellb_callback(const std::vector<std::string>& words) {
    cl.program_options = &zellb_options;
    zellb_option_defaults(&cl);
    for (const std::string& w : words) {
        i16 handled = 0;
        zellb_parse_option_text(&cl, w.c_str(), &handled);
    }
}

void start_program() {
    // A fresh PC with the virtual clock, so that a run takes no host time,
    // and every library and the program back at their load-time state.
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    sim::boot(d);
    fuzz::reset_state();
    fuzz::ExitTrap::instance().arm(shell_install);
    cl.no_reference_data = 0;
    cl.program_options = &program_options;
    set_program_option_defaults(&cl);
    dbw_disable(1);
}

// What the end of the program would release.
void end_program() {
    shell_close(&cl);
    cl = SHELL_CL{};
    fuzz::empty_scratch_dir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!fuzz::names_stay_in_scratch(in)) return -1;
    fuzz::enter_scratch_dir();

    const size_t rsp_at = in.find('\0');
    const std::string_view words_part = in.substr(0, rsp_at);
    if (rsp_at != std::string_view::npos) {
        const std::string_view rest = in.substr(rsp_at + 1);
        const size_t hang_at = rest.find('\0');
        fuzz::write_file(RESPONSE_FILE, rest.substr(0, hang_at));
        if (hang_at != std::string_view::npos) fuzz::write_file(SHELL_HANGID_FILE, rest.substr(hang_at + 1));
    }
    std::vector<std::string> words = split_words(words_part);
    words.insert(words.begin(), "C:\\SUITE\\QUIBRAN.EXE");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    start_program();
    const ProgramStart program{.name = QUIBRAN_NAME,
                               .version = QUIBRAN_VERSION,
                               .log_name = QUIBRAN_LOG_NAME,
                               .status_name = QUIBRAN_STATUS_NAME,
                               .help = quibran_help,
                               .tests = quibran_tests,
                               .test_count = QUIBRAN_TEST_COUNT,
                               .option_fn = parse_program_option};
    ProgramRun run{.text_mode = 3};
    try {
        shell_parse_command_line(&cl, program, static_cast<int>(words.size()), argv.data(), run);
    } catch (const fuzz::ProgramExit&) {
    }
    end_program();
    feed_zellb_callback(words);
    cl = SHELL_CL{};
    return 0;
}
