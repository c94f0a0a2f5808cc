// The test driver and the per-test dispatcher.
#include "shell/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/csregion.h"
#include "qrl/regaccess.h"
#include "shell/fonts.h"
#include "shell/parser.h"
#include "shell/pass_status.h"
#include "shell/results.h"
#include "shell/select.h"
#include "shell/status_file.h"
#include "shell/strutil.h"

SHELL_RUNNERS shell_runners = {nullptr, nullptr, nullptr, nullptr};
SHELL_DRIVER_SERVICES shell_driver_services = {};

namespace {

// MC_AGP_LOCATION saved while AGP is off for the run, and agp_aper_offset
// saved while the AGP region sits in the upper half of video memory.
u32 saved_mc_agp_location = 0;
u32 saved_agp_aper_offset = 0;
bool agp_aper_offset_saved = false;

// PLL registers and TV_MASTER_CNTL saved around one test.
constexpr u32 PLL_SAVED[6] = {qrl_pll::CLK_PIN_CNTL, qrl_pll::PIXCLKS_CNTL,   qrl_pll::MCLK_CNTL,
                              qrl_pll::SCLK_CNTL,    qrl_pll::SCLK_MORE_CNTL, qrl_pll::VCLK_ECP_CNTL};
u32 saved_pll[7];
}  // namespace

void driver_reset_state() {
    saved_mc_agp_location = 0;
    saved_agp_aper_offset = 0;
    agp_aper_offset_saved = false;
    for (u32& v : saved_pll) v = 0;
    shell_driver_services = SHELL_DRIVER_SERVICES{};
    shell_runners = SHELL_RUNNERS{nullptr, nullptr, nullptr, nullptr};
}

namespace {

bool pll_chip() { return QRL_cap(is_hesper) || QRL_cap(is_ilmar); }

void wait_key_1(i16 flag) {
    if (shell_driver_services.wait_key_1 != nullptr) {
        shell_driver_services.wait_key_1(flag);
        return;
    }
    shell_wait_key_1(flag);
}

struct RunContext {
    SHELL_CL* cl;
    TEST_ENTRY* tests;
    MODE_ENTRY* modes;
    const FONT_DESC* font;
    i16 count;
    SHELL_DISPATCH_FN dispatch;
    SHELL_FILTER_FN filter;
    QRL_UDWORD** refs;
    const char* chk_name;
};

// Runs test `index` (0-based); true when it asked to stop the run.
bool run_one(const RunContext& r, i16 index) {
    r.cl->var.current_test = index;
    return r.dispatch(r.cl, r.tests, r.modes, r.font, index, r.count, r.refs, r.chk_name, r.filter) == 7;
}

// One pass over the command-line selection; true when a test stopped it.
bool run_selection(const RunContext& r, i16 first_token, i16 token_end) {
    SHELL_CL* cl = r.cl;
    if (cl->run_all) {
        for (i16 i = 0; i < r.count; ++i)
            if (r.tests[i].skip == 0 && run_one(r, i)) return true;
        return false;
    }
    for (i16 t = first_token; t < token_end && t < shell_arg_count; ++t) {
        const char* token = shell_arg_list[t];
        if (token == nullptr) continue;
        if (token[0] == '-' || token[0] == '/' || token[0] == '*' || token[0] == '^') continue;
        i16 lower = 0, upper = 0;
        if (shell_parse_test_range(token, r.count, &lower, &upper)) {
            for (i16 n = lower; n <= upper; ++n)
                if (r.tests[n - 1].skip == 0 && run_one(r, n - 1)) return true;
            continue;
        }
        i16 n = 0;
        if (shell_is_number(token)) {
            long v = std::strtol(token, nullptr, 10);
            if (v >= 1 && v <= r.count) n = static_cast<i16>(v);
        }
        if (n == 0) n = shell_find_test_by_name(token, r.tests, r.count);
        if (n >= 1 && n <= r.count && r.tests[n - 1].skip == 0 && run_one(r, n - 1)) return true;
    }
    return false;
}

// Suite passes over tests [first, last] of the table, skip flags not looked at.
void run_menu_choice(const RunContext& r, i16 first, i16 last) {
    SHELL_CL* cl = r.cl;
    for (cl->var.suite_passes = 0; cl->var.suite_passes < cl->var.suite_repeat;) {
        bool stop = false;
        for (i16 i = first; i <= last && !stop; ++i) stop = run_one(r, i);
        ++cl->var.suite_passes;
        if (stop) {
            cl->stopped = 1;
            break;
        }
    }
}

// The directory part of a path: up to and including its last '\', else its
// last ':', else nothing.
size_t directory_length(const char* path) {
    const char* cut = std::strrchr(path, '\\');
    if (cut == nullptr) cut = std::strrchr(path, ':');
    return cut == nullptr ? 0 : static_cast<size_t>(cut - path) + 1;
}

// A pass-status stream of the run; one that cannot be opened fails the run.
FILE* open_pass_stream(SHELL_CL* cl, const char* ext) {
    FILE* f = shell_open_pass_file(cl->var.chk_base, ext, "w+");
    if (f == nullptr) shell_output_failed(cl, (std::string(cl->var.chk_base) + "." + ext).c_str());
    return f;
}

// Closed after the run: a write that failed on the way fails the run.
void close_pass_stream(SHELL_CL* cl, FILE* f, const char* ext) {
    if (f == nullptr) return;
    const bool error = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || error) shell_output_failed(cl, (std::string(cl->var.chk_base) + "." + ext).c_str());
}

