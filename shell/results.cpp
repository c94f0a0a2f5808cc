#include "shell/results.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "display/dualcrtc_services.h"
#include "shell/errors.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/pcilib.h"
#include "shell/runner.h"
#include "shell/driver.h"
#include "shell/modes.h"
#include "shell/pass_status.h"
#include "shell/status_file.h"
#include "shell/strutil.h"

SHELL_RESULTS_SERVICES shell_results_services = {};

void results_reset_state() { shell_results_services = SHELL_RESULTS_SERVICES{}; }

namespace {

struct Counts {
    int passed = 0, skipped = 0, failures = 0, mode_set = 0, not_installed = 0, not_ready = 0, not_available = 0,
        timeouts = 0, aborted = 0, not_visited = 0, visited = 0;
    void add(i16 status) {
        switch (status) {
            case MR_PASSED: ++passed; break;
            case MR_SKIPPED: ++passed; ++skipped; break;
            case MR_FAILURE:
            case MR_FAILURE_BUFFERED: ++failures; break;
            case MR_MODE_SET_ERROR: ++mode_set; break;
            case MR_NOT_INSTALLED: ++not_installed; break;
            case MR_NOT_READY: ++not_ready; break;
            case MR_NOT_AVAILABLE: ++not_available; break;
            case MR_TIMEOUT: ++timeouts; break;
            default: break;  // 0, 7 and unknown statuses count nowhere
        }
    }
    // The test was run in some mode and judged there: passed or failed, a
    // skip not counted.
    bool tested() const { return passed > skipped || failures > 0 || mode_set > 0 || timeouts > 0; }
};

FILE* log_of(SHELL_CL* c) { return c->var.log; }

// The verdict words go to the ".pcd" stream with `pcdr`, else to screen and log.
void verdict(SHELL_CL* c, const char* word) {
    if (c->pcdr) {
        if (c->var.pcd) std::fprintf(c->var.pcd, "%s", word);
    } else {
        shell_log_printf(log_of(c), LOG_BOTH, "%s", word);
    }
}

// The keys the single-output listing walks: a routed test's key list, a
// mode-pair test's CRTC1 keys (as the single-output runner ran them).
const i32* key_list(const TEST_ENTRY& t) {
    if ((t.flags & TEST_KIND_MASK) == TEST_KIND_ROUTED && t.keys) return *reinterpret_cast<i32* const*>(t.keys);
    if ((t.flags & TEST_KIND_MASK) == TEST_KIND_PAIRS && t.keys) return *reinterpret_cast<i32* const*>(t.keys);
    return t.keys;
}

// "  %4d x %4d - %2d bpp (%3d Hz): " or, without the refresh,
// "  %4d x %4d - %2d bpp         : ", with the pixel-format suffix.
void mode_text(char* out, size_t size, const char* lead, const MODE_ENTRY& m, bool refresh, const char* tail) {
    if (refresh)
        std::snprintf(out, size, "%s%4d x %4d - %2d%s bpp (%3d Hz)%s", lead, m.xres, m.yres, m.bpp,
                      modelist_format_suffix(m.variant), m.refresh, tail);
    else
        std::snprintf(out, size, "%s%4d x %4d - %2d%s bpp         %s", lead, m.xres, m.yres, m.bpp,
                      modelist_format_suffix(m.variant), tail);
}

// The error line of a failed test, with the very-bad-pixel mark and the
// room-temperature suffix.
void error_id_text(const SHELL_CL* c, const char* errid, char* out, size_t size) {
    char id[16];
    std::snprintf(id, sizeof id, "%s", errid ? errid : "");
    if (c->vbpixthres && c->var.vbpix_max > c->var.vbpix_thres && std::strlen(id) >= 4) {
        char& d = id[3];
        d = static_cast<char>(d + ((d == '0' || d == '1') ? 8 : 15));
    }
    std::snprintf(out, size, "%s%s", id, c->roomtemp ? "G" : "");
}

// Header and verdict shared by both listings.  Returns -1 when the mode
// lines follow, else the function's result.
int header_and_verdict(SHELL_CL* c, const TEST_ENTRY& t, i16 index, const Counts& n, bool* mode_lines,
                       bool dual) {
    *mode_lines = false;
    if (n.visited == 0 && !c->e) return 0;
    // With `ps` the status file carries the verdict of a passing test; when
    // it cannot be written the listing shows it instead.
    if (c->ps && !shell_status_unwritable(c) && n.failures == 0 && n.mode_set == 0 && n.timeouts == 0)
        return 1;
    shell_log_printf(log_of(c), LOG_BOTH, "[%-3d] %s                     : ", index + 1, t.description);
    std::fflush(stdout);
    if (n.visited == 0) {
        verdict(c, "TEST NOT RUN\n");
        return 1;
    }
    if (n.not_ready > 0) {
        verdict(c, "TEST NOT READY\n");
        return 1;
    }
    if (n.failures || n.mode_set || n.timeouts) {
        char id[24], line[64];
        error_id_text(c, t.error_id, id, sizeof id);
        std::snprintf(line, sizeof line, "    Error ID %s", id);
        if (c->pcdr) {
            if (c->var.pcd) std::fprintf(c->var.pcd, "%s\n", "FAIL");
            shell_log_printf(log_of(c), LOG_BOTH, "%s\n", line);
        } else {
            shell_print_highlighted(c, "FAIL", 1, 0);
            shell_print_highlighted(c, line, 0, 1);
        }
        if (!c->ps) {
            *mode_lines = true;
            return -1;
        }
        // A status file that cannot be written is reported by the write;
        // the test was still listed.
        shell_status_test_error(c, id);
        return 1;
    }
    if (n.passed > 0) {
        verdict(c, n.skipped == n.passed ? "SKIPPED\n" : "PASS\n");
        *mode_lines = c->e != 0;
        return *mode_lines ? -1 : 1;
    }
    if (dual && n.aborted > 0) {
        verdict(c, "ABORTED\n");
        *mode_lines = true;
        return -1;
    }
    verdict(c, "MODE NOT INSTALLED\n");
    *mode_lines = true;
    return -1;
}

// The words after the mode text of a status; null prints nothing at all.
const char* status_text(const SHELL_CL* c, i16 status) {
    switch (status) {
        case MR_NOT_EXECUTED: return "TEST NOT EXECUTED\n";
        case MR_PASSED: return "TEST PASSED\n";
        case MR_FAILURE:
        case MR_FAILURE_BUFFERED: return "TEST FAILURE\n";
        case MR_MODE_SET_ERROR: return "MODE SET ERROR\n";
        case MR_NOT_INSTALLED: return "MODE NOT INSTALLED\n";
        case MR_NOT_READY: return "TEST NOT READY\n";
        case MR_NOT_AVAILABLE: return "MODE NOT AVAILABLE\n";
        case MR_TIMEOUT: return "ENGINE FIFO/IDLE TIMEOUT\n";
        case MR_SKIPPED: return c->fullreport ? "TEST SKIPPED\n" : nullptr;
        default: return nullptr;  // 7 and unknown statuses
    }
}

i32 modelist_row(const SHELL_CL* c, MODE_ENTRY* modes, i32 key) {
    i32 row = modelist_find_key(key);
    if (c->crtc_pick) row = modelist_find_picked(modes, row);
    return row;
}

constexpr long TMP_READ_BUDGET = 16L << 20;

// The detail lines of a failed pair in ".tmp": the first "s1::" and "s2::"
// lines of the block "****Test <test> - Modelist <pair>", without prefix.
void tmp_details(FILE* tmp, int test, int pair, std::string* s1, std::string* s2) {
    s1->clear();
    s2->clear();
    if (!tmp) return;
    std::rewind(tmp);
    // Whole lines (the merge writes them up to 511 characters long), within
    // a budget so that no file keeps the summary reading.
    long budget = TMP_READ_BUDGET;
    bool in_block = false;
    std::string text;
    for (;;) {
        text.clear();
        int ch = EOF;
        while (budget > 0 && (ch = std::getc(tmp)) != EOF && ch != '\n') {
            text += static_cast<char>(ch);
            --budget;
        }
        if (ch == EOF && text.empty()) break;
        const char* line = text.c_str();
        int t = -1, p = -1;
        if (std::strncmp(line, "****", 4) == 0) {
            in_block = std::sscanf(line, "****Test %i - Modelist %i", &t, &p) == 2 && t == test && p == pair;
            continue;
        }
        if (!in_block) continue;
        text.resize(std::strcspn(line, "\r\n"));
        if (text.compare(0, 4, "s1::") == 0 && s1->empty()) *s1 = text.substr(4);
        if (text.compare(0, 4, "s2::") == 0 && s2->empty()) *s2 = text.substr(4);
    }
}

// Reads the ".ret" group of one test, one line ahead across tests (the
// groups are in test order).  True when the test had a group.
bool ret_group(StatusGroupReader* ret, int test, std::vector<i16>* codes) {
    codes->clear();
    if (ret == nullptr) return false;
    int n = 0;
    while (ret->peek(&n) && n < test) ret->take(nullptr);
    if (!ret->peek(&n) || n != test) return false;
    i16 group[PASS_STATUS_CODES] = {};
    codes->assign(group, group + ret->take(group));
    return true;
}

// The modes of a test's key list that the runner visited, by their status.
Counts mode_counts(const TEST_ENTRY& t) {
    Counts n;
    for (const i32* k = key_list(t); k && *k != MODE_KEY_END && t.results; ++k) {
        const MODE_RESULT& r = t.results[*k % 1000];
        if ((r.flags & 0xF) == 1) {
            ++n.visited;
            n.add(r.status);
        } else {
            ++n.not_visited;
        }
    }
    return n;
}

// A mode-pair test has its pairs' results in the routing words.
bool pairs_listed(const TEST_ENTRY& t) {
    const auto* pairs = reinterpret_cast<const MODE_PAIRS*>(t.keys);
    return pairs && pairs->crtc1_keys && pairs->crtc2_keys && pairs->routing && t.results;
}

// The pairs the runner visited, by the result nibble of their routing word.
Counts pair_counts(const TEST_ENTRY& t) {
    const auto* pairs = reinterpret_cast<const MODE_PAIRS*>(t.keys);
    Counts n;
    for (int p = 0; pairs->crtc1_keys[p] != MODE_KEY_END && pairs->crtc2_keys[p] != MODE_KEY_END; ++p) {
        const MODE_RESULT& r1 = t.results[pairs->crtc1_keys[p] % 1000];
        const MODE_RESULT& r2 = t.results[pairs->crtc2_keys[p] % 1000];
        if ((r1.flags & 0xF) != 1 && (r2.flags & 0xF) != 1) {
            ++n.not_visited;
            continue;
        }
        ++n.visited;
        const i16 nibble = static_cast<i16>((static_cast<u32>(pairs->routing[p]) >> 12) & 0xF);
        if (nibble == MR_STOPPED)
            ++n.aborted;
        else
            n.add(nibble);
    }
    return n;
}

// A test is listed by pairs where the listing takes it so.
bool listed_by_pairs(const TEST_ENTRY& t) {
    return dualcrtc_present() && (t.flags & TEST_KIND_MASK) == TEST_KIND_PAIRS;
}

}  // namespace

