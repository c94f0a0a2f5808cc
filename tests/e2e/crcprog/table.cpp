// crctest's table: the display CRCs read through the library over the
// picture the mode shows.  The hardware's CRC values are its own, so each
// test checks what holds for any sound signature: the same picture gives
// the same value, another picture another value, and the first picture
// back its first value.
#include <cstdio>

#include "primlib/engine2d/engine2d.h"
#include "quibran/memtutil.h"
#include "qrl/cfg.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "quibran/test_frame.h"
#include "shell/driver.h"
#include "tests/e2e/tableprog/shelltest.h"

namespace {

// The memory tests' CRC patterns over the whole displayed surface, in
// 64-byte segments.
const u32 PATTERNS_A[2][4] = {{0x11111111, 0x22222222, 0x33333333, 0x44444444},
                              {0x80808080, 0x01010101, 0xF0F0F0F0, 0x0F0F0F0F}};
const u32 PATTERNS_B[2][4] = {{0x44444444, 0x33333333, 0x22222222, 0x11111111},
                              {0x80808080, 0x01010101, 0xF0F0F0F0, 0x0F0F0F0F}};

u32 bytes_per_pixel(const QRL_CFG* c) { return static_cast<u32>(c->depth / 8); }

// The screen in the pattern class's region.
void over_screen(MEMTEST::CCRCPatternMemTest& m, const QRL_CFG* c) {
    const u32 bytes = bytes_per_pixel(c);
    m.mem_aperture_ptr = c->fb_pointer;
    m.set_region(c->surface_offset, static_cast<u32>(c->xres) * bytes, static_cast<u32>(c->yres),
                 static_cast<u32>(c->pitch) * bytes, 0);
    m.segment_size = 64;
}

// Compares two CRCs; `same` says whether the pictures were the same.
void expect(TestFrame& f, u32 first, u32 second, bool same, const char* what) {
    if ((first == second) != same) f.report(first, second, what);
}

// The pattern class's check is the display CRC of the picture it filled.
i16 test_crc_patterns(TEST* t) {
    TestFrame f(t);
    MEMTEST::CCRCPatternMemTest& m = MEMTEST::crc_pattern_mem_test();
    f.passes([&] {
        over_screen(m, t->cfg);
        m.set_patterns(PATTERNS_A, 2);
        m.fill();
        const u32 a = m.check();
        expect(f, a, m.check(), true, "patterns A checked twice");
        m.set_patterns(PATTERNS_B, 2);
        m.fill();
        expect(f, a, m.check(), false, "patterns B against A");
        m.set_patterns(PATTERNS_A, 2);
        m.fill();
        expect(f, a, m.check(), true, "patterns A again");
    });
    return f.end();
}

// The display CRC as the visual tests take it: two vertical blanks, then
// the stored value, which lands in the current checksum.
i16 test_stored_crc(TEST* t) {
    TestFrame f(t);
    const QRL_CFG* c = t->cfg;
    const u32 bytes = bytes_per_pixel(c);
    const u32 middle = c->surface_offset + (static_cast<u32>(c->yres) / 2 * static_cast<u32>(c->pitch) +
                                            static_cast<u32>(c->xres) / 2) * bytes;
    auto stored = [&] {
        QRL_wait_vblank(2);
        const u32 v = QRL_store_display_crc();
        if (cl.var.checksums.main != v) f.report(v, cl.var.checksums.main, "current checksum");
        return v;
    };
    f.passes([&] {
        QRL_clear_fb(c->surface_offset, static_cast<u32>(c->yres) * static_cast<u32>(c->pitch) * bytes, 0);
        const u32 black = stored();
        const u32 white = 0xFFFFFFFF;
        QRL_cpu_to_fb(&white, middle, bytes);
        expect(f, black, stored(), false, "one pixel changed");
        const u32 zero = 0;
        QRL_cpu_to_fb(&zero, middle, bytes);
        expect(f, black, stored(), true, "the pixel back");
    });
    return f.end();
}

// The TMDS output's CRC of each of four frames of a still picture, then of
// another picture.
i16 test_tmds_frames(TEST* t) {
    TestFrame f(t);
    const QRL_CFG* c = t->cfg;
    const u32 bytes = bytes_per_pixel(c);
    MEMTEST::CCRCPatternMemTest m;
    f.passes([&] {
        over_screen(m, c);
        m.set_patterns(PATTERNS_A, 2);
        m.fill();
        u32 frames[4] = {};
        QRL_capture_frame_crcs(4, 1, frames);
        for (int i = 1; i < 4; ++i) expect(f, frames[0], frames[i], true, "TMDS frames of a still picture");
        const u32 white = 0xFFFFFFFF;
        QRL_cpu_to_fb(&white, c->surface_offset, bytes);
        expect(f, frames[0], QRL_output_crc(1, 1), false, "TMDS, one pixel changed");
    });
    return f.end();
}

i32 keys_depths[] = {60051, 60053, 60055, -1};

}  // namespace

TEST_ENTRY shelltest_tests[SHELLTEST_TEST_COUNT] = {
    {"Display CRC patterns           ", test_crc_patterns, nullptr, keys_depths, "0TC001", "crcpatterns", 0, 0,
     nullptr, nullptr},
    {"Stored display CRC             ", test_stored_crc, nullptr, keys_depths, "0TC002", "storedcrc", 0, 0, nullptr,
     nullptr},
    {"TMDS frame CRCs                ", test_tmds_frames, nullptr, keys_depths, "0TC003", "tmdsframes", 0, 0,
     nullptr, nullptr},
};

QRL_UDWORD* shelltest_reference_arrays[SHELLTEST_TEST_COUNT] = {nullptr, nullptr, nullptr};

const char* const shelltest_help[] = {"\n", ""};
