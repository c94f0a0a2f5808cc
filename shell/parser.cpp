// The command-line parser.
#include "shell/parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/options.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "shell/select.h"
#include "shell/logging_options.h"
#include "shell/settings_echo.h"
#include "shell/status_file.h"
#include "shell/strutil.h"

char* shell_arg_list[SHELL_ARG_ENTRIES];
i16 shell_arg_count;

SHELL_PARSER_SERVICES shell_parser_services = {dpmi_workbuf_alloc, dpmi_workbuf_free, nullptr, nullptr};

namespace {

char arg_buffer[SHELL_ARG_BYTES];
int arg_used;
}  // namespace

void parser_reset_state() {
    std::memset(arg_buffer, 0, sizeof arg_buffer);
    arg_used = 0;
    for (char*& a : shell_arg_list) a = nullptr;
    shell_arg_count = 0;
    shell_parser_services = SHELL_PARSER_SERVICES{dpmi_workbuf_alloc, dpmi_workbuf_free, nullptr, nullptr};
}

namespace {

constexpr int LINE_CHARS = 80;      // the line buffer
constexpr int ARG_MAX_CHARS = 79;   // command-line arguments are cut to this
constexpr int RSP_READ_CHARS = 78;  // response-file lines are read this much at a time
constexpr int NAME_MAX_CHARS = 13;  // the program's file names appended to a path

// A response file is read no further than the argument list could take:
// a file with more bytes than that (an endless device, binary data) is a bad
// file, not a reason to read on.
constexpr long RSP_READ_BUDGET = SHELL_ARG_BYTES - 1;

bool is_option(const char* s) { return s[0] == '-' || s[0] == '/'; }
bool is_response_arg(const char* s) { return is_option(s) && s[1] == '@'; }

// Removes trailing tabs, line ends and blanks.
void trim_trailing(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' ')) s[--n] = 0;
}

// Appends an entry; false when it would pass either limit of the list.
bool append_entry(const char* text) {
    const int len = static_cast<int>(std::strlen(text));
    if (len + arg_used + 1 >= SHELL_ARG_BYTES || shell_arg_count + 1 >= SHELL_ARG_ENTRIES) return false;
    char* dst = arg_buffer + arg_used;
    std::memcpy(dst, text, static_cast<size_t>(len) + 1);
    shell_arg_list[shell_arg_count++] = dst;
    arg_used += len + 1;
    return true;
}

// The directory part of argv[0], ending in its separator ('\' on DOS, '/'
// on the host); empty when the path names no directory.
// The program's own path is a host path: it is never cut.
void take_program_dir(SHELL_CL* c, const char* argv0) {
    std::string dir = argv0 ? argv0 : "";
    const size_t cut = dir.size() > 1 ? dir.find_last_of("\\/") : std::string::npos;
    dir.resize(cut == std::string::npos || cut == 0 ? 0 : cut + 1);
    QRL_assert(dir.size() < sizeof c->var.program_dir, "dir.size() < sizeof program_dir", "SHELL", __LINE__);
    std::snprintf(c->var.program_dir, sizeof c->var.program_dir, "%s", dir.c_str());
}

struct LogPass {
    char title1[LINE_CHARS] = "";
    char title2[LINE_CHARS] = "";
};

// One option of the logging pass.  `rsp`: the option is a response-file line
// (`log` is then a prefix of 3 and the title and path rows ignore case).
void logging_option(SHELL_CL* c, const char* arg, bool rsp, LogPass& lp) {
    const char* o = arg + 1;
    SHELL_VAR& v = c->var;
    auto cs_prefix = [&](const char* name, int n) {
        return rsp ? str_compare_nocase_n(o, name, n) == 0 : std::strncmp(o, name, static_cast<size_t>(n)) == 0;
    };
    if (rsp ? str_compare_nocase_n(o, "log", 3) == 0 : str_compare_nocase(o, "log") == 0) c->log_on = 1;
    if (str_compare_nocase(o, "logappend") == 0) std::strcpy(v.open_mode, "a+");
    if (cs_prefix("logtitle:", 9)) std::snprintf(lp.title1, sizeof lp.title1, "%s", o + 9);
    if (cs_prefix("tsttitle:", 9))
        std::snprintf(lp.title2, sizeof lp.title2, "Testing %s functionality, please wait ...", o + 9);
    if (str_compare_nocase(o, "logext") == 0) c->log_on = c->logext = 1;
    if (std::strncmp(o, "pcdr", 4) == 0) c->pcdr = 1;
    const char* path = nullptr;
    const LoggingOptionRow* row = shell_logging_option(o, rsp, &path);
    if (row == nullptr) return;
    switch (row->option) {
        case LoggingOption::NO_WAIT: c->nw = 1; break;
        case LoggingOption::PRODUCTION_STATUS: c->ps = 1; break;
        case LoggingOption::LOG_PATH:
            c->log_on = 1;
            c->log_path_given = 1;
            std::snprintf(v.log_path, ARG_MAX_CHARS + 1, "%s", path);
            break;
    }
}

