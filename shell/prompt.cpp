// The sub-test prompt: the reference-image check, the `genref` save and the
// visual compare, the pause with its three lines at the bottom of the
// screen, the operator's ESC with the abort question in a box, the register
// debugger and the overlay marker.  The dual-CRTC form talks on the screen
// of each active CRTC.
#include "shell/prompt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "shell/fonts.h"
#include "shell/keywait.h"
#include "shell/runner.h"
#include "shell/strutil.h"

SHELL_PROMPT_SERVICES shell_prompt_services = {};

void prompt_reset_state() { shell_prompt_services = SHELL_PROMPT_SERVICES{}; }

namespace {

constexpr int KEY_TAB = 0x09;
constexpr int KEY_ESC = 0x1B;
// The extended key (0, then this code) that opens the debugger on CRTC2.
constexpr int KEY_CRTC2_DEBUGGER = 165;
constexpr i16 STATE_FAILED = 2;
constexpr i16 BEGAN_VISUAL_FAILURE = 2;
constexpr size_t LINE = 256;

// One screen the prompt talks on: the current one, or a CRTC of the
// dual-CRTC block with its own mode, font and sub-test state.
struct Screen {
    bool active = false;
    int crtc = 0;  // 0 the current screen, else 1 or 2
    QRL_CFG* cfg = nullptr;
    const FONT_DESC* font = nullptr;
    i16 state = 0;
    const char* detail = nullptr;  // an error detail line drawn under the mode line
    char mode[LINE] = "";
    char prompt[LINE] = "";
};

struct Prompt {
    TEST* t = nullptr;
    bool dual = false;
    Screen screens[2];
    int count = 0;
    char status[LINE] = "";
    char suite[LINE] = "";
    char subtest[LINE] = "";
    bool any_failed() const {
        for (int i = 0; i < count; ++i)
            if (screens[i].state == STATE_FAILED) return true;
        return false;
    }
};

// Up to 511 pixels wide the small font, up to 1280 the test's, wider the
// large one.
const FONT_DESC* font_for_width(i16 xres, const FONT_DESC* test_font) {
    if (xres <= 511) return font_6x6();
    if (xres <= 1280) return test_font;
    return font_12x20();
}

void append(char* line, const char* fmt, long value) {
    const size_t used = std::strlen(line);
    std::snprintf(line + used, LINE - used, fmt, value);
}

// "[n] <description> (Map m)" with the pixel counts of the options given.
void build_status_line(Prompt& p, bool with_map) {
    const TEST* t = p.t;
    char description[LINE];
    std::snprintf(description, sizeof description, "%s", t->description != nullptr ? t->description : "");
    shell_trim_trailing_blanks(description, description);
    std::snprintf(p.status, LINE, "[%d] %.200s", t->index + 1, description);
    if (!with_map) return;
    append(p.status, " (Map %ld)", t->screen_map + 1);
    const SHELL_CL* c = t->cl;
    const SHELL_VAR* v = t->var;
    if (c->thres_given && v->pix_count != 0) append(p.status, " - {%ld}", v->pix_count);
    if (c->vbpixthres && v->vbpix_count != 0) append(p.status, " - {vbpix:%ld}", v->vbpix_count);
    if (c->multipixthres && v->multipix_count != 0) append(p.status, " - {multipix:%ld}", v->multipix_count);
}

// The mode by its pixel-format variant; the dual-CRTC form has no aRGB or
// aBGR words.
void build_mode_line(char* line, const char* prefix, const QRL_CFG* cfg, int refresh, bool dual) {
    const char* suffix = "";
    switch (cfg->pixel_format) {
        case 4444: suffix = "a"; break;
        case 88: suffix = "ci"; break;
        case 10: suffix = dual ? "" : "aRGB"; break;
        case 11: suffix = dual ? "" : "aBGR"; break;
        default: break;
    }
    const int bpp = cfg->pixel_format == 555 && cfg->depth == 16 ? 15 : cfg->depth;
    std::snprintf(line, LINE, "%s%d x %d - %d%s bpp (%d Hz)", prefix, cfg->xres, cfg->yres, bpp, suffix, refresh);
}

void build_prompt_line(char* line, const TEST* t, i16 state) {
    std::snprintf(line, LINE, "%sPress '1' key to continue or ESC to abort (%ld of %ld) ...",
                  state == STATE_FAILED ? "ERROR: " : "", static_cast<long>(t->var->subtest_current) + 1,
                  static_cast<long>(t->var->subtest_repeat));
}

void build_repeat_lines(Prompt& p) {
    const SHELL_VAR* v = p.t->var;
    std::snprintf(p.suite, LINE, " Test suite repeat count = %ld, total = %ld ",
                  static_cast<long>(v->suite_passes) + 1, static_cast<long>(v->suite_repeat));
    std::snprintf(p.subtest, LINE, " Sub-test repeat count = %ld, total = %ld ",
                  static_cast<long>(v->subtest_current) + 1, static_cast<long>(v->subtest_repeat));
}

// One numbered entry of the status report.
void report_entry(SHELL_CL* c, const char* text) {
    if (c->var.pcd == nullptr) return;
    std::fprintf(c->var.pcd, "%d=%s\n", ++c->var.pcd_line, text);
    std::fflush(c->var.pcd);
}

void select_crtc(int crtc) {
    const SHELL_PROMPT_SERVICES& svc = shell_prompt_services;
    if (crtc == 1 && svc.select_crtc1 != nullptr) svc.select_crtc1();
    if (crtc == 2 && svc.select_crtc2 != nullptr) svc.select_crtc2();
}

// Runs `work` with the screen's CRTC current, and the CRTC that was current
// before made current again.
template <typename Work>
void on_crtc(int crtc, Work work) {
    const SHELL_PROMPT_SERVICES& svc = shell_prompt_services;
    const i16 previous = crtc != 0 && svc.current_crtc != nullptr ? svc.current_crtc() : 0;
    select_crtc(crtc);
    work();
    if (crtc != 0) select_crtc(previous);
}

void draw_centred(const Screen& s, const TEST* t, i32 y, const char* text) {
    const i32 width = static_cast<i32>(std::strlen(text)) * s.font->width;
    const i32 x = std::max<i32>(0, (s.cfg->xres - width) / 2);
    QRL_draw_text(x, y, t->color15, 0, 1, text, s.font, s.cfg);
}

// The register debugger on CRTC1 (TAB) or CRTC2 (extended key 165), with
// the test's colours 15 and 9 and the mode's configuration.
void enter_debugger(const Prompt& p, int crtc) {
    const SHELL_PROMPT_SERVICES& svc = shell_prompt_services;
    TEST* t = p.t;
    if (crtc == 2) {
        on_crtc(2, [&] {
            if (svc.debugger_select_crtc != nullptr) svc.debugger_select_crtc(2);
            if (svc.debugger_main != nullptr) svc.debugger_main(t->color15, t->color9, p.screens[1].cfg, nullptr);
            if (svc.debugger_select_crtc != nullptr) svc.debugger_select_crtc(1);
        });
        return;
    }
    on_crtc(p.dual ? 1 : 0, [&] {
        if (p.dual && svc.debugger_select_crtc != nullptr) svc.debugger_select_crtc(1);
        auto debugger = t->cl->nomono ? svc.debugger_enter : svc.debugger_main;
        if (debugger != nullptr) debugger(t->color15, t->color9, t->cfg, nullptr);
    });
}

void toggle_marker(int key) {
    if (shell_prompt_services.overlay_marker_toggle != nullptr) shell_prompt_services.overlay_marker_toggle(key);
}

// TAB, 'O'/'o' and, on two CRTCs, the CRTC2 debugger key; true when the
// key was one of them.  An extended key's code is read with it.
bool debugger_or_marker_key(const Prompt& p, int key) {
    if (key == KEY_TAB) {
        enter_debugger(p, 1);
        return true;
    }
    if (key == 'O' || key == 'o') {
        toggle_marker(key);
        return true;
    }
    if (key == 0 || key == 0xE0) {
        const int code = shell_wait_key();
        if (p.dual && key == 0 && code == KEY_CRTC2_DEBUGGER) enter_debugger(p, 2);
        return true;
    }
    return false;
}

// The abort question: 0 when the operator goes on with '*', 1 to abort.
i16 confirm_abort(Prompt& p) {
    TEST* t = p.t;
    SHELL_CL* c = t->cl;
    build_status_line(p, false);
    const char* question = " Press '*' to continue, any other key to abort? ";
    if (c->pcdr) {
        report_entry(c, "User Abort!!!!");
        for (int i = 0; i < p.count; ++i)
            if (p.screens[i].active) report_entry(c, p.screens[i].mode);
        report_entry(c, p.suite);
        report_entry(c, p.subtest);
        return 1;
    }
    for (int i = 0; i < p.count; ++i) {
        const Screen& s = p.screens[i];
        if (!s.active) continue;
        on_crtc(s.crtc, [&] {
            const i32 fw = s.font->width, fh = s.font->height;
            const char* lines[5] = {p.status, s.mode, p.suite, p.subtest, question};
            size_t longest = 0;
            for (const char* l : lines) longest = std::max(longest, std::strlen(l));
            const i32 w = std::min<i32>(static_cast<i32>(longest) * fw, s.cfg->xres);
            const i32 h = std::min<i32>(8 * fh, s.cfg->yres);
            const i32 x = (s.cfg->xres - w) / 2, y = (s.cfg->yres - h) / 2;
            fb_fill_rect(x, y, w, h, t->color15, s.cfg);
            fb_fill_rect(x + fw / 2, y + fh / 2, w - fw, h - fh, 0, s.cfg);
            fb_fill_rect(x + fw, y + fh, w - 2 * fw, h - 2 * fh, 0, s.cfg);
            const int rows[5] = {1, 3, 4, 5, 6};
            for (int l = 0; l < 5; ++l) draw_centred(s, t, y + rows[l] * fh, lines[l]);
        });
    }
    for (;;) {
        const int key = shell_wait_key();
        if (key == KEY_TAB) {
            enter_debugger(p, 1);
            continue;
        }
        if (key == 0 || key == 0xE0) {
            const int code = shell_wait_key();
            if (p.dual && key == 0 && code == KEY_CRTC2_DEBUGGER) {
                enter_debugger(p, 2);
                continue;
            }
            return 1;
        }
        if (key == '*') return 0;
        if (key == 'O' || key == 'o') toggle_marker(key);
        return 1;
    }
}

// The pause: the lines at the bottom of each active screen, then keys until
// '1' or ESC.
i16 pause(Prompt& p) {
    TEST* t = p.t;
    SHELL_CL* c = t->cl;
    if (c->pcdr) {
        for (int i = 0; i < p.count; ++i)
            if (p.screens[i].active) report_entry(c, p.screens[i].mode);
        report_entry(c, p.screens[0].prompt);
        report_entry(c, p.suite);
        report_entry(c, p.subtest);
        return 1;
    }
    for (int i = 0; i < p.count; ++i) {
        const Screen& s = p.screens[i];
        if (!s.active) continue;
        on_crtc(s.crtc, [&] {
            const i32 fh = s.font->height;
            const bool detail = p.dual && s.detail != nullptr;
            i32 y = s.cfg->yres - (detail ? 4 : 3) * fh;
            draw_centred(s, t, y, p.status);
            draw_centred(s, t, y += fh, s.mode);
            if (detail) draw_centred(s, t, y += fh, s.detail);
            draw_centred(s, t, s.cfg->yres - fh, s.prompt);
        });
    }
    for (;;) {
        const int key = shell_wait_key();
        if (key == '1') return 0;
        if (key == KEY_ESC) return confirm_abort(p);
        debugger_or_marker_key(p, key);
    }
}

// The work of the prompt once its screens are set up.
i16 run_prompt(Prompt& p) {
    TEST* t = p.t;
    SHELL_CL* c = t->cl;
    const SHELL_PROMPT_SERVICES& svc = shell_prompt_services;

    // The image of the sub-test saved or compared.
    if (t->checksums != nullptr) {
        const i16 state = t->subtest_state;
        const bool save = c->genref_mode == 0 || (c->genref_mode == 1 && state == 1) ||
                          (c->genref_mode == 2 && state == STATE_FAILED);
        if (c->genref && save && svc.save_screen_image != nullptr) svc.save_screen_image(t);
        if ((c->gencmp || c->visualerr) && p.any_failed() && svc.dump_screen_compare != nullptr)
            svc.dump_screen_compare(t);
    }

    build_status_line(p, true);
    build_repeat_lines(p);
    if (c->p || (c->s && p.any_failed())) return pause(p);

    // No pause: a key the operator pressed meanwhile.
    if (plat_kbhit()) {
        const int key = shell_wait_key();
        if (key == KEY_ESC) return confirm_abort(p);
        debugger_or_marker_key(p, key);
    }
    return 0;
}

// The reference image of the mode must be there for `thres` and
// `visualerr`; with `chkauxfiles` the screen is compared with it at once.
// A reference that cannot be read (missing, a directory) fails the mode as a
// failed compare does, so the summary names the test and its error ID.
void check_reference_image(TEST* t) {
    SHELL_CL* c = t->cl;
    const SHELL_PROMPT_SERVICES& svc = shell_prompt_services;
    if (!c->thres_given && !c->visualerr) return;
    if (svc.image_file_name != nullptr) {
        char name[64] = "";
        svc.image_file_name(t, name, 'R');
        char path[sizeof c->var.program_dir + sizeof name];
        std::snprintf(path, sizeof path, "%s%s", c->var.program_dir, name);
        FILE* f = shell_open_file(path, "rb");
        if (f == nullptr) {
            c->image_error_seen = 1;
            t->began = BEGAN_VISUAL_FAILURE;
        } else {
            std::fclose(f);
        }
    }
    if (!c->image_error_seen && c->chkauxfiles && svc.dump_screen_compare != nullptr) {
        svc.dump_screen_compare(t);
        if (t->began == BEGAN_VISUAL_FAILURE) c->image_error_seen = 1;
    }
}

void clear_pixel_counts(SHELL_VAR* v) { v->pix_count = v->vbpix_count = v->multipix_count = 0; }

}  // namespace