bool shell_some_mode_tested(const TEST_ENTRY* tests, i16 count) {
    for (i16 i = 0; i < count; ++i) {
        const TEST_ENTRY& t = tests[i];
        if (listed_by_pairs(t) ? pairs_listed(t) && pair_counts(t).tested() : mode_counts(t).tested()) return true;
    }
    return false;
}

void shell_print_highlighted(SHELL_CL* c, const char* text, i16 blink, i16 first_plain) {
    if (QRL_cfgptr && QRL_cfgptr->ikos) return;
    REGS r{};
    r.h.ah = 0x03;
    int386(0x10, &r, &r);
    const u8 row = r.h.dh, col = r.h.dl;
    shell_log_printf(log_of(c), LOG_BOTH, "%s", text);
    std::fflush(stdout);
    // Where the screen's characters show on the console as they are written
    // (a terminal), the repaint in colour would show the text there a
    // second time: the printed text stands alone.
    if (plat_screen_writes_on_console()) {
        shell_log_printf(log_of(c), LOG_BOTH, "\n");
        return;
    }
    r = REGS{};
    r.h.ah = 0x02;
    r.h.dh = row;
    r.h.dl = col;
    int386(0x10, &r, &r);
    for (size_t i = 0; text[i]; ++i) {
        REGS w{};
        w.h.ah = 0x09;
        w.h.al = static_cast<u8>(text[i]);
        w.h.bl = (i == 0 && first_plain == 1) ? 0x07 : blink == 1 ? 0x8C : 0x0C;
        w.w.cx = 1;
        int386(0x10, &w, &w);
        w = REGS{};
        w.h.ah = 0x02;
        w.h.dh = row;
        w.h.dl = static_cast<u8>(col + i + 1);
        int386(0x10, &w, &w);
    }
    shell_log_printf(log_of(c), LOG_BOTH, "\n");
}