// A response-file line as the argument list takes it: trimmed; false for a
// comment or an empty line.
bool response_line(char* line) {
    trim_trailing(line);
    return line[0] != 0 && line[0] != ';';
}

void close_files(FILE** files, int n) {
    for (int i = 0; i < n; ++i)
        if (files[i]) {
            std::fclose(files[i]);
            files[i] = nullptr;
        }
}

// The log or status-report file could not be created: the parse stops with
// its name on the screen (not in the status report, which may be the file
// that failed).  The status file is emptied and then left alone, so that no
// "PASS", not even an earlier one, stands for a run that never happened.
// Without the message when it was said already.
void stop_parse_without_outputs(SHELL_CL* c) {
    c->pcdr = 0;
    shell_status_start(c);
    c->ps = 0;
    shell_close(c);
}

void stop_without_file(SHELL_CL* c, const char* name) {
    c->pcdr = 0;
    shell_log_printf(c->var.log, LOG_BOTH, "Unable to create file %s.\n", name);
    stop_parse_without_outputs(c);
}

// One parse: the caller's outputs, the context the option chain sees, and
// what the logging pass leaves for the steps after it.
struct Parse {
    SHELL_CL* c;
    int argc;
    char** argv;
    i16* first_selection;
    i16* selection_flag;
    i16* token_count;
    const char* status_name;
    bool no_tests;
    SHELL_PARSE_CTX ctx{};
    LogPass titles{};
    // The response files in the order given: their names from the logging
    // pass, their handles from the second opening; a file beyond the last
    // one counted only sets `too_many`.
    int rsp_seen = 0;
    bool too_many = false;
    const char* rsp_names[SHELL_MAX_RESPONSE_FILES] = {};
    FILE* rsp[SHELL_MAX_RESPONSE_FILES] = {};

    const char* argv0() const { return argc > 0 ? argv[0] : ""; }
};

// ---------------------------------------------------------------------------
// The steps before the arguments.
// ---------------------------------------------------------------------------

// Open mode, status name and error ID start afresh; the error ID takes the
// prefix of the first test's.  The selection outputs start with no selection.
void prepare(Parse& p) {
    SHELL_CL* c = p.c;
    std::strcpy(c->var.open_mode, "w+");
    c->var.status_name[0] = 0;
    std::memset(c->error_id, 0, sizeof c->error_id);
    if (p.ctx.tests && p.ctx.tests[0].error_id)
        shell_error_prefix(p.ctx.tests[0].error_id, c->error_id, sizeof c->error_id);
    *p.first_selection = 1;
    *p.selection_flag = 0;
    *p.token_count = 0;
}

// A work buffer left from an earlier parse is given back.
void release_work_buffer(Parse& p) {
    if (p.no_tests) return;
    SHELL_VAR& v = p.c->var;
    if ((v.workbuf_handle || v.workbuf_addr) && shell_parser_services.workbuf_free)
        shell_parser_services.workbuf_free(v.workbuf_handle);
    v.workbuf_handle = v.workbuf_size = v.workbuf_addr = 0;
}

// The defaults, and the AGP probe that picks the MIC value by host bridge;
// both kept from an earlier parse with PARSE_KEEP.
void set_defaults_and_probe_agp(Parse& p) {
    if (p.ctx.flags & PARSE_KEEP) return;
    SHELL_CL* c = p.c;
    shell_set_defaults(c);
    shell_options_reset();
    u16 host = 0;
    if (shell_parser_services.agp_probe && shell_parser_services.agp_probe(&host)) {
        c->agp_mic_set = c->agp_mic_auto = 1;
        c->agp_mic = (host == 0x3575 || host == 0x2530 || host == 0x2531) ? 0x20 : 2;
    }
    c->nordfload = c->no_reference_data == 1 ? 1 : 0;
}

