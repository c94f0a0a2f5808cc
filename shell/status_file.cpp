// The production status file: one rule for what it holds, one way to write it.
#include "shell/status_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/parser.h"
#include "shell/logging_options.h"
#include "shell/strutil.h"

namespace {

bool active(const SHELL_CL* c) { return c->ps && c->var.status_name[0] != 0; }

// Replaces the whole file by `line` and a line end, or empties it when
// `line` is null.  Every step is checked, so a full disk counts as well as a
// file that cannot be created.
bool rewrite(SHELL_CL* c, const char* line) {
    SHELL_VAR& v = c->var;
    v.status_file = shell_open_file(v.status_name, "w");
    bool ok = v.status_file != nullptr;
    if (ok) {
        if (line != nullptr) ok = std::fprintf(v.status_file, "%s\n", line) >= 0;
        ok = std::fflush(v.status_file) == 0 && ok;
        ok = std::fclose(v.status_file) == 0 && ok;
        v.status_file = nullptr;
    }
    if (!ok) {
        c->status_unwritable = 1;
        shell_log_printf(v.log, LOG_BOTH, "Unable to create file %s.\n", v.status_name);
    }
    return ok;
}

// The file holds one six-character ID: the program's prefix and the first
// of the codes the run stored behind it ("0TB0AH0AJ" gives "0TB0AH").
std::string first_error_id(const SHELL_CL* c) {
    constexpr size_t ID_CHARS = 6;
    return std::string(c->error_id, strnlen(c->error_id, sizeof c->error_id)).substr(0, ID_CHARS);
}

}  // namespace

StatusEnd shell_status_end(const SHELL_CL* c, i16 code) {
    if (!active(c)) return StatusEnd::NONE;
    if (c->error_id_set == 1) return StatusEnd::SHELL_ERROR;
    if (c->status_test_error) return StatusEnd::KEEP;
    // A failure that named no test (an output that could not be written):
    // a test's hang marker would tell of a hang that never happened.
    if (c->failure) return StatusEnd::EMPTY;
    if (code == 0) return StatusEnd::PASS;
    return StatusEnd::EMPTY;
}

void shell_status_start(SHELL_CL* c) {
    if (active(c)) rewrite(c, nullptr);
}

void shell_status_hang_marker(SHELL_CL* c, const char* error_id) {
    if (!active(c) || c->var.open_mode[0] == 'a' || c->status_unwritable) return;
    char line[16];
    std::snprintf(line, sizeof line, "%sH", error_id);
    rewrite(c, line);
}

bool shell_status_test_error(SHELL_CL* c, const char* error_id) {
    if (!active(c)) return true;
    c->status_test_error = 1;
    return rewrite(c, error_id[0] == ' ' ? error_id + 1 : error_id);
}

i16 shell_status_close(SHELL_CL* c, i16 code) {
    bool ok = true;
    switch (shell_status_end(c, code)) {
        case StatusEnd::SHELL_ERROR: ok = rewrite(c, first_error_id(c).c_str()); break;
        case StatusEnd::PASS: ok = rewrite(c, "PASS"); break;
        case StatusEnd::EMPTY: ok = rewrite(c, nullptr); break;
        case StatusEnd::KEEP:
        case StatusEnd::NONE: break;
    }
    return ok ? code : 1;
}

bool shell_status_unwritable(const SHELL_CL* c) { return c->status_unwritable != 0; }

namespace {
// What the prescan takes from an option: `ps`, and the name a log path
// gives.  In a response file the path options' names ignore case, as the
// logging pass reads them.
struct Prescan {
    bool ps = false;
    std::string name;
};

void prescan_option(const char* a, bool rsp, Prescan& p) {
    const char* path = nullptr;
    const LoggingOptionRow* row = shell_logging_option(a + 1, rsp, &path);
    if (row == nullptr) return;
    if (row->option == LoggingOption::PRODUCTION_STATUS) p.ps = true;
    if (row->option == LoggingOption::LOG_PATH) p.name = path;
}

// The option lines of a response file, read as the parse reads them: in
// pieces of 78 characters, trimmed, within the argument list's budget.
void prescan_response_file(const char* name, Prescan& p) {
    std::FILE* f = name[0] ? shell_open_file(name, "r") : nullptr;
    if (f == nullptr) return;
    constexpr int PIECE = 78;
    char line[PIECE + 1];
    LineReader lines(f, SHELL_ARG_BYTES - 1);
    while (lines.next(line, sizeof line)) {
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\t' || line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' '))
            line[--n] = 0;
        if (line[0] == '-' || line[0] == '/') prescan_option(line, true, p);
    }
    std::fclose(f);
}
}  // namespace

void shell_status_prescan(int argc, char** argv, const char* status_name) {
    Prescan p;
    p.name = status_name ? status_name : "";
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a == nullptr || (a[0] != '-' && a[0] != '/')) continue;
        if (a[1] == '@')
            prescan_response_file(a + 2, p);
        else
            prescan_option(a, false, p);
    }
    if (!p.ps || p.name.empty()) return;
    if (std::FILE* f = shell_open_file(p.name.c_str(), "w")) std::fclose(f);
}
