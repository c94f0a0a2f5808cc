// imagetest's table: visual tests that draw four bars and hand every pass to
// the sub-test prompt, with reference arrays so that `genref` and `gencmp`
// act: one that passes, one whose sub-tests fail, and one on screen map 26.
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "quibran/test_frame.h"
#include "shell/driver.h"
#include "tests/e2e/tableprog/shelltest.h"

namespace {

constexpr i16 THREE_DIGIT_MAP = 26;

// Four bars across the screen: red, green, blue, white.
void draw_bars(const QRL_CFG* cfg) {
    static const int COLOURS[4] = {4, 2, 1, 15};
    const i32 width = cfg->xres / 4;
    for (int i = 0; i < 4; ++i) fb_fill_rect(i * width, 0, width, cfg->yres, QRL_get_color(COLOURS[i]), cfg);
}

i16 test_bars(TEST* t) {
    TestFrame f(t);
    f.passes([&] { draw_bars(t->cfg); });
    return f.end();
}

i16 test_bars_failing(TEST* t) {
    TestFrame f(t);
    f.passes([&] {
        draw_bars(t->cfg);
        f.report(1, 2, "bars judged bad");
    });
    return f.end();
}

i16 test_bars_map26(TEST* t) {
    t->screen_map = THREE_DIGIT_MAP;
    return test_bars(t);
}

// 640x480 at 16 and 32 bpp, 60 Hz; the other two at 16 bpp only.
i32 keys_both[] = {60053, 60055, -1};
i32 keys_16[] = {60053, -1};

QRL_UDWORD ref_bars[SHELL_NSLOTS];
QRL_UDWORD ref_failing[SHELL_NSLOTS];
QRL_UDWORD ref_map26[SHELL_NSLOTS];

}  // namespace

TEST_ENTRY shelltest_tests[SHELLTEST_TEST_COUNT] = {
    {"Bars                           ", test_bars, nullptr, keys_both, "0TI001", "bars", 0, 0, nullptr, nullptr},
    {"Bars, failing                  ", test_bars_failing, nullptr, keys_16, "0TI002", "failing", 0, 0, nullptr,
     nullptr},
    {"Bars on map 26                 ", test_bars_map26, nullptr, keys_16, "0TI003", "map26", 0, 0, nullptr,
     nullptr},
};

QRL_UDWORD* shelltest_reference_arrays[SHELLTEST_TEST_COUNT] = {ref_bars, ref_failing, ref_map26};

const char* const shelltest_help[] = {"\n", ""};