// The program directory, the default log path and the reference-data
// directory.
void take_directories(Parse& p) {
    SHELL_VAR& v = p.c->var;
    take_program_dir(p.c, p.argv0());
    std::strcpy(v.log_path, ".\\");
    std::snprintf(v.rdf_dir, sizeof v.rdf_dir, "%s", v.program_dir);
}

// ---------------------------------------------------------------------------
// The steps over the arguments.
// ---------------------------------------------------------------------------

// The argument list starts empty; without arguments it stays so.
void clear_argument_list() {
    shell_arg_count = 0;
    arg_used = 0;
}

// The logging options of one response file, read in the logging pass.  A
// file that does not open is reported when the files are opened again.
void response_file_logging(Parse& p, const char* name) {
    FILE* f = name[0] ? shell_open_file(name, "r") : nullptr;
    if (!f) return;
    char line[LINE_CHARS];
    LineReader lines(f, RSP_READ_BUDGET);  // a bad file is reported by the argument list
    while (lines.next(line, RSP_READ_CHARS + 1)) {
        if (!is_option(line)) continue;
        trim_trailing(line);
        logging_option(p.c, line, true, p.titles);
    }
    std::fclose(f);
}

// The logging options of the command line and its response files come
// first, so that the log exists before anything else is reported; the
// response files are counted and named on the way.
void logging_pass(Parse& p) {
    for (int i = 1; i < p.argc; ++i) {
        const char* arg = p.argv[i];
        if (!is_option(arg)) continue;
        if (arg[1] != '@') {
            logging_option(p.c, arg, false, p.titles);
        } else if (p.rsp_seen >= SHELL_MAX_RESPONSE_FILES) {
            p.too_many = true;
        } else {
            p.rsp_names[p.rsp_seen++] = arg + 2;
            response_file_logging(p, arg + 2);
        }
    }
}

// `ps`: the production status file is the program's, or the file a log
// path names (which then replaces the log).
void name_status_file(Parse& p) {
    SHELL_CL* c = p.c;
    SHELL_VAR& v = c->var;
    const i16 lv = p.ctx.echo_level;
    if (p.no_tests || !c->ps) return;
    if (!c->log_path_given) {
        std::snprintf(v.status_name, NAME_MAX_CHARS + 1, "%s", p.status_name ? p.status_name : "");
        shell_log_printf(nullptr, lv, "Default production status file generation enabled ...\n");
    } else {
        std::snprintf(v.status_name, sizeof v.status_name, "%s", v.log_path);
        shell_log_printf(nullptr, lv, "User definied production status file generation enabled ...\n");
        c->log_on = 0;
    }
}

// The log, opened with its titles and the banner; false when it cannot be
// created.
bool open_log(Parse& p) {
    SHELL_CL* c = p.c;
    SHELL_VAR& v = c->var;
    const i16 lv = p.ctx.echo_level;
    if (!c->log_on) return true;
    if (!c->log_path_given) {
        const size_t used = std::strlen(v.log_path);
        std::snprintf(v.log_path + used, NAME_MAX_CHARS + 1, "%s", p.ctx.log_name);
    }
    v.log = shell_open_file(v.log_path, v.open_mode);
    if (!v.log) {
        c->log_on = 0;
        stop_without_file(c, v.log_path);
        return false;
    }
    if (p.titles.title1[0]) shell_log_printf(v.log, LOG_BOTH, "%s\n", p.titles.title1);
    if (p.titles.title2[0]) shell_log_printf(v.log, LOG_BOTH, "%s\n", p.titles.title2);
    shell_print_banner(c, p.ctx.program, p.ctx.version, LOG_FILE);
    // A log that takes no line (a device that refuses writes, a full disk)
    // is one that cannot be created; the failed write said so on the screen.
    if (c->log_unwritable) {
        std::fclose(v.log);
        v.log = nullptr;
        c->log_on = 0;
        stop_parse_without_outputs(c);
        return false;
    }
    shell_log_printf(v.log, lv, "Log file generation enabled to %s ...\n", v.log_path);
    if (c->logext) shell_log_printf(v.log, lv, "Extended logging enabled ...\n");
    return true;
}

