// The debugger's housekeeping commands: version, window, help and the paged
// listings, arithmetic, mode, nested scripts and the log, pauses, script
// echo, leaving the program for the monochrome display, and the host's
// command interpreter as an operator's action.
#include "debugger/dbw_commands_misc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/dbw_help.h"
#include "platform/plat_process.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/fifo.h"
#include "qrl/monodisp.h"
#include "qrl/palette.h"
#include "qrl/pcilib.h"
#include "qrl/pixel.h"
#include "shell/shell.h"

namespace {
constexpr const char* DEFAULT_INTERPRETER = "/bin/sh";

const DBW_TOKENS& misc_tokens() { return dbw_module.tokens; }
void syntax(DbwCall& c) { c.print_syntax = 1; }

// A script runs at the first or second level of the stack.
bool script_near_top(const DbwCall& c) { return c.script() != nullptr && c.level <= 1; }

// BIOS text output to the monochrome display, once for the program; false
// without one.
bool bios_text_to_mono() {
    if (dbw_module.shell_mono) return true;
    if (!disp_mono_present()) return false;
    disp_use_mono();
    dbw_module.shell_mono = 1;
    return true;
}

// The interpreter the operator's SHELL names when it is an absolute path of
// a program, else the system's.
std::string command_interpreter() {
    const char* named = std::getenv("SHELL");
    if (named != nullptr && named[0] == '/' && plat_is_executable(named)) return named;
    return DEFAULT_INTERPRETER;
}

// A line typed by the operator, or a script line the operator allowed.
bool operator_may_start_interpreter(const DbwCall& c) {
    if (c.script() == nullptr && !dbw_state.silent) return true;
    const char* allowed = std::getenv(DBW_SCRIPT_SHELL);
    return allowed != nullptr && std::strcmp(allowed, "1") == 0;
}
}  // namespace

void dbw_page_listing(DbwCall& c, const std::vector<std::string>& lines) {
    if (dbw_state.silent && !dbw_state.mono) {
        for (const std::string& line : lines) dbw_call_output(c, line.c_str(), 0);
        return;
    }
    dbw_state.silent = 0;
    const size_t step = static_cast<size_t>((dbw_state.mono ? DBW_MONO_ROWS : DBW_ROWS) - 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        dbw_call_output(c, lines[i].c_str(), 0);
        if (i == 0 || i % step != 0) continue;
        // The next line overwrites the "..".
        const bool escape = dbw_page_break(c);
        --c.line;
        if (escape) break;
    }
    c.blank_lines = 1;
    if (c.entered_silent && dbw_state.mono) {
        dbw_state.silent = 1;
        // "dbwfile" gets the monochrome display's rows below the listing.
        dbw_pad_dbwfile(DBW_MONO_ROWS - c.mono_row_at_entry);
    }
}

void dbw_ver(DbwCall& c) {
    char pci[DBW_RESULT_SIZE];
    const u16 pci_lib = pci_version();
    std::snprintf(pci, sizeof pci, "PCI library version %d.%d", pci_lib >> 8, pci_lib & 0xFF);
    dbw_call_output(c, c.banner, 0);
    dbw_call_output(c, pci, 0);
    const u16 qrl = QRL_version();
    dbw_result(c, "QRL library version %d.%d", qrl >> 8, qrl & 0xFF);
}

void dbw_cls(DbwCall& c) {
    if (dbw_state.mono)
        disp_clear_mono();
    else if (c.window_mode)
        fb_draw_panel(c.window_x, c.window_y, c.window_width, c.window_height, c.background, c.cfg);
    c.line = 0;
}

void dbw_help(DbwCall& c) {
    if (c.token_count == 2) {
        const i16 n = dbw_find_command(misc_tokens().text[1]);
        if (n < 0) return dbw_result(c, "Command not recognized.");
        if (dbw_commands[n].syntax[0] != 0) dbw_call_output(c, dbw_commands[n].syntax, 0);
        c.blank_lines = 1;
        return;
    }
    dbw_page_listing(c, dbw_help_text(dbw_module.one_line_siconfig_help));
}

void dbw_math(DbwCall& c) {
    if (c.token_count < 2 || misc_tokens().valid[1] == 0) return syntax(c);
    const u32 v = misc_tokens().value[1];
    dbw_result(c, "%X (%d decimal)", v, static_cast<int>(v));
}

