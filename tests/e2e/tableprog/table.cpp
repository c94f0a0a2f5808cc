// shelltest's table: its three tests, their keys and reference arrays, and
// the bodies, which draw a known picture and tell what the runner gave them.
#include <cstdio>

#include "display/dualcrtc_services.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "quibran/test_frame.h"
#include "shell/driver.h"
#include "tests/e2e/tableprog/shelltest.h"

namespace {

// Four bars across the screen: red, green, blue, white.
void draw_bars(const QRL_CFG* cfg) {
    static const int COLOURS[4] = {4, 2, 1, 15};
    const i32 width = cfg->xres / 4;
    for (int i = 0; i < 4; ++i)
        fb_fill_rect(i * width, 0, width, cfg->yres, QRL_get_color(COLOURS[i]), cfg);
}

// One line per mode run: the slot, the routing the mode was set with and
// the outputs per CRTC; for a pair also the CRTC2 slot, the screen starts and
// the CRTC2 free bytes.
void tell(const TEST* t) {
    const TEST_DISPLAY* d = t->display;
    std::printf("shelltest: test %d slot %d", t->index + 1, t->slot);
    if (d != nullptr && d->routing != nullptr) {
        const DUALCRTC_ROUTING& r = *d->routing;
        std::printf(" crt %d tv %d tmds %d lvds %d exttmds %d lcd %lx %lx outputs %d %d", r.crt, r.tv, r.tmds,
                    r.lvds, r.ext_tmds, static_cast<unsigned long>(r.lcd_expansion[0]),
                    static_cast<unsigned long>(r.lcd_expansion[1]), d->crtc1_outputs, d->crtc2_outputs);
    }
    if (d != nullptr && d->kind == TEST_KIND_PAIRS && d->crtc2_cfg != nullptr)
        std::printf(" pair %d crtc2 slot %ld start %lx %lx free2 %lx", d->pair, static_cast<long>(d->crtc2_slot),
                    static_cast<unsigned long>(t->cfg->surface_offset),
                    static_cast<unsigned long>(d->crtc2_cfg->surface_offset),
                    static_cast<unsigned long>(d->crtc2_free_bytes));
    std::printf("\n");
}

i16 test_visual(TEST* t) {
    TestFrame f(t);
    f.passes([&] { draw_bars(t->cfg); });
    return f.end();
}

i16 test_routed(TEST* t) {
    TestFrame f(t);
    tell(t);
    draw_bars(t->cfg);
    return f.end();
}

// The first dword of the CRTC1 screen must read back as it was written; a
// stuck bit there is reported for both CRTCs.
i16 test_pairs(TEST* t) {
    TestFrame f(t);
    tell(t);
    const u32 written = 0x12345678;
    u32 read = 0;
    QRL_cpu_to_fb(&written, t->cfg->surface_offset, 4);
    QRL_fb_to_cpu(&read, t->cfg->surface_offset, 4);
    if (read != written) f.report(written, read, nullptr);
    draw_bars(t->cfg);
    if (shelltest_fail_pair && t->display != nullptr && t->display->pair == 1) f.report(0x1234, 0x4321, "bars differ");
    return f.end();
}

// 640x480 at 16 and 32 bpp, 60 Hz.
i32 keys_visual[] = {60053, 60055, -1};

// 640x480 16 bpp with the CRT left where the BIOS has it and the LCD
// expansion taken from the word; 640x480 32 bpp with CRT and TMDS on
// CRTC2; 800x600 16 bpp with the CRT and the external TMDS on CRTC1.
i32 keys_routed[] = {60053, 60055, 60063, -1};
i32 routing_routed[] = {0x303, 0x222, 0x10201};
ROUTED_KEYS routed{keys_routed, routing_routed};

// Pair 0: 640x480 16 bpp on CRTC1 with the CRT, 32 bpp on CRTC2 with TMDS.
// Pair 1: the BIOS's 800x600 32 bpp mode on CRTC1 with the CRT, 800x600
// 16 bpp on CRTC2 with TMDS.  Pair 2 ends the list at its CRTC2 key.
i32 pairs_crtc1[] = {60053, 65, 60055, -1};
i32 pairs_crtc2[] = {60055, 60063, -1, -1};
i32 pairs_routing[] = {0x221, 0x221, 0x221};
MODE_PAIRS pairs{pairs_crtc1, pairs_crtc2, pairs_routing};

QRL_UDWORD ref_pairs[SHELL_NSLOTS];

}  // namespace

TEST_ENTRY shelltest_tests[SHELLTEST_TEST_COUNT] = {
    {"Visual image                   ", test_visual, nullptr, keys_visual, "0TX001", "visual", 0, 0, nullptr,
     nullptr},
    {"Routed modes                   ", test_routed, nullptr, reinterpret_cast<i32*>(&routed), "0TX002", "routed",
     TEST_KIND_ROUTED, 0, nullptr, nullptr},
    {"Mode pairs                     ", test_pairs, nullptr, reinterpret_cast<i32*>(&pairs), "0TX003", "pairs",
     TEST_KIND_PAIRS, 0, nullptr, nullptr},
};

QRL_UDWORD* shelltest_reference_arrays[SHELLTEST_TEST_COUNT] = {nullptr, nullptr, ref_pairs};

const char* const shelltest_help[] = {"\n", "  -failpair         the mode-pair test fails its second pair", ""};