void build_chk_base(SHELL_CL* cl, const char* chk_name) {
    char* base = cl->var.chk_base;
    const size_t size = sizeof cl->var.chk_base;
    size_t dir = directory_length(cl->var.program_dir);
    if (dir >= size) dir = size - 1;
    std::memcpy(base, cl->var.program_dir, dir);
    base[dir] = 0;
    size_t stem = std::strcspn(chk_name, ".");
    if (stem > size - 1 - dir) stem = size - 1 - dir;
    std::memcpy(base + dir, chk_name, stem);
    base[dir + stem] = 0;
}

void print_mtrr_state(SHELL_CL* cl) {
    if (shell_driver_services.wc_state == nullptr) return;
    SHELL_MTRR_STATE s{};
    shell_driver_services.wc_state(&s);
    FILE* log = cl->var.log;
    shell_log_printf(log, LOG_BOTH, "mtrr_cpu_vendor %s\n", s.cpu_vendor != nullptr ? s.cpu_vendor : "");
    shell_log_printf(log, LOG_BOTH, "mtrr_index %08X\n", s.index);
    shell_log_printf(log, LOG_BOTH, "mtrr_base0 %08X\n", s.base0);
    shell_log_printf(log, LOG_BOTH, "mtrr_base1 %08X\n", s.base1);
    shell_log_printf(log, LOG_BOTH, "mtrr_mask0 %08X\n", s.mask0);
    shell_log_printf(log, LOG_BOTH, "mtrr_mask1 %08X\n", s.mask1);
    shell_log_printf(log, LOG_BOTH, "mtrr_base0_saved %08X\n", s.base0_saved);
    shell_log_printf(log, LOG_BOTH, "mtrr_base1_saved %08X\n", s.base1_saved);
    shell_log_printf(log, LOG_BOTH, "mtrr_mask0_saved %08X\n", s.mask0_saved);
    shell_log_printf(log, LOG_BOTH, "mtrr_mask1_saved %08X\n", s.mask1_saved);
    shell_log_printf(log, LOG_BOTH, "wc_base %08X\n", s.wc_base);
    shell_log_printf(log, LOG_BOTH, "wc_size %08X\n", s.wc_size);
}

// The steps of one call of the driver.  Each step that undoes an earlier
// one reads what that one kept in the call's record.
struct DriverCall {
    SHELL_CL* cl;
    QRL_CFG* cfg;
    RunContext run;
    // The bridge's own Fast Write setting, put back after the run.
    i16 bridge_fw = 0;
};

// The pass status files are kept only for dual-CRTC tests with reference data.
void keep_pass_files_only_for_pairs(DriverCall& d) {
    SHELL_CL* cl = d.cl;
    if (!cl->aux_files) return;
    bool any = false;
    for (i16 i = 0; i < d.run.count && !any; ++i)
        any = (d.run.tests[i].flags & TEST_KIND_MASK) == TEST_KIND_PAIRS && d.run.refs != nullptr &&
              d.run.refs[i] != nullptr;
    if (!any) cl->aux_files = 0;
}

