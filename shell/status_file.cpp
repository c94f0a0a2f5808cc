// The production status file: one rule for what it holds, one way to write it.
#include "status_file.h"

#include <cstdio>
#include <cstring>

#include "strutil.h"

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

}  // namespace

StatusEnd shell_status_end(const SHELL_CL* c, i16 code) {
    if (!active(c)) return StatusEnd::NONE;
    if (c->error_id_set == 1) return StatusEnd::SHELL_ERROR;
    if (c->failure || c->status_test_error) return StatusEnd::KEEP;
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
        case StatusEnd::SHELL_ERROR: ok = rewrite(c, c->error_id); break;
        case StatusEnd::PASS: ok = rewrite(c, "PASS"); break;
        case StatusEnd::EMPTY: ok = rewrite(c, nullptr); break;
        case StatusEnd::KEEP:
        case StatusEnd::NONE: break;
    }
    return ok ? code : 1;
}

bool shell_status_unwritable(const SHELL_CL* c) { return c->status_unwritable != 0; }

void shell_status_prescan(int argc, char** argv, const char* status_name) {
    const char* name = status_name;
    bool ps = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a == nullptr || (a[0] != '-' && a[0] != '/')) continue;
        const char* o = a + 1;
        if (str_compare_nocase(o, "ps") == 0) ps = true;
        if (std::strncmp(o, "logpath", 7) == 0 && o[7] != 0) name = o + 7;
        else if (std::strncmp(o, "lp", 2) == 0 && o[2] != 0) name = o + 2;
    }
    if (!ps || name == nullptr || name[0] == 0) return;
    if (std::FILE* f = shell_open_file(name, "w")) std::fclose(f);
}