i16 shell_print_test_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index) {
    const TEST_ENTRY& t = tests[index];
    const i32* keys = key_list(t);
    const Counts n = mode_counts(t);
    bool lines = false;
    int result = header_and_verdict(c, t, index, n, &lines, false);
    if (result >= 0) return static_cast<i16>(result);

    i32 previous = -1;
    for (const i32* k = keys; k && *k != MODE_KEY_END && t.results; ++k) {
        const i32 row = modelist_row(c, modes, *k);
        if (c->crtc_pick && row == previous) continue;
        previous = row;
        const MODE_RESULT& r = t.results[*k % 1000];
        const char* words = status_text(c, r.status);
        if (!words) continue;
        char text[96];
        const bool refresh = r.status != MR_MODE_SET_ERROR && r.status != MR_NOT_INSTALLED;
        mode_text(text, sizeof text, "  ", modes[row], refresh, ": ");
        shell_log_printf(log_of(c), LOG_BOTH, "%s%s", text, words);
        if (r.status == MR_FAILURE) {
            shell_log_printf(log_of(c), LOG_BOTH, "%s\n", r.detail_line);
        } else if (r.status == MR_FAILURE_BUFFERED) {
            i32 entries = disperr_get_current_entry();
            if (entries > disperr_get_max_entries()) entries = disperr_get_max_entries();
            for (i32 e = 0; e < entries; ++e)
                shell_log_printf(log_of(c), LOG_BOTH, "%s\n", disperr_get_entry(e).detail_line);
        }
    }
    return 1;
}