void write_combining_on(DriverCall& d) {
    const SHELL_DRIVER_SERVICES& svc = shell_driver_services;
    if (!d.cl->wc) return;
    QRL_delay_ms(50);
    if (svc.wc_set != nullptr) svc.wc_set(d.cfg->mem_aper_base, d.cfg->mem_size);
    QRL_delay_ms(50);
    if (d.cl->debug) print_mtrr_state(d.cl);
}

// Fast Write on with `fw`; false when the adapter refuses it, which fails the
// run before any test.
bool fast_write_on(DriverCall& d) {
    const SHELL_DRIVER_SERVICES& svc = shell_driver_services;
    SHELL_CL* cl = d.cl;
    if (!cl->fw) return true;
    if (cl->fw_force) {
        d.bridge_fw = svc.bridge_reports_fw != nullptr ? svc.bridge_reports_fw() : 0;
        if (svc.force_bridge_fw != nullptr) svc.force_bridge_fw(1);
    }
    if (svc.set_fw != nullptr && svc.set_fw(1) != 0) return true;
    if (cl->fw_force && svc.force_bridge_fw != nullptr) svc.force_bridge_fw(d.bridge_fw);
    shell_log_printf(cl->var.log, LOG_BOTH, "Error: Fast Write not supported!\n");
    cl->failure = 1;  // the run fails: exit 1 and no "PASS"
    if (!cl->nw) wait_key_1(1);
    return false;
}

// Fast Write alone turned AGP on; the tests run as on a PCI system.
void agp_off_unless_asked(DriverCall& d) {
    if (!d.cl->agp_option_seen) d.cl->agp = 0;
}

// The ".aux" and ".out" streams.  The ".tmp" and ".ret" that an earlier run
// merged are gone first: the summary reads only what this run's merge writes.
void open_pass_streams(DriverCall& d) {
    SHELL_CL* cl = d.cl;
    if (!cl->aux_files) return;
    build_chk_base(cl, d.run.chk_name);
    shell_remove_pass_file(cl->var.chk_base, "tmp");
    shell_remove_pass_file(cl->var.chk_base, "ret");
    cl->var.aux = open_pass_stream(cl, "aux");
    cl->var.out = open_pass_stream(cl, "out");
}

// The AGP window: off, or in the upper half of video memory.
void place_agp_window(DriverCall& d) {
    SHELL_CL* cl = d.cl;
    agp_aper_offset_saved = false;
    if (!cl->agp) {
        saved_mc_agp_location = QRL_regr32(qrl_reg::MC_AGP_LOCATION);
        QRL_regw32(qrl_reg::MC_AGP_LOCATION, 0xFFFF);
    } else if (cl->mf_agp_align && !QRL_cap(is_igp1) && !QRL_cap(is_igp2) &&
               QRL_regr32(qrl_reg::CONFIG_APER_SIZE) <= 0x2000000) {
        const u32 half = d.cfg->mem_size / 2;
        QRL_set_fb_rgn(0, half);
        QRL_set_agp_rgn(half, half);
        saved_agp_aper_offset = d.cfg->agp_aper_offset;
        agp_aper_offset_saved = true;
        d.cfg->agp_aper_offset = half;
    }
}

// The command-line selection, as many suite passes as asked or until a test
// stops the run.
void run_selection_passes(DriverCall& d, i16 first_token, i16 token_end) {
    SHELL_CL* cl = d.cl;
    for (cl->var.suite_passes = 0; cl->var.suite_passes < cl->var.suite_repeat;) {
        const bool stop = run_selection(d.run, first_token, token_end);
        ++cl->var.suite_passes;
        if (stop) {
            cl->stopped = 1;
            break;
        }
    }
}

// The menu's choices until it is left: all tests, or one, each followed by
// its report and the operator's '1' key.
void run_menu(DriverCall& d, u16 text_mode, const char* title, const char* version, SHELL_REPORT_FN report) {
    const SHELL_DRIVER_SERVICES& svc = shell_driver_services;
    const RunContext& run = d.run;
    i16 page = 0;
    for (;;) {
        i16 next_page = page;
        const i16 choice =
            svc.menu != nullptr ? svc.menu(text_mode, page, &next_page, run.count, title, version, run.tests) : 0;
        page = next_page;
        if (choice == 0) break;
        if (choice == -1) {
            run_menu_choice(run, 0, static_cast<i16>(run.count - 1));
            if (report != nullptr)
                for (i16 i = 0; i < run.count; ++i) report(d.cl, run.tests, run.modes, i);
        } else if (choice > 0 && choice <= run.count) {
            run_menu_choice(run, static_cast<i16>(choice - 1), static_cast<i16>(choice - 1));
            shell_set_text_mode(text_mode);
            if (report != nullptr) report(d.cl, run.tests, run.modes, static_cast<i16>(choice - 1));
        }
        wait_key_1(1);
    }
}

