// The shell's close: the production status file, the log and status-report
// files, and the shell's buffers.
#include <cstdio>

#include "shell/errors.h"
#include "shell/parser.h"
#include "shell/shell.h"
#include "shell/status_file.h"
#include "shell/strutil.h"

SHELL_CLOSE_SERVICES shell_close_services = {disperr_free_buffer, nullptr};

void close_reset_state() { shell_close_services = SHELL_CLOSE_SERVICES{disperr_free_buffer, nullptr}; }

i16 shell_close(SHELL_CL* c, i16 code) {
    SHELL_VAR& v = c->var;
    if (v.workbuf_handle || v.workbuf_addr) {
        if (shell_parser_services.workbuf_free) shell_parser_services.workbuf_free(v.workbuf_handle);
    }
    v.workbuf_handle = v.workbuf_size = v.workbuf_addr = 0;

    // A run that tested nothing is no pass: a station reading exit code 0
    // would take the board for tested and good.
    if (c->tested_nothing && code == 0) code = 1;

    // The register trace was asked for: a trace that could not be written
    // fails the run.
    if (shell_close_services.trace_failed_file) {
        if (const char* name = shell_close_services.trace_failed_file()) {
            shell_output_failed(c, name);
            if (code == 0) code = 1;
        }
    }
    // The log's writes are judged before the status file takes the verdict:
    // a log that lost one fails the run.
    if (c->log_on == 1 && v.log != nullptr && (std::fflush(v.log) != 0 || std::ferror(v.log) != 0))
        shell_log_failed(c);
    if (c->log_unwritable && code == 0) code = 1;
    // Written while the log is still open, so that a file that cannot be
    // written is reported there too.
    code = shell_status_close(c, code);
    // The log's close is its last write: when it fails, the "PASS" just
    // written is taken back.
    if (!shell_close_log(c) && code == 0) {
        code = 1;
        shell_status_close(c, code);
    }
    c->ps = 0;

    if (c->pcdr == 1 && v.pcd) {
        std::fclose(v.pcd);
        v.pcd = nullptr;
    }
    if (shell_close_services.error_buffer_free) shell_close_services.error_buffer_free();
    return code;
}

void shell_close(SHELL_CL* c) { shell_close(c, c->error_id_set ? 1 : 0); }