// `pcdr`: the status-report file "<program>.pcd" with its header; false
// when it cannot be created.
bool open_status_report(Parse& p) {
    SHELL_CL* c = p.c;
    SHELL_VAR& v = c->var;
    if (!c->pcdr) return true;
    char name[LINE_CHARS];
    std::snprintf(name, sizeof name, "%s.pcd", p.ctx.program);
    v.pcd = shell_open_file(name, v.open_mode);
    if (!v.pcd) {
        stop_without_file(c, name);
        return false;
    }
    std::fprintf(v.pcd, "[%sStatus]\n", p.ctx.program);
    std::fflush(v.pcd);
    return true;
}

// More response files than a command line may name (00A).
bool check_response_file_count(Parse& p) {
    if (!p.too_many) return true;
    shell_parse_fail(p.c, "00A", "Error: Too many command line files (max = %d).\n", SHELL_MAX_RESPONSE_FILES);
    return false;
}

// Every response file opened again, in the order given (00B).
bool open_response_files(Parse& p) {
    for (int k = 0; k < p.rsp_seen; ++k) {
        p.rsp[k] = p.rsp_names[k][0] ? shell_open_file(p.rsp_names[k], "r") : nullptr;
        if (!p.rsp[k]) {
            close_files(p.rsp, k);
            shell_parse_fail(p.c, "00B", "Error: Can't open command line file '%s'.\n", p.rsp_names[k]);
            return false;
        }
    }
    return true;
}

// A response file that is not taken: no text file (longer than the list
// could take), or a text file with a NUL character in a line, which would
// cut the line there unseen.
struct BadFile {
    const char* name = nullptr;
    int nul_line = 0;  // the first line holding a NUL, counted from 1; 0: no text file
};

// The lines of one response file into the argument list; false when the
// list is full.  From a line with a NUL on, the file is only read on to
// tell a text file from none.
bool append_response_file(Parse& p, int k, BadFile* bad) {
    LineReader lines(p.rsp[k], RSP_READ_BUDGET);
    char line[LINE_CHARS];
    bool room = true;
    int number = 1;
    int nul_line = 0;
    while (lines.next(line, RSP_READ_CHARS + 1)) {
        if (nul_line == 0 && std::strlen(line) != static_cast<size_t>(lines.length())) nul_line = number;
        if (lines.line_ended()) ++number;
        if (nul_line != 0 || !response_line(line)) continue;
        if (!append_entry(line)) {
            room = false;
            break;
        }
    }
    if (lines.spent()) *bad = BadFile{p.rsp_names[k], 0};
    else if (nul_line != 0) *bad = BadFile{p.rsp_names[k], nul_line};
    return room;
}

// The argument list: each argument, cut to its length, or the lines of its
// response file; a full list (00C) or a bad file (00B) ends the parse after
// every response file is closed.
bool build_argument_list(Parse& p) {
    bool overflow = false;
    BadFile bad;
    int next_rsp = 0;
    for (int i = 1; i < p.argc && !overflow && !bad.name; ++i) {
        const char* arg = p.argv[i];
        if (is_response_arg(arg)) {
            if (next_rsp < p.rsp_seen && !append_response_file(p, next_rsp++, &bad)) overflow = true;
            continue;
        }
        char entry[LINE_CHARS];
        std::snprintf(entry, ARG_MAX_CHARS + 1, "%s", arg);
        if (!append_entry(entry)) overflow = true;
    }
    close_files(p.rsp, p.rsp_seen);
    if (overflow) {
        shell_parse_fail(p.c, "00C", "Error: Argument list exceeds command buffer.\n");
        return false;
    }
    if (bad.nul_line != 0) {
        shell_parse_fail(p.c, "00B", "Error: Command line file '%s' holds a NUL character on line %d.\n", bad.name,
                         bad.nul_line);
        return false;
    }
    if (bad.name) {
        shell_parse_fail(p.c, "00B", "Error: Can't open command line file '%s'.\n", bad.name);
        return false;
    }
    p.ctx.token_count = shell_arg_count;
    return true;
}