void restore_agp_window(DriverCall& d) {
    if (d.cl->agp) {
        if (agp_aper_offset_saved) d.cfg->agp_aper_offset = saved_agp_aper_offset;
        agp_aper_offset_saved = false;
        saved_agp_aper_offset = 0;
    } else {
        QRL_regw32(qrl_reg::MC_AGP_LOCATION, saved_mc_agp_location);
    }
}

void close_and_merge_pass_streams(DriverCall& d) {
    const SHELL_DRIVER_SERVICES& svc = shell_driver_services;
    SHELL_CL* cl = d.cl;
    if (!cl->aux_files) return;
    close_pass_stream(cl, cl->var.aux, "aux");
    close_pass_stream(cl, cl->var.out, "out");
    cl->var.aux = nullptr;
    cl->var.out = nullptr;
    if (svc.merge_aux != nullptr) svc.merge_aux(cl, d.run.tests, d.run.count);
    if (svc.merge_out != nullptr) svc.merge_out(cl, d.run.tests, d.run.count);
}

// Fast Write off again, with the bridge's own setting and AGP as they were.
void fast_write_off(DriverCall& d) {
    const SHELL_DRIVER_SERVICES& svc = shell_driver_services;
    SHELL_CL* cl = d.cl;
    if (cl->skipagpdisable != 0 || !cl->fw) return;
    if (svc.set_fw != nullptr) svc.set_fw(0);
    if (cl->fw_force && svc.force_bridge_fw != nullptr) svc.force_bridge_fw(d.bridge_fw);
    if (!cl->agp_option_seen) cl->agp = 1;
}

void write_combining_off(DriverCall& d) {
    const SHELL_DRIVER_SERVICES& svc = shell_driver_services;
    if (!d.cl->wc) return;
    QRL_delay_ms(50);
    if (svc.wc_restore != nullptr) svc.wc_restore();
    QRL_delay_ms(50);
}

// A run whose selection ran no test in any mode (every test excluded, every
// mode skipped, a decoder that is not there) tested nothing: the shell's
// close ends it as a failure, without "PASS", whatever its lines say.
void note_whether_anything_was_tested(DriverCall& d) {
    d.cl->tested_nothing = shell_some_mode_tested(d.run.tests, d.run.count) ? 0 : 1;
}

}  // namespace

i16 shell_run_tests(SHELL_CL* cl, const ProgramStart& p, const ProgramRun& run) {
    const SHELL_DISPATCH_FN dispatch = p.dispatch != nullptr ? p.dispatch : shell_run_test;
    const SHELL_REPORT_FN report = p.report != nullptr ? p.report : shell_report_results;
    DriverCall d{cl, QRL_cfgptr,
                 RunContext{cl, p.tests, mode_table, font_8x14(), p.test_count, dispatch, p.filter, p.refs, p.chk_name}};
    keep_pass_files_only_for_pairs(d);
    write_combining_on(d);
    if (!fast_write_on(d)) return 1;
    agp_off_unless_asked(d);
    open_pass_streams(d);
    place_agp_window(d);

    cl->stopped = 0;
    if (run.selection_flag == 1)
        run_selection_passes(d, run.first_selection, run.token_count);
    else
        run_menu(d, run.text_mode, run.title, p.version, report);

    restore_agp_window(d);
    close_and_merge_pass_streams(d);
    fast_write_off(d);
    write_combining_off(d);
    note_whether_anything_was_tested(d);
    return cl->stopped;
}

