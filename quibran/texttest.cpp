// The text-pattern visual tests: a pattern with a title and the operator's
// instructions on it in every repetition, and the operator's verdict read
// from the keyboard.  The verdict key is pushed back for the mode-list
// runner, which stops the run on ESC and drops any other key.
#include <cstdio>
#include <cstring>

#include "shell/errors.h"
#include "shell/fonts.h"
#include "shell/hooks.h"
#include "shell/keywait.h"
#include "quibran/patterns.h"
#include "platform/platform.h"
#include "qrl/draw.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "quibran/quibran.h"
#include "shell/runner.h"

namespace {

constexpr int KEY_TAB = 9, KEY_ESC = 27;
constexpr const char* KEY_LINE = "Press '1' PASS , '0' for FAIL or ESC key to ABORT";

// What differs between the two tests.
struct TextTestKind {
    u16 pattern;
    const char* monitor_name;  // the picture's name for the monitor
    const char* caption;       // the line at the top
    bool title_and_native_line;
    bool ramp_palette;         // the ramp palette loaded for the repetitions at 8 bpp
};
constexpr TextTestKind TEXT = {PATTERN_TEXT, "Text", "Text test", true, false};
constexpr TextTestKind RIPPLE_TEXT = {PATTERN_RIPPLE_TEXT, "RippleText", "Ripple Pattern with Text test", false, true};

// Text centred on the screen, transparent, the remainder of the centring dropped.
void centred(const char* text, i32 y, u32 foreground, const FONT_DESC* f, const QRL_CFG* cfg) {
    const i32 x = (cfg->xres - static_cast<i32>(std::strlen(text)) * f->width) / 2;
    QRL_draw_text(x, y, foreground, 0, 1, text, f, cfg);
}

void draw_title(char* text, const QRL_CFG* cfg) {
    const FONT_DESC* f = font_12x20();
    std::snprintf(text, 256, "ZEL CORPORATION");
    centred(text, 4 * f->height, QRL_get_color(9), f, cfg);
}

void draw_instructions(const TextTestKind& kind, char* text, const TEST* t) {
    const QRL_CFG* cfg = t->cfg;
    const FONT_DESC* f = t->font;
    const u32 black = QRL_get_color(0);
    const i32 h = f->height;
    std::snprintf(text, 256, "Mode = %d x %d x %d Bpp", cfg->xres, cfg->yres, cfg->depth);
    centred(text, cfg->yres - 4 * h, black, f, cfg);
    std::snprintf(text, 256, "%s", KEY_LINE);
    centred(text, cfg->yres - 2 * h, black, f, cfg);
    std::snprintf(text, 256, "%s", kind.caption);
    centred(text, 2 * h, black, f, cfg);
    if (kind.title_and_native_line && cfg->xres == 1400 && cfg->yres == 1050) {
        std::snprintf(text, 256, "This is a Text Pattern test at native resolution");
        centred(text, cfg->yres - 6 * h, black, f, cfg);
    }
}

// Reads keys until a verdict key ('1', '0', TAB or ESC) and pushes it back;
// other keys, and the second code of an extended key, are dropped.
int read_verdict() {
    for (;;) {
        const int key = shell_wait_key();
        if (key == 0 || key == 0xE0) {
            (void)shell_wait_key();
            continue;
        }
        if (key == '1' || key == '0' || key == KEY_TAB || key == KEY_ESC) {
            plat_ungetch(key);
            return key;
        }
    }
}

i16 run_text_test(const TextTestKind& kind, TEST* t) {
    char text[256] = {};
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    const bool palette_kept = t->cfg->depth == 8;
    QRL_PALETTE_ENTRY saved_palette[QRL_PALETTE_ENTRIES];
    if (palette_kept) {
        QRL_save_palette(saved_palette);
        if (kind.ramp_palette) {
            QRL_PALETTE_ENTRY ramp[QRL_PALETTE_ENTRIES];
            ramp_palette(ramp);
            QRL_load_palette(ramp);
        }
    }
    bool failed = false;
    for (i32 rep = 0; rep < t->var->subtest_repeat; ++rep) {
        draw_test_pattern(kind.pattern, t);
        if (kind.title_and_native_line) draw_title(text, t->cfg);
        draw_instructions(kind, text, t);
        plat_monitor_verdict(kind.monitor_name, t->cfg->xres, t->cfg->yres, t->cfg->depth);
        if (read_verdict() == '0') failed = true;
        if (failed) {
            char message[64];
            std::snprintf(message, sizeof message, "%s", "Visual Test Failed");
            shell_report_test_error(&error_flag, &status, saved_status, t, 0, 0, message);
        }
    }
    shell_test_end(saved_status, abort_request, &status, t);
    if (palette_kept) QRL_load_palette(saved_palette);
    return status;
}

}  // namespace

i16 test_Text(TEST* t) { return run_text_test(TEXT, t); }
i16 test_RippleText(TEST* t) { return run_text_test(RIPPLE_TEXT, t); }