i16 shell_print_test_results_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index) {
    const TEST_ENTRY& t = tests[index];
    const auto* pairs = reinterpret_cast<const MODE_PAIRS*>(t.keys);
    if (!pairs_listed(t)) return 0;
    const Counts n = pair_counts(t);
    bool lines = false;
    int result = header_and_verdict(c, t, index, n, &lines, true);
    if (result >= 0) return static_cast<i16>(result);

    static const char* const dest[4] = {"OFF", "CRTC1", "CRTC2", "DEFAULT CRTC"};
    // An LCD field of 3 has no text: the line ends after the last output.
    static const char* const lcd[4] = {" (LCD EXPANDED MODE)", " (LCD NON-EXPANDED MODE)", " (LCD DEFAULT MODE)",
                                       ""};
    const bool six = QRL_cfgptr && (QRL_cap(is_pardo) || QRL_cap(is_kessik_lum));
    for (int p = 0; pairs->crtc1_keys[p] != MODE_KEY_END && pairs->crtc2_keys[p] != MODE_KEY_END; ++p) {
        const u32 w = static_cast<u32>(pairs->routing[p]);
        const i16 nibble = static_cast<i16>((w >> 12) & 0xF);
        char crt[24], tv[24], ext_tv[24], tmds[24], ext_tmds[24], lvds[24];
        std::snprintf(crt, sizeof crt, "CRT:%s", dest[w & 3]);
        if (w & 0xC00)
            std::snprintf(tv, sizeof tv, "TVCRT2:%s", dest[(w >> 10) & 3]);
        else
            std::snprintf(tv, sizeof tv, "TV:%s", dest[(w >> 2) & 3]);
        std::snprintf(ext_tv, sizeof ext_tv, "EXTTV:%s", dest[(w >> 18) & 3]);
        std::snprintf(tmds, sizeof tmds, "TMDS:%s", dest[(w >> 4) & 3]);
        std::snprintf(ext_tmds, sizeof ext_tmds, "EXTTMDS:%s", dest[(w >> 16) & 3]);
        std::snprintf(lvds, sizeof lvds, "LVDS:%s", dest[(w >> 6) & 3]);
        if (six)
            shell_log_printf(log_of(c), LOG_BOTH, "  %s , %s , %s , %s , %s , %s%s\n", crt, tv, ext_tv, tmds,
                             ext_tmds, lvds, lcd[(w >> 8) & 3]);
        else
            shell_log_printf(log_of(c), LOG_BOTH, "  %s , %s , %s , %s , %s%s\n", crt, tv, tmds, ext_tmds, lvds,
                             lcd[(w >> 8) & 3]);
        const MODE_ENTRY& m1 = modes[modelist_row(c, modes, pairs->crtc1_keys[p])];
        const MODE_ENTRY& m2 = modes[modelist_row(c, modes, pairs->crtc2_keys[p])];
        const bool refresh = nibble != MR_MODE_SET_ERROR && nibble != MR_NOT_INSTALLED;
        const char* words = nibble == MR_STOPPED ? "TEST ABORTED\n" : status_text(c, nibble);
        if (nibble == MR_SKIPPED) words = "TEST SKIPPED\n";
        if (!words) words = "TEST NOT EXECUTED\n";
        char text[96];
        std::string s1, s2;
        if (nibble == MR_FAILURE) tmp_details(c->var.aux, index, p, &s1, &s2);
        mode_text(text, sizeof text, "   CRTC1:", m1, refresh, ": ");
        shell_log_printf(log_of(c), LOG_BOTH, "%s%s", text, words);
        if (!s1.empty()) shell_log_printf(log_of(c), LOG_BOTH, "    %s\n", s1.c_str());
        mode_text(text, sizeof text, "   CRTC2:", m2, true, "");
        shell_log_printf(log_of(c), LOG_BOTH, "%s\n", text);
        if (!s2.empty()) shell_log_printf(log_of(c), LOG_BOTH, "    %s\n", s2.c_str());
    }
    return 1;
}