void dbw_mode(DbwCall& c) {
    const QRL_CFG& s = *c.cfg;
    if (s.depth == 16 && s.pixel_format == PIXFMT_555)
        return dbw_result(c, "%d x %d - 15 bpp (pitch = %d)", s.xres, s.yres, s.pitch);
    dbw_result(c, "%d x %d - %d bpp (pitch = %d)", s.xres, s.yres, s.depth, s.pitch);
}

void dbw_script(DbwCall& c) {
    if (c.token_count != 2) return syntax(c);
    if (c.level >= DBW_SCRIPT_DEPTH - 1) return dbw_result(c, "Maximum script nesting reached.");
    std::FILE* f = plat_open_regular_file(misc_tokens().text[1], "r");
    if (f == nullptr) return dbw_result(c, "%s", DBW_CANT_OPEN);
    c.scripts[++c.level] = f;
    if (dbw_module.echo_request) {
        dbw_call_output(c, "", 0);
        dbw_module.echo_off = 1;
    } else {
        c.blank_lines = 1;
    }
}

void dbw_logon(DbwCall& c) {
    if (c.token_count != 2) return syntax(c);
    if (c.log != nullptr) return dbw_result(c, "Log file running.");
    c.log = plat_open_regular_file(misc_tokens().text[1], "w+");
    if (c.log == nullptr) return dbw_result(c, "Can't create file.");
    std::fprintf(c.log, "; --- START LOG ---\n");
    std::fprintf(c.log, "logon %s\n", misc_tokens().text[1]);
    c.blank_lines = 1;
}

void dbw_logoff(DbwCall& c) {
    if (c.log == nullptr) return dbw_result(c, "File logging already off.");
    const bool written = std::fprintf(c.log, "; --- END LOG ---\n") >= 0 && std::ferror(c.log) == 0;
    const bool closed = std::fclose(c.log) == 0;
    c.log = nullptr;
    if (!written || !closed) return dbw_result(c, "Can't write log file.");
    c.blank_lines = 1;
}

void dbw_console_key(const char* prompt) {
    std::printf("%s", prompt);
    std::fflush(stdout);
    if (const int key = plat_getch(); key == 0 || key == 0xE0) (void)plat_getch();  // an extended key's scan code
}

void dbw_pause(DbwCall& c) {
    if (dbw_state.silent) {
        dbw_console_key("Waiting for key input...");
    } else {
        dbw_call_output(c, "Waiting for key input ...", 0);
        u16 ascii = 0, scan = 0;
        QRL_read_key(&ascii, &scan);
    }
    c.blank_lines = 1;
}

void dbw_delay(DbwCall& c) {
    if (c.token_count != 2 || misc_tokens().valid[1] == 0) return syntax(c);
    // The low 16 bits are a signed count: FFFF is -1 and returns at once.
    QRL_wait_ticks(static_cast<i16>(misc_tokens().value[1] & 0xFFFF));
    c.blank_lines = 1;
}

void dbw_sechoon(DbwCall& c) {
    const bool requested = dbw_module.echo_request != 0;
    dbw_module.echo_request = 0;
    dbw_module.echo_off = 0;
    if (!(requested && script_near_top(c))) c.blank_lines = 1;
}

void dbw_sechooff(DbwCall& c) {
    dbw_module.echo_request = 1;
    if (!script_near_top(c)) {
        c.blank_lines = 1;
        return;
    }
    dbw_call_output(c, "", 0);
    dbw_module.echo_off = 1;
}

void dbw_escape(DbwCall&) {
    bios_text_to_mono();
    // The screen, registers and modes stay as they are; a run that has
    // failed still ends with its failure.
    plat_exit(cl.failure ? 1 : 0);
}

void dbw_shell(DbwCall& c) {
    if (!operator_may_start_interpreter(c)) return dbw_result(c, "%s", DBW_NOT_SUPPORTED);
    dbw_call_output(c, "Typing 'exit' will return to debugger.\n", 0);
    const bool switched = bios_text_to_mono();
    PlatRunOptions options;
    options.bounded = false;
    const PlatRunResult run = plat_run_program({command_interpreter()}, options);
    if (switched) disp_printf("You have returned to the DBW debugger\r\n");
    if (run.end == PlatRunResult::End::NotStarted) dbw_result(c, "Can't start the command interpreter.");
}
