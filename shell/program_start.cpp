// The programs' shared start-up steps.  Each step that ends the run returns
// at once after the program's exit routine, which never comes back.
#include "shell/program_start.h"

#include "inc/qrl.h"
#include "qrl/openapp.h"
#include <cstdio>

#include "shell/agp_run.h"
#include "shell/modes.h"
#include "shell/options.h"
#include "shell/pm4_run.h"
#include "shell/rdf.h"
#include "shell/results.h"
#include "shell/startup_report.h"
#include "shell/textmode.h"

namespace {
// `fmemsize` with a size whose chip-space regions would overlap the
// adapter's others: the option's error, known only now that the adapter is
// detected.  Nothing is mapped yet.
void refuse_forced_memory_size(SHELL_CL* c) {
    // The error quotes the option as shell_option_entry returns it. The fixed text stands in for a
    // null result, which must not reach %s.
    const char* entry = shell_option_entry("fmemsize");
    shell_report_error(c, "00S", "Error: Invalid option '%s'.\n", entry != nullptr ? entry : "-fmemsize");
}
}  // namespace

void shell_start_banner(SHELL_CL* c, const ProgramStart& p) { shell_print_banner(c, p.name, p.version, LOG_SCREEN); }

void shell_start_program_options(SHELL_CL* c, const ProgramStart& p) {
    c->no_reference_data = 0;
    c->program_options = p.options;
    // Called after program_options is set, so the callback can reach the program's own record
    // through c.
    if (p.option_defaults != nullptr) p.option_defaults(c);
}

void shell_start_title(const ProgramStart& p, ProgramRun& run) {
    // A title longer than the 95 characters that fit is cut, and it always ends in a null.
    std::snprintf(run.title, sizeof run.title, "%s Test Program", p.name);
}

void shell_start_rom_services(const SHELL_CL* c) {
    if (c->norom) QRL_set_rom_services(1);
}

void shell_start_detect_and_open(SHELL_CL* c, const ProgramStart& p) {
    const i16 found = p.detect != nullptr ? p.detect(c->var.instance) : detect(c->var.instance);
    // Only 1 counts as success. Any other value is handed to the report as the reason.
    if (found != 1) {
        shell_report_startup_failure(c, STARTUP_DETECT, found);
        return p.exit(c, 1);
    }
    // The code -1 asks for the dump after a success, in place of a failure code.
    if (p.debug_dumps && c->debug) shell_report_startup_failure(c, STARTUP_DETECT, -1);
    const i16 opened = QRL_openapp(c->var.reg_aperture, c->var.mem_aperture);
    // Tested before the general check below, which would otherwise report a bad option value as an
    // aperture failure.
    if (opened == QRL_OPEN_FORCED_MEM_SIZE) {
        refuse_forced_memory_size(c);
        return p.exit(c, 1);
    }
    if (opened != QRL_OPEN_OK) {
        shell_report_startup_failure(c, STARTUP_APERTURE, opened);
        return p.exit(c, 1);
    }
    if (p.debug_dumps && c->debug) shell_report_startup_failure(c, STARTUP_APERTURE, -1);
}

void shell_start_installed_modes(SHELL_CL* c, const ProgramStart& p, const QRL_CFG* cfg) {
    if (!shell_take_installed_modes(c)) return p.exit(c, 1);
    // modelist_check_picks must stay the first operand. It also settles which rows of mode_table
    // are usable, and behind picks_must_leave_modes it would be skipped for programs that don't
    // set that flag.
    if (modelist_check_picks(c, mode_table, cfg) == 0 && p.picks_must_leave_modes) {
        shell_log_printf(c->var.log, LOG_BOTH, "Error: Given mode selections leave no modes available.\n");
        return p.exit(c, 1);
    }
    if (c->crtc_pick || c->mode_pick) modelist_print_picks(c, mode_table);
}

void shell_start_mode_list(SHELL_CL* c, const ProgramStart& p, const QRL_CFG* cfg) {
    if (!c->ml) return;
    modelist_print(c, mode_table, cfg);
    p.exit(c, 0);
}

void shell_start_test_list(SHELL_CL* c, const ProgramStart& p) {
    if (!c->nl) return;
    shell_print_test_list(c, p.tests, p.test_count);
    p.exit(c, 0);
}

void shell_start_reference_data(SHELL_CL* c, const ProgramStart& p) {
    // Sets the option itself, so other code that reads nordfload sees the same choice.
    if (p.rdf_write_only) c->nordfload = 1;
    if (c->nordfload) return;
    i16 nonnull = 0, opened = 0;
    const i16 loaded = rdf_load(c, p.tests, p.refs, p.test_count, 0, p.rdf_name, &nonnull, &opened);
    // A failed load is forgiven only when updaterdf is given and the file did not open. With
    // updaterdf, a file that opened but failed to load (loaded 0, opened 1) still ends the run.
    if (!loaded && !(c->updaterdf && !opened)) p.exit(c, 1);
}

void shell_start_agp(SHELL_CL* c, const ProgramStart& p) {
    if (c->agp && !QRL_agp_config(c, p.tests, p.test_count)) p.exit(c, 1);
}

void shell_start_pm4(SHELL_CL* c, const ProgramStart& p) {
    // With AGP on, this has to follow shell_start_agp, because pm4_alloc_agp cuts its buffer from
    // the top of the AGP memory described in c->var.
    if (c->pm4 && !QRL_pm4_config(c)) p.exit(c, 1);
}

void shell_start_timeout(const SHELL_CL* c, const ProgramStart& p) {
    const ProgramTimeout& t = p.timeout;
    // Both are needed: a handler from the program and the option that arms the time-out. Otherwise
    // the FIFO settings stay untouched.
    if (t.handler == nullptr || !c->timeout_terminate) return;
    // Without with_pm4 a 0 is passed even when PM4 is on, so the command processor's waits are
    // then not timed.
    FIFO_set_timeout(1, t.calls_handler ? 1 : 0, t.with_pm4 ? c->pm4 : 0, t.handler);
}

void shell_end_summary(SHELL_CL* c, const ProgramStart& p, const ProgramRun& run) {
    // The text mode comes back first, because the banner and the summary are printed as text on
    // the screen.
    shell_set_text_mode(run.text_mode);
    shell_start_banner(c, p);
    shell_print_summary(c, p.tests, mode_table, p.test_count, 1);
}

void shell_end_reference_data(SHELL_CL* c, const ProgramStart& p) {
    if (!c->updaterdf) return;
    i16 opened = 0;
    // The update gets both p.rdf_name and p.gen_name, as an existing file is merged through the
    // generated one.
    if (!rdf_update(c, p.tests, p.refs, p.test_count, 0, p.name, p.rdf_name, p.gen_name, &opened)) p.exit(c, 1);
}
