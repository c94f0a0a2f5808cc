// The shell's close: the production status file, the log and status-report
// files, and the shell's buffers.
#include <cstdio>

#include "shell.h"
#include "strutil.h"

int (*shell_workbuf_free_fn)(u32 handle) = nullptr;
void (*shell_error_buffer_free_fn)() = nullptr;

namespace {
void write_status(SHELL_CL* c, const char* line) {
    SHELL_VAR& v = c->var;
    v.status_file = shell_open_file(v.status_name, v.open_mode);
    if (!v.status_file) return;  // not reported
    std::fprintf(v.status_file, "%s\n", line);
    std::fflush(v.status_file);
    std::fclose(v.status_file);
    v.status_file = nullptr;
}
}  // namespace

void shell_close(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    if (v.workbuf_handle || v.workbuf_addr) {
        if (shell_workbuf_free_fn) shell_workbuf_free_fn(v.workbuf_handle);
    }
    v.workbuf_handle = v.workbuf_size = v.workbuf_addr = 0;

    if (c->ps) {
        if (c->error_id_set == 1)
            write_status(c, c->error_id);
        else if (c->failure == 0)
            write_status(c, "PASS");
        // A failed mode without a shell error leaves the file as it is.
        c->ps = 0;
    }

    if (c->log_on == 1 && v.log) {
        std::fclose(v.log);
        v.log = nullptr;
        c->log_on = 0;
    }
    if (c->pcdr == 1 && v.pcd) {
        std::fclose(v.pcd);
        v.pcd = nullptr;
    }
    if (shell_error_buffer_free_fn) shell_error_buffer_free_fn();
}