// A token that is no option: the first marks where the selections start;
// "*" runs every test and '^' excludes tests.
void take_selection(Parse& p, i16 i) {
    char* tok = shell_arg_list[i];
    if (*p.selection_flag == 0) {
        *p.selection_flag = 1;
        *p.first_selection = i;
    }
    if (std::strcmp(tok, "*") == 0) p.c->run_all = 1;
    else if (tok[0] == '^') shell_apply_exclusion(tok, p.ctx.tests, p.ctx.test_count);
}

// Every entry of the argument list in order: options through the chain
// (00S for one that nothing took), the rest as selections.  PARSE_OK to go
// on; PARSE_ERROR or PARSE_HELP end the parse.
i16 option_loop(Parse& p) {
    for (i16 i = 0; i < shell_arg_count; ++i) {
        char* tok = shell_arg_list[i];
        if (!is_option(tok)) {
            take_selection(p, i);
            continue;
        }
        switch (shell_option_chain(p.c, &p.ctx, i)) {
            case CHAIN_MATCHED:
                break;
            case CHAIN_UNMATCHED:
                shell_parse_fail(p.c, "00S", "Error: Invalid option '%s'.\n", tok);
                return PARSE_ERROR;
            case CHAIN_ERROR:
                return PARSE_ERROR;
            case CHAIN_HELP:
                *p.token_count = shell_arg_count;
                shell_close(p.c);
                return PARSE_HELP;
        }
    }
    return PARSE_OK;
}

// The command line's arguments: logging first, then the files it asks for,
// the response files, the argument list and the options.  PARSE_OK to go
// on.
i16 take_arguments(Parse& p) {
    logging_pass(p);
    name_status_file(p);
    if (!open_log(p)) return PARSE_ERROR;
    if (!open_status_report(p)) return PARSE_ERROR;
    if (!check_response_file_count(p)) return PARSE_ERROR;
    if (!open_response_files(p)) return PARSE_ERROR;
    if (!build_argument_list(p)) return PARSE_ERROR;
    return option_loop(p);
}

// ---------------------------------------------------------------------------
// The steps after the options.
// ---------------------------------------------------------------------------

// The selections name tests of the table (00T).
bool check_selections(Parse& p) {
    if (p.no_tests || *p.selection_flag != 1) return true;
    char msg[SHELL_MESSAGE_MAX + 1];
    if (shell_check_selections(shell_arg_list, *p.first_selection, shell_arg_count, p.ctx.tests, p.ctx.test_count,
                               msg, sizeof msg))
        return true;
    shell_parse_fail(p.c, "00T", "%s", msg);
    return false;
}

// A TV standard is set through the video BIOS; a refusal is only a warning,
// and none under `diagmodeset`.
void set_tv_standard(Parse& p) {
    if (QRL_cfgptr->tv_standard == 0) return;
    REGS r = {};
    r.w.ax = 0xA016;
    r.h.cl = static_cast<u8>(QRL_cfgptr->tv_standard);
    r.h.ch = 1;
    int386(0x10, &r, &r);
    if (r.h.ah != 0 && !p.ctx.diagmodeset) shell_log_printf(p.c->var.log, LOG_BOTH, "Warning: Can not set TV standard.\n");
}

// `chkemm`: no expanded-memory manager may be loaded (00U).
bool check_expanded_memory(Parse& p) {
    if (!(p.c->chkemm && shell_parser_services.emm_present && shell_parser_services.emm_present())) return true;
    shell_parse_fail(p.c, "00U", "Error: An Expanded Memory Manager such as EMM386.EXE is installed.\n");
    return false;
}

// `agpmax`: a chosen AGP rate above the maximum is lowered to it.
void limit_agp_rate(Parse& p) {
    SHELL_CL* c = p.c;
    SHELL_VAR& v = c->var;
    if ((c->agp || c->fw) && v.agp_rate != 0 && c->agpmax && v.agp_rate > v.agp_max_rate) v.agp_rate = v.agp_max_rate;
}