i16 shell_run_test(SHELL_CL* cl, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                   i16 count, QRL_UDWORD** refs, const char* chk_name, SHELL_FILTER_FN filter) {
    TEST_ENTRY& test = tests[index];
    if (cl->fclks) shell_save_pll_state();
    shell_mark_test_start(test.error_id, cl);

    const u16 kind = test.flags & TEST_KIND_MASK;
    SHELL_DISPATCH_FN runner = nullptr;
    if (QRL_cfgptr->dualcrtc == nullptr)
        runner = shell_runners.single;
    else if (kind == 0)
        runner = shell_runners.mode_list;
    else if (kind == TEST_KIND_ROUTED)
        runner = shell_runners.routed;
    else if (kind == TEST_KIND_PAIRS)
        runner = shell_runners.dualcrtc;
    // Kind 0x300 selects no runner: the test is not run and the run goes on.

    MODE_PAIRS* pairs = kind == TEST_KIND_PAIRS && test.keys != nullptr ? reinterpret_cast<MODE_PAIRS*>(test.keys) : nullptr;
    auto pair_count = [&]() {
        int n = 0;
        while (pairs->crtc1_keys[n] != -1 && pairs->crtc2_keys[n] != -1) ++n;
        return n;
    };
    if (pairs != nullptr)
        for (int p = 0, n = pair_count(); p < n; ++p) pairs->routing[p] &= ~0xF000;

    const i16 result =
        runner != nullptr ? runner(cl, tests, modes, font, index, count, refs, chk_name, filter) : 1;

    if (pairs != nullptr && cl->aux_files && cl->var.out != nullptr) {
        std::vector<i16> codes(static_cast<size_t>(pair_count()));
        for (size_t p = 0; p < codes.size(); ++p) codes[p] = static_cast<i16>((pairs->routing[p] >> 12) & 0xF);
        shell_write_status_group(cl->var.out, index, codes.data(), static_cast<int>(codes.size()), "\n\n");
    }

    if (cl->fclks) shell_restore_pll_state();
    return result;
}

void shell_mark_test_start(const char* error_id, SHELL_CL* cl) {
    if (cl->hang_tracking)
        plat_outp(static_cast<u16>(cl->post_port), shell_hangid_post_code(cl, error_id));
    shell_status_hang_marker(cl, error_id);
}

void shell_save_pll_state() {
    if (!pll_chip()) return;
    for (int i = 0; i < 6; ++i) saved_pll[i] = QRL_pllr32(PLL_SAVED[i]);
    saved_pll[6] = QRL_regr32(qrl_reg::TV_MASTER_CNTL);
    QRL_pllw32(qrl_pll::CLK_PIN_CNTL, saved_pll[0] & 0xFFF7FFFFu);
    QRL_pllw32(qrl_pll::PIXCLKS_CNTL, saved_pll[1] & 0xFFFF073Fu);
    QRL_pllw32(qrl_pll::MCLK_CNTL, saved_pll[2] | 0x003F0000u);
    QRL_pllw32(qrl_pll::SCLK_CNTL, saved_pll[3] | 0xFFFFFFF8u);
    QRL_pllw32(qrl_pll::SCLK_MORE_CNTL, (saved_pll[4] & 0xFFFF0FFFu) | 0x00000707u);
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, (saved_pll[5] & 0xFFFFFF3Fu) | 0x000C0000u);
    QRL_regw32(qrl_reg::TV_MASTER_CNTL, saved_pll[6] & 0xBFFFFFFFu);
}

void shell_restore_pll_state() {
    if (!pll_chip()) return;
    for (int i = 0; i < 6; ++i) QRL_pllw32(PLL_SAVED[i], saved_pll[i]);
    QRL_regw32(qrl_reg::TV_MASTER_CNTL, saved_pll[6]);
}

i16 shell_bios_mode_number(i16 xres, i16 yres) {
    static const struct {
        i16 x, y, mode;
    } modes[] = {
        {640, 400, 0xE1},   {320, 200, 0xE2},   {320, 240, 0xE3},   {512, 384, 0xE4},  {400, 300, 0xE5},
        {640, 350, 0xE6},   {720, 480, 0xE7},   {848, 480, 0xE8},   {720, 576, 0xE9},  {640, 480, 0x12},
        {800, 600, 0x6A},   {1024, 768, 0x55},  {1280, 1024, 0x83}, {1600, 1200, 0x84}, {1400, 1050, 0x85},
    };
    for (const auto& m : modes)
        if (m.x == xres && m.y == yres) return m.mode;
    return 0;
}
