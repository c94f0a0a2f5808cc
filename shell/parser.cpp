// The command-line parser.
#include "parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "options.h"
#include "platform.h"
#include "qrl/cfg.h"
#include "qrl/dpmi.h"
#include "select.h"
#include "status_file.h"
#include "strutil.h"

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
void take_program_dir(SHELL_CL* c, const char* argv0) {
    char dir[LINE_CHARS];
    std::snprintf(dir, ARG_MAX_CHARS + 1, "%s", argv0 ? argv0 : "");
    char* cut = nullptr;
    for (char* p = dir + 1; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p;
    if (cut) cut[1] = 0;
    else dir[0] = 0;
    std::snprintf(c->var.program_dir, sizeof c->var.program_dir, "%s", dir);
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
    const char* path = nullptr;
    if (cs_prefix("logpath", 7) && o[7] != 0) path = o + 7;
    if (cs_prefix("lp", 2) && o[2] != 0) path = o + 2;
    if (path) {
        c->log_on = 1;
        c->log_path_given = 1;
        std::snprintf(v.log_path, ARG_MAX_CHARS + 1, "%s", path);
    }
    if (std::strncmp(o, "pcdr", 4) == 0) c->pcdr = 1;
    if (str_compare_nocase(o, "nw") == 0) c->nw = 1;
    if (str_compare_nocase(o, "ps") == 0) c->ps = 1;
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
i16 stop_without_file(SHELL_CL* c, const char* name) {
    c->pcdr = 0;
    shell_log_printf(c->var.log, LOG_BOTH, "Unable to create file %s.\n", name);
    shell_status_start(c);
    c->ps = 0;
    shell_close(c);
    return PARSE_ERROR;
}

}  // namespace

void shell_parse_fail(SHELL_CL* c, const char* code, const char* fmt, ...) {
    char text[SHELL_MESSAGE_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    shell_log_printf(c->var.log, LOG_BOTH, "%s", text);
    shell_set_error_id(c, code);
    const i16 wait = c->nw ? 0 : 1;
    shell_close(c);
    shell_wait_key_1(wait);
}

i16 shell_parse_command_line(SHELL_CL* c, i16 flags, int argc, char** argv, i16* first_selection,
                             i16* selection_flag, i16* token_count, TEST_ENTRY* tests, i16 test_count,
                             const char* const* help, const char* program, const char* version,
                             const char* log_name, const char* status_name, u16 text_mode,
                             SHELL_OPTION_FN option_fn) {
    SHELL_VAR& v = c->var;
    const bool no_tests = (flags & PARSE_NO_TESTS) != 0;
    SHELL_PARSE_CTX ctx{};
    ctx.flags = flags;
    ctx.echo_level = (flags & PARSE_ECHO_LOG) ? LOG_FILE : LOG_BOTH;
    ctx.tests = test_count > 0 ? tests : nullptr;
    ctx.test_count = ctx.tests ? test_count : 0;
    ctx.help = help;
    ctx.program = program ? program : "";
    ctx.version = version ? version : "";
    ctx.log_name = log_name ? log_name : "";
    ctx.text_mode = text_mode;
    ctx.option_fn = option_fn;
    const i16 lv = ctx.echo_level;

    // 1. Preparation.
    std::strcpy(v.open_mode, "w+");
    v.status_name[0] = 0;
    std::memset(c->error_id, 0, sizeof c->error_id);
    if (ctx.tests && ctx.tests[0].error_id) shell_error_prefix(ctx.tests[0].error_id, c->error_id, sizeof c->error_id);
    *first_selection = 1;
    *selection_flag = 0;
    *token_count = 0;

    // 2. A work buffer left from an earlier parse.
    if (!no_tests) {
        if ((v.workbuf_handle || v.workbuf_addr) && shell_parser_services.workbuf_free)
            shell_parser_services.workbuf_free(v.workbuf_handle);
        v.workbuf_handle = v.workbuf_size = v.workbuf_addr = 0;
    }

    // 3. Defaults and the AGP probe.
    if (!(flags & PARSE_KEEP)) {
        shell_set_defaults(c);
        shell_options_reset();
        u16 host = 0;
        if (shell_parser_services.agp_probe && shell_parser_services.agp_probe(&host)) {
            c->agp_mic_set = c->agp_mic_auto = 1;
            c->agp_mic = (host == 0x3575 || host == 0x2530 || host == 0x2531) ? 0x20 : 2;
        }
        c->nordfload = c->no_reference_data == 1 ? 1 : 0;
    }

    // 4. Program directory.
    take_program_dir(c, argc > 0 ? argv[0] : "");
    std::strcpy(v.log_path, ".\\");
    std::snprintf(v.rdf_dir, sizeof v.rdf_dir, "%s", v.program_dir);

    shell_arg_count = 0;
    arg_used = 0;
    FILE* rsp[SHELL_MAX_RESPONSE_FILES] = {};
    if (argc > 1) {
        // 5. Logging pass.
        LogPass lp;
        int rsp_seen = 0;
        bool too_many = false;
        const char* rsp_names[SHELL_MAX_RESPONSE_FILES] = {};
        for (int i = 1; i < argc; ++i) {
            const char* arg = argv[i];
            if (!is_option(arg)) continue;
            if (arg[1] == '@') {
                if (rsp_seen >= SHELL_MAX_RESPONSE_FILES) {
                    too_many = true;
                    continue;
                }
                rsp_names[rsp_seen++] = arg + 2;
                FILE* f = arg[2] ? shell_open_file(arg + 2, "r") : nullptr;
                if (!f) continue;  // reported by step 10
                char line[LINE_CHARS];
                LineReader lines(f, RSP_READ_BUDGET);  // a bad file is reported by step 11
                while (lines.next(line, RSP_READ_CHARS + 1)) {
                    if (!is_option(line)) continue;
                    trim_trailing(line);
                    logging_option(c, line, true, lp);
                }
                std::fclose(f);
                continue;
            }
            logging_option(c, arg, false, lp);
        }

        // 6. Production status file.
        if (!no_tests && c->ps) {
            if (!c->log_path_given) {
                std::snprintf(v.status_name, NAME_MAX_CHARS + 1, "%s", status_name ? status_name : "");
                shell_log_printf(nullptr, lv, "Default production status file generation enabled ...\n");
            } else {
                std::snprintf(v.status_name, sizeof v.status_name, "%s", v.log_path);
                shell_log_printf(nullptr, lv, "User definied production status file generation enabled ...\n");
                c->log_on = 0;
            }
        }

        // 7. Log.
        if (c->log_on) {
            if (!c->log_path_given) {
                const size_t used = std::strlen(v.log_path);
                std::snprintf(v.log_path + used, NAME_MAX_CHARS + 1, "%s", ctx.log_name);
            }
            v.log = shell_open_file(v.log_path, v.open_mode);
            if (!v.log) {
                c->log_on = 0;
                return stop_without_file(c, v.log_path);
            }
            if (lp.title1[0]) shell_log_printf(v.log, LOG_BOTH, "%s\n", lp.title1);
            if (lp.title2[0]) shell_log_printf(v.log, LOG_BOTH, "%s\n", lp.title2);
            shell_print_banner(c, ctx.program, ctx.version, LOG_FILE);
            shell_log_printf(v.log, lv, "Log file generation enabled to %s ...\n", v.log_path);
            if (c->logext) shell_log_printf(v.log, lv, "Extended logging enabled ...\n");
        }

        // 8. Status-report file.
        if (c->pcdr) {
            char name[LINE_CHARS];
            std::snprintf(name, sizeof name, "%s.pcd", ctx.program);
            v.pcd = shell_open_file(name, v.open_mode);
            if (!v.pcd) return stop_without_file(c, name);
            std::fprintf(v.pcd, "[%sStatus]\n", ctx.program);
            std::fflush(v.pcd);
        }

        // 9. Too many response files.
        if (too_many) {
            shell_parse_fail(c, "00A", "Error: Too many command line files (max = %d).\n", SHELL_MAX_RESPONSE_FILES);
            return PARSE_ERROR;
        }

        // 10. Open the response files again, in the order given.
        for (int k = 0; k < rsp_seen; ++k) {
            rsp[k] = rsp_names[k][0] ? shell_open_file(rsp_names[k], "r") : nullptr;
            if (!rsp[k]) {
                close_files(rsp, k);
                shell_parse_fail(c, "00B", "Error: Can't open command line file '%s'.\n", rsp_names[k]);
                return PARSE_ERROR;
            }
        }

        // 11. The argument list.
        bool overflow = false;
        const char* bad_file = nullptr;
        int next_rsp = 0;
        for (int i = 1; i < argc && !overflow && !bad_file; ++i) {
            const char* arg = argv[i];
            if (is_response_arg(arg)) {
                const int k = next_rsp < rsp_seen ? next_rsp++ : -1;
                if (k < 0) continue;
                LineReader lines(rsp[k], RSP_READ_BUDGET);
                char line[LINE_CHARS];
                while (lines.next(line, RSP_READ_CHARS + 1)) {
                    if (!response_line(line)) continue;
                    if (!append_entry(line)) {
                        overflow = true;
                        break;
                    }
                }
                if (lines.spent()) bad_file = rsp_names[k];
                continue;
            }
            char entry[LINE_CHARS];
            std::snprintf(entry, ARG_MAX_CHARS + 1, "%s", arg);
            if (!append_entry(entry)) overflow = true;
        }
        close_files(rsp, rsp_seen);
        if (overflow) {
            shell_parse_fail(c, "00C", "Error: Argument list exceeds command buffer.\n");
            return PARSE_ERROR;
        }
        if (bad_file) {
            shell_parse_fail(c, "00B", "Error: Can't open command line file '%s'.\n", bad_file);
            return PARSE_ERROR;
        }
        ctx.token_count = shell_arg_count;

        // 12. The option loop.
        for (i16 i = 0; i < shell_arg_count; ++i) {
            char* tok = shell_arg_list[i];
            if (is_option(tok)) {
                switch (shell_option_chain(c, &ctx, i)) {
                    case CHAIN_MATCHED:
                        break;
                    case CHAIN_UNMATCHED:
                        shell_parse_fail(c, "00S", "Error: Invalid option '%s'.\n", tok);
                        return PARSE_ERROR;
                    case CHAIN_ERROR:
                        return PARSE_ERROR;
                    case CHAIN_HELP:
                        *token_count = shell_arg_count;
                        shell_close(c);
                        return PARSE_HELP;
                }
                continue;
            }
            if (*selection_flag == 0) {
                *selection_flag = 1;
                *first_selection = i;
            }
            if (std::strcmp(tok, "*") == 0) c->run_all = 1;
            else if (tok[0] == '^') shell_apply_exclusion(tok, ctx.tests, ctx.test_count);
        }
    }
    *token_count = shell_arg_count;

    // 13. Selection check.
    if (!no_tests && *selection_flag == 1) {
        char msg[SHELL_MESSAGE_MAX + 1];
        if (!shell_check_selections(shell_arg_list, *first_selection, shell_arg_count, ctx.tests, ctx.test_count, msg,
                                    sizeof msg)) {
            shell_parse_fail(c, "00T", "%s", msg);
            return PARSE_ERROR;
        }
    }

    // 14. TV standard.
    if (QRL_cfgptr->tv_standard != 0) {
        REGS r = {};
        r.w.ax = 0xA016;
        r.h.cl = static_cast<u8>(QRL_cfgptr->tv_standard);
        r.h.ch = 1;
        int386(0x10, &r, &r);
        if (r.h.ah != 0 && !ctx.diagmodeset) shell_log_printf(v.log, LOG_BOTH, "Warning: Can not set TV standard.\n");
    }

    // 15. Expanded-memory check.
    if (c->chkemm && shell_parser_services.emm_present && shell_parser_services.emm_present()) {
        shell_parse_fail(c, "00U", "Error: An Expanded Memory Manager such as EMM386.EXE is installed.\n");
        return PARSE_ERROR;
    }

    // 16. AGP rate limit.
    if ((c->agp || c->fw) && v.agp_rate != 0 && c->agpmax && v.agp_rate > v.agp_max_rate)
        v.agp_rate = v.agp_max_rate;

    // 17. The program directory again.
    take_program_dir(c, argc > 0 ? argv[0] : "");

    // 18. Echo and library settings up to the command processor.
    shell_echo_settings_first(c, &ctx);

    // 19. Command-processor size check.
    if (c->pm4) {
        shell_log_printf(v.log, lv, "PM4 mode flag enabled ...\n");
        if (c->agp) {
            const u32 agp_size = c->agpsize ? shell_agp_aperture_bytes(v.agp_window_code) : v.agp_size;
            if (!c->pm4memsize_given) v.pm4memsize = agp_size / 4;
            if (v.pm4memsize > agp_size && !c->pm4onpci) {
                c->pm4 = 0;
                shell_parse_fail(c, "00V", "Error: PM4 size (%08Xh) can't be larger than AGP size (%08Xh).\n",
                                 v.pm4memsize, agp_size);
                return PARSE_ERROR;
            }
            if (v.pm4memsize == agp_size && !c->pm4onpci) {
                shell_log_printf(v.log, LOG_BOTH, "Warning: PM4 mem size = AGP mem size (no room for textures).\n");
                shell_wait_key_1(c->nw ? 0 : 1);
            }
        }
        if (c->pm4onpci) shell_log_printf(v.log, LOG_BOTH, "PM4 on PCI force flag enabled ...\n");
    }

    // 20. The rest of the echo.
    shell_echo_settings_rest(c, &ctx);

    // 21. Work buffer: 460 result records per test.
    if (!no_tests) {
        const u32 per_test = static_cast<u32>(SHELL_NSLOTS * sizeof(MODE_RESULT));
        const u32 bytes = per_test * static_cast<u32>(ctx.test_count);
        if (bytes > 0) {
            u32 linear = 0, handle = 0;
            int ok = 0;
            if (shell_parser_services.workbuf_alloc) ok = shell_parser_services.workbuf_alloc(bytes, &linear, &handle);
            if (!ok || linear == 0) {
                shell_parse_fail(c, "00W", "Error: Unable to allocate %ld bytes for shell.\n", static_cast<long>(bytes));
                return PARSE_ERROR;
            }
            v.workbuf_handle = handle;
            v.workbuf_size = bytes;
            v.workbuf_addr = linear;
            u8* base = plat_lin(linear);
            std::memset(base, 0, bytes);
            for (i16 t = 0; t < ctx.test_count; ++t)
                ctx.tests[t].results = reinterpret_cast<MODE_RESULT*>(base + per_test * static_cast<u32>(t));
        }
    }

    // 22. The end of the parse on the POST card.
    plat_outp(static_cast<u16>(c->post_port), 0xFF);
    return PARSE_OK;
}
