// enginetest's table: the 2D engine driven through the library, each test
// comparing what the engine drew with what the drawing must give.  A blit
// from a surface of its own offset and pitch onto the screen, every ROP3
// code, and a fill, each at 8, 16 and 32 bits per pixel.
#include <cstdio>
#include <vector>

#include "primlib/engine2d/engine2d.h"
#include "qrl/cfg.h"
#include "qrl/fifo.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/test_frame.h"
#include "shell/driver.h"
#include "tests/e2e/tableprog/shelltest.h"

namespace {
using namespace qrl_2d;

constexpr u32 PAGE = 0x1000;

struct Surface {
    u32 offset, pitch;  // bytes
    u32 bytes;          // per pixel
    u32 at(u32 x, u32 y) const { return offset + y * pitch + x * bytes; }
};

Surface screen(const QRL_CFG* c) {
    const u32 bytes = static_cast<u32>(c->depth / 8);
    return {c->surface_offset, static_cast<u32>(c->pitch) * bytes, bytes};
}
u32 pixel_mask(u32 bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }
u32 read_pixel(const Surface& s, u32 x, u32 y) {
    u32 v = 0;
    QRL_fb_to_cpu(&v, s.at(x, y), s.bytes);
    return v;
}
void write_pixel(const Surface& s, u32 x, u32 y, u32 v) { QRL_cpu_to_fb(&v, s.at(x, y), s.bytes); }

// A value for every place that differs from its neighbours' at any depth.
u32 pattern(u32 x, u32 y, u32 bytes) { return (0xA5000000u ^ y * 0x00310031u ^ x * 7u) & pixel_mask(bytes); }

// The first place of the rectangle whose pixel differs from `want`, reported.
template <class Want>
void check(TestFrame& f, const Surface& s, u32 x0, u32 y0, u32 w, u32 h, Want want, const char* what) {
    for (u32 y = y0; y < y0 + h; ++y)
        for (u32 x = x0; x < x0 + w; ++x) {
            const u32 expected = want(x, y), read = read_pixel(s, x, y);
            if (read == expected) continue;
            char message[80];
            std::snprintf(message, sizeof message, "%s: pixel (%u, %u)", what, static_cast<unsigned>(x),
                          static_cast<unsigned>(y));
            f.report(expected, read, message);
            return;
        }
}

// A 64 x 32 block of a source surface behind the screen, 96 pixels to the
// line, copied onto the screen at (100, 50).
i16 test_cross_blit(TEST* t) {
    TestFrame f(t);
    const Surface dst = screen(t->cfg);
    const u32 behind = (dst.at(0, static_cast<u32>(t->cfg->yres)) + PAGE - 1) & ~(PAGE - 1);
    const Surface src{behind, 96 * dst.bytes, dst.bytes};
    constexpr u32 SX = 5, SY = 7, DX = 100, DY = 50, W = 64, H = 32;
    f.passes([&] {
        for (u32 y = 0; y < SY + H; ++y)
            for (u32 x = 0; x < 96; ++x) write_pixel(src, x, y, pattern(x, y, src.bytes));
        QRL_initengine();
        FIFO_waitforfifo(2);
        QRL_regw32(SRC_OFFSET, src.offset);
        QRL_regw32(SRC_PITCH, src.pitch);
        QRL_set_rop3(0xCC);
        QRL_set_src_source(2);
        QRL_flush_control_shadow(0);
        QRL_drawblit(SX, SY, DX, DY, W, H);
        FIFO_waitforidle();
        check(f, dst, DX, DY, W, H, [&](u32 x, u32 y) { return pattern(x - DX + SX, y - DY + SY, dst.bytes); },
              "blit from another surface");
    });
    return f.end();
}

// Every ROP3 code on its own pixel: brush 0xF0, source 0xCC and destination
// 0xAA in each byte give the code itself in each byte.
i16 test_rop3(TEST* t) {
    TestFrame f(t);
    const Surface s = screen(t->cfg);
    const u32 ones = 0x01010101u & pixel_mask(s.bytes);
    f.passes([&] {
        write_pixel(s, 0, 0, 0xCC * ones);
        for (u32 rop = 0; rop < 256; ++rop) write_pixel(s, rop % 64, 1 + rop / 64, 0xAA * ones);
        QRL_initengine();
        QRL_set_brush_color(0xF0 * ones);
        QRL_set_src_source(2);
        for (u32 rop = 0; rop < 256; ++rop) {
            QRL_set_rop3(rop);
            QRL_flush_control_shadow(0);
            QRL_drawblit(0, 0, static_cast<u16>(rop % 64), static_cast<u16>(1 + rop / 64), 1, 1);
        }
        FIFO_waitforidle();
        check(f, s, 0, 1, 64, 4, [&](u32 x, u32 y) { return (x + 64 * (y - 1)) * ones; }, "ROP3 code");
    });
    return f.end();
}

// A solid fill of a rectangle, its surroundings left as they were.
i16 test_fill(TEST* t) {
    TestFrame f(t);
    const Surface s = screen(t->cfg);
    const u32 colour = 0x5B3C2D1Eu & pixel_mask(s.bytes);
    constexpr u32 X = 33, Y = 21, W = 47, H = 19;
    f.passes([&] {
        for (u32 y = Y - 1; y <= Y + H; ++y)
            for (u32 x = X - 1; x <= X + W; ++x) write_pixel(s, x, y, 0);
        QRL_initengine();
        QRL_fill_rect(X, Y, W, H, colour);
        FIFO_waitforidle();
        check(f, s, X - 1, Y - 1, W + 2, H + 2,
              [&](u32 x, u32 y) { return x >= X && x < X + W && y >= Y && y < Y + H ? colour : 0; }, "fill");
    });
    return f.end();
}

// 640x480 at 8, 16 and 32 bpp, 60 Hz.
i32 keys_depths[] = {60051, 60053, 60055, -1};

}  // namespace

TEST_ENTRY shelltest_tests[SHELLTEST_TEST_COUNT] = {
    {"Blit across surfaces           ", test_cross_blit, nullptr, keys_depths, "0TE001", "crossblit", 0, 0, nullptr,
     nullptr},
    {"ROP3 codes                     ", test_rop3, nullptr, keys_depths, "0TE002", "rop3", 0, 0, nullptr, nullptr},
    {"Fill                           ", test_fill, nullptr, keys_depths, "0TE003", "fill", 0, 0, nullptr, nullptr},
};

QRL_UDWORD* shelltest_reference_arrays[SHELLTEST_TEST_COUNT] = {nullptr, nullptr, nullptr};

const char* const shelltest_help[] = {"\n", ""};