i16 shell_report_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 index) {
    if (listed_by_pairs(tests[index])) return shell_print_test_results_dualcrtc(c, tests, modes, index);
    return shell_print_test_results(c, tests, modes, index);
}

namespace {

// The pass status files of earlier runs (".tmp" with failed pairs' details,
// ".ret" with merged pair results), read while the tests are listed.
void open_merged_results(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    if (!c->aux_files || !v.chk_base[0]) return;
    v.aux = shell_open_pass_file(v.chk_base, "tmp", "r");
    v.out = shell_open_pass_file(v.chk_base, "ret", "r");
}

// Read once, then removed.
void close_merged_results(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    if (!c->aux_files || !v.chk_base[0]) return;
    if (v.aux) {
        std::fclose(v.aux);
        v.aux = nullptr;
        shell_remove_pass_file(v.chk_base, "tmp");
    }
    if (v.out) {
        std::fclose(v.out);
        v.out = nullptr;
        shell_remove_pass_file(v.chk_base, "ret");
    }
}

// The heading: chip, memory, the AGP sizes when a window was configured,
// and the suite's passes.
void print_summary_heading(SHELL_CL* c, FILE* log) {
    SHELL_VAR& v = c->var;
    shell_log_printf(log, LOG_BOTH, "TEST RESULT SUMMARY:\n");
    shell_log_printf(log, LOG_BOTH, "====================\n");
    char chip[3];
    QRL_chip_id_text(QRL_cfgptr->chip_type, chip);
    shell_log_printf(log, LOG_BOTH, "Brix6 %s detected.\n", chip);
    shell_log_printf(log, LOG_BOTH, "%dM video memory.\n", static_cast<int>(QRL_cfgptr->mem_size / 1048576));
    if (c->agp && v.agp_window_configured) {
        auto size_text = [](i16 code, char* buf, size_t n) -> const char* {
            if (shell_results_services.agp_aperture_text) return shell_results_services.agp_aperture_text(code);
            std::snprintf(buf, n, "%d", code);
            return buf;
        };
        char a[16], b[16];
        shell_log_printf(log, LOG_BOTH, "AGP system size = %s\n", size_text(v.agp_aper_code, a, sizeof a));
        shell_log_printf(log, LOG_BOTH, "AGP window size = %s\n", size_text(v.agp_window_code, b, sizeof b));
    }
    shell_log_printf(log, LOG_BOTH, "Test suite ran %ld of %ld times.\n", static_cast<long>(v.suite_passes),
                     static_cast<long>(v.suite_repeat));
}

// Every test's block; the merged pair results of the run go into the
// routing words first.
void list_test_results(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 count, FILE* log) {
    SHELL_VAR& v = c->var;
    shell_log_printf(log, LOG_BOTH, "Checking test status array ...\n");
    disperr_save_current_entry();
    int silent = 0;
    std::optional<StatusGroupReader> ret;
    if (v.out) ret.emplace(v.out);
    std::vector<i16> codes;
    for (i16 i = 0; i < count; ++i) {
        const auto* pairs = reinterpret_cast<const MODE_PAIRS*>(tests[i].keys);
        if (ret_group(ret ? &*ret : nullptr, i, &codes) && (tests[i].flags & TEST_KIND_MASK) == TEST_KIND_PAIRS && pairs &&
            pairs->crtc1_keys && pairs->routing) {
            for (size_t p = 0; p < codes.size() && pairs->crtc1_keys[p] != MODE_KEY_END; ++p)
                pairs->routing[p] = static_cast<i32>((static_cast<u32>(pairs->routing[p]) & ~0xF000u) |
                                                     (static_cast<u32>(codes[p]) & 0xF) << 12);
        }
        if (shell_report_results(c, tests, modes, i) == 0) ++silent;
    }
    disperr_restore_current_entry();
    if (silent == count) shell_log_printf(log, LOG_BOTH, "No tests were run.\n");
}

// The run's verdict with the pixel-corruption maxima; a failure waits for
// the '1' key unless the caller waits itself.
void print_verdict(SHELL_CL* c, i16 no_wait, FILE* log) {
    SHELL_VAR& v = c->var;
    if (c->image_error_seen) c->failure = 1;
    if (!c->failure) {
        shell_log_printf(log, LOG_BOTH, "No failures detected.\n");
        return;
    }
    shell_log_printf(log, LOG_BOTH, "Failure detected.\n");
    if (c->thres_given) shell_log_printf(log, LOG_BOTH, "Maximum Pixel Corruption: %i\n", int(v.pix_max));
    if (c->vbpixthres) shell_log_printf(log, LOG_BOTH, "Maximum Very Bad Pixel Corruption: %i\n", int(v.vbpix_max));
    if (c->multipixthres)
        shell_log_printf(log, LOG_BOTH, "Multiple Bad Pixel Corruption: %i\n", int(v.multipix_max));
    if (c->image_error_seen) shell_log_printf(log, LOG_BOTH, "Possible Reference Image File Failure!\n");
    if (no_wait != 1) shell_wait_key_1(c->nw ? 0 : 1);
}

}  // namespace

void shell_print_summary(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, i16 count, i16 no_wait) {
    FILE* log = log_of(c);
    open_merged_results(c);
    print_summary_heading(c, log);
    list_test_results(c, tests, modes, count, log);
    print_verdict(c, no_wait, log);
    close_merged_results(c);
    if (c->debug && !c->agp && shell_results_services.agp_cmd_written && shell_results_services.agp_cmd_written())
        shell_log_printf(log, LOG_BOTH, "AGPCMD writes detected!\n");
}
