// `dos`: hands a command line to the system.  "fc" (the file compare) and
// "pause" are served here in every display mode: neither is a program of
// this system.  Any other command line is started as a program, split at
// blanks into its argument vector (no quoting, no shell: no redirection,
// pipes or ';'), and only when it came from the console or when
// DBW_SCRIPT_SHELL is 1: a script never starts programs on its own.  In a
// graphics mode no program is started at all.
#include "debugger/decoder_dos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/console.h"
#include "debugger/file_compare.h"
#include "platform/plat_process.h"
#include "platform/platform.h"
#include "shell/strutil.h"

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split_at_blanks(const char* text) {
    std::vector<std::string> words;
    for (const char* p = text; *p;) {
        while (is_blank(*p)) ++p;
        const char* start = p;
        while (*p && !is_blank(*p)) ++p;
        if (p != start) words.emplace_back(start, p);
    }
    return words;
}

// "fc [/x ...] first second": every '/' and the character after it become
// blanks, the next two words are the files.
void file_compare(const char* command_line) {
    std::string line = command_line;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '/') continue;
        line[i] = ' ';
        if (i + 1 < line.size()) line[++i] = ' ';
    }
    const std::vector<std::string> words = split_at_blanks(line.c_str());
    if (words.size() < 3) {
        dbgPrintf("Insufficient number of arguments\n");
        return;
    }
    compareFilesCommand(words[1].c_str(), words[2].c_str());
}

bool scripts_may_start_programs() {
    const char* v = std::getenv("DBW_SCRIPT_SHELL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

void start_program(const char* command_line) {
    if (dbgCurrentStream != dbgStandardInput && !scripts_may_start_programs()) {
        dbgPrintf("***ERROR: 'dos' commands are not run from a script (DBW_SCRIPT_SHELL=1 allows it)\n");
        return;
    }
    const std::vector<std::string> argv = split_at_blanks(command_line);
    if (argv.empty()) return;
    // Found in PATH as the system would, and waited for however long it runs.
    PlatRunOptions options;
    options.bounded = false;
    options.search_path = true;
    const PlatRunResult r = plat_run_program(argv, options);
    if (r.end == PlatRunResult::End::NotStarted)
        dbgPrintf("***ERROR: Cannot run '%s': %s\n", argv[0].c_str(), std::strerror(r.error));
}

// One command line of `dos` or of its virtual prompt.
void run_command_line(const char* command_line, bool graphics) {
    char first[DBG_LINE_SIZE];
    decoder_first_word(command_line, first, sizeof first);
    if (std::strcmp(first, "fc") == 0) {
        file_compare(command_line);
    } else if (std::strcmp(first, "pause") == 0) {
        dbgPrintf("Press any key to continue...\n");
        decoder_wait_key();
    } else if (graphics) {
        dbgPrintf("Not supported in graphic mode\n");
    } else {
        start_program(command_line);
    }
}

// Lines from the current stream up to `exit`.
DosEnd virtual_prompt() {
    dbgPrintf("Fizz Debugger: Virtual DOS prompt -- Type 'exit' to go back\n");
    for (;;) {
        dbgPrintf("~>");
        char line[DBG_LINE_SIZE];
        if (!decoder_read_answer(line, sizeof line)) return DosEnd::InputEnded;
        char first[DBG_LINE_SIZE];
        if (!decoder_first_word(line, first, sizeof first)) continue;
        if (str_compare_nocase(first, "exit") == 0) return DosEnd::Done;
        run_command_line(line, false);
    }
}
}  // namespace

DosEnd decoder_dos_command(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    std::fflush(nullptr);
    // The text after the word and one blank.
    const char* p = cmd.line;
    while (is_blank(*p)) ++p;
    p += std::strlen(cmd.word);
    if (*p) ++p;
    if (*p) {
        dbgPrintf("%s\n", p);
        std::fflush(stdout);
        run_command_line(p, cmd.graphics);
        return DosEnd::Done;
    }
    if (cmd.graphics) {
        dbgPrintf("Not supported in graphic mode\n");
        return DosEnd::Done;
    }
    return virtual_prompt();
}