i16 shell_subtest_prompt_single(TEST* t) {
    clear_pixel_counts(t->var);
    Prompt p;
    p.t = t;
    p.count = 1;
    Screen& s = p.screens[0];
    s.active = true;
    s.cfg = t->cfg;
    s.font = font_for_width(t->cfg->xres, t->font);
    s.state = t->subtest_state;
    build_mode_line(s.mode, "", t->cfg, t->mode_refresh, false);
    build_prompt_line(s.prompt, t, s.state);
    return run_prompt(p);
}

i16 shell_subtest_prompt_dualcrtc(TEST* t) {
    clear_pixel_counts(t->var);
    const TEST_DISPLAY* d = t->display;
    Prompt p;
    p.t = t;
    p.dual = true;
    p.count = 2;
    Screen& one = p.screens[0];
    one.active = d->crtc1_outputs != 0;
    one.crtc = 1;
    one.cfg = t->cfg;
    one.font = font_for_width(t->cfg->xres, t->font);
    one.state = t->subtest_state;
    one.detail = t->result != nullptr && t->result->detail_line[0] != 0 ? t->result->detail_line : nullptr;
    build_mode_line(one.mode, "CRTC1: ", t->cfg, t->mode_refresh, true);
    build_prompt_line(one.prompt, t, one.state);
    Screen& two = p.screens[1];
    two.crtc = 2;
    two.cfg = d->crtc2_cfg != nullptr ? d->crtc2_cfg : t->cfg;
    two.active = d->crtc2_outputs != 0 && d->crtc2_cfg != nullptr;
    two.font = font_for_width(two.cfg->xres, t->font);
    two.state = d->crtc2_status != nullptr ? *d->crtc2_status : t->subtest_state;
    two.detail = d->crtc2_result != nullptr && d->crtc2_result->detail_line[0] != 0 ? d->crtc2_result->detail_line
                                                                                     : nullptr;
    build_mode_line(two.mode, "CRTC2: ", two.cfg, d->mode_refresh, true);
    build_prompt_line(two.prompt, t, two.state);
    return run_prompt(p);
}

i16 shell_subtest_prompt(TEST* t) {
    check_reference_image(t);
    const bool dual = QRL_cfgptr->dualcrtc != nullptr && t->display != nullptr &&
                      t->display->kind == TEST_KIND_PAIRS;
    const i16 result = dual ? shell_subtest_prompt_dualcrtc(t) : shell_subtest_prompt_single(t);
    if (t->cl->ovlmarker && shell_prompt_services.overlay_marker_off != nullptr)
        shell_prompt_services.overlay_marker_off();
    return result;
}