// `pm4` over AGP: the command processor's memory fits in the AGP region
// (00V); filling it whole is only a warning.
bool check_pm4_size(Parse& p) {
    SHELL_CL* c = p.c;
    SHELL_VAR& v = c->var;
    if (!c->pm4) return true;
    shell_log_printf(v.log, p.ctx.echo_level, "PM4 mode flag enabled ...\n");
    if (c->agp) {
        const u32 agp_size = c->agpsize ? shell_agp_aperture_bytes(v.agp_window_code) : v.agp_size;
        if (!c->pm4memsize_given) v.pm4memsize = agp_size / 4;
        if (v.pm4memsize > agp_size && !c->pm4onpci) {
            c->pm4 = 0;
            shell_parse_fail(c, "00V", "Error: PM4 size (%08Xh) can't be larger than AGP size (%08Xh).\n",
                             v.pm4memsize, agp_size);
            return false;
        }
        if (v.pm4memsize == agp_size && !c->pm4onpci) {
            shell_log_printf(v.log, LOG_BOTH, "Warning: PM4 mem size = AGP mem size (no room for textures).\n");
            shell_wait_key_1(c->nw ? 0 : 1);
        }
    }
    if (c->pm4onpci) shell_log_printf(v.log, LOG_BOTH, "PM4 on PCI force flag enabled ...\n");
    return true;
}

// The work buffer: 460 zeroed result records per test, each test pointed
// at its block (00W when it cannot be had).
bool allocate_work_buffer(Parse& p) {
    if (p.no_tests) return true;
    const u32 per_test = static_cast<u32>(SHELL_NSLOTS * sizeof(MODE_RESULT));
    const u32 bytes = per_test * static_cast<u32>(p.ctx.test_count);
    if (bytes == 0) return true;
    u32 linear = 0, handle = 0;
    int ok = 0;
    if (shell_parser_services.workbuf_alloc) ok = shell_parser_services.workbuf_alloc(bytes, &linear, &handle);
    if (!ok || linear == 0) {
        shell_parse_fail(p.c, "00W", "Error: Unable to allocate %ld bytes for shell.\n", static_cast<long>(bytes));
        return false;
    }
    SHELL_VAR& v = p.c->var;
    v.workbuf_handle = handle;
    v.workbuf_size = bytes;
    v.workbuf_addr = linear;
    u8* base = plat_lin(linear);
    std::memset(base, 0, bytes);
    for (i16 t = 0; t < p.ctx.test_count; ++t)
        p.ctx.tests[t].results = reinterpret_cast<MODE_RESULT*>(base + per_test * static_cast<u32>(t));
    return true;
}

// The end of the parse on the POST card.
void post_parse_done(Parse& p) { plat_outp(static_cast<u16>(p.c->post_port), 0xFF); }

}  // namespace

void shell_parse_fail(SHELL_CL* c, const char* code, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    shell_report_errorv(c, code, fmt, ap);
    va_end(ap);
    const i16 wait = c->nw ? 0 : 1;
    shell_close(c);
    shell_wait_key_1(wait);
}

i16 shell_parse_command_line(SHELL_CL* c, const ProgramStart& program, int argc, char** argv, ProgramRun& run) {
    const i16 flags = program.parse_flags;
    Parse p{c, argc, argv, &run.first_selection, &run.selection_flag, &run.token_count, program.status_name,
            (flags & PARSE_NO_TESTS) != 0};
    p.ctx.flags = flags;
    p.ctx.echo_level = (flags & PARSE_ECHO_LOG) ? LOG_FILE : LOG_BOTH;
    p.ctx.tests = program.test_count > 0 ? program.tests : nullptr;
    p.ctx.test_count = p.ctx.tests ? program.test_count : 0;
    p.ctx.help = program.help;
    p.ctx.program = program.name ? program.name : "";
    p.ctx.version = program.version ? program.version : "";
    p.ctx.log_name = program.log_name ? program.log_name : "";
    p.ctx.text_mode = run.text_mode;
    p.ctx.option_fn = program.option_fn;

    prepare(p);
    release_work_buffer(p);
    set_defaults_and_probe_agp(p);
    take_directories(p);

    clear_argument_list();
    if (argc > 1) {
        const i16 taken = take_arguments(p);
        if (taken != PARSE_OK) return taken;
    }
    run.token_count = shell_arg_count;

    if (!check_selections(p)) return PARSE_ERROR;
    set_tv_standard(p);
    if (!check_expanded_memory(p)) return PARSE_ERROR;
    limit_agp_rate(p);
    take_program_dir(c, p.argv0());  // once more, after the options
    shell_echo_settings_first(c, &p.ctx);
    if (!check_pm4_size(p)) return PARSE_ERROR;
    shell_echo_settings_rest(c, &p.ctx);
    if (!allocate_work_buffer(p)) return PARSE_ERROR;
    post_parse_done(p);
    return PARSE_OK;
}
