// The 2D engine tests: lines, host-data expansion and moving blits, each
// drawn with the 2D library and checked with a CRC of the frame against the
// reference value of the mode slot.
#include <cstdio>
#include <initializer_list>

#include "primlib/engine2d/engine2d.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "shell/runner.h"
#include "quibran/test_frame.h"

namespace {
using namespace qrl_2d;

// The cast is unchecked, so t->options has to point to a ProgramOptions.
ProgramOptions& twod_options(TEST* t) { return *static_cast<ProgramOptions*>(t->options); }

// The test frame, and the check each pass ends with.
struct Frame : TestFrame {
    using TestFrame::TestFrame;
    // Waits for the engine, then compares the frame's CRC with the reference.
    void check() {
        // Drawing still in the queue would change the frame while the CRC is taken, so the engine
        // has to be idle first.
        FIFO_waitforidle();
        const CHKSUM_AREA area{t->cfg->pitch, t->cfg->yres, t->cfg};
        const u32 value = QRL_checksum_crc(&area);
        const u32 expected = QRL_expected_checksum(t);
        if (value != expected) report(expected, value, nullptr);
    }
};

enum Colour { BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, LIGHT_GREY = 7, DARK_GREY = 8, YELLOW = 14, WHITE = 15 };

// Coordinates are cut to unsigned 16 bits: an x of -1 would be passed as 65535, so callers keep
// the rectangle on the screen.
void fill(i32 x, i32 y, i32 w, i32 h, int colour) {
    QRL_fill_rect(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h),
                  QRL_get_color(colour));
}
void line(i32 x0, i32 y0, i32 x1, i32 y1) { QRL_draw_line(x0, y0, x1, y1, 0); }
void brush(int colour) { QRL_set_brush_color(QRL_get_color(colour)); }

// ---------------------------------------------------------------------------
// Lines of every slope and direction, a box and polygons
// ---------------------------------------------------------------------------
i16 line_test(TEST* t, u32 rop, u32 brush_type) {
    const QRL_CFG* c = t->cfg;
    const i32 xres = c->xres, yres = c->yres;
    const i32 left = 16, top = 16, right = xres - 16, bottom = yres - 16;
    // Both steps must be at least 1 or the loops below never end, which takes 52 pixels each way.
    // At 640 x 480 they are 608 / 20 = 30 and 448 / 20 = 22.
    const i32 dx = (right - left) / 20, dy = (bottom - top) / 20;
    // Brush type 14, the one test_sd_P passes, leaves the brush data register alone; other types
    // get it loaded once, ahead of the passes.
    if (brush_type != 14) {
        FIFO_waitforfifo(1);
        QRL_regw32(BRUSH_DATA0, 0xF05AF5A0);
    }
    Frame f(t);
    f.passes([&] {
        if (!twod_options(t).nobkgd) fill(0, 0, xres, yres, LIGHT_GREY);
        QRL_set_rop3(rop);
        if (!twod_options(t).tdebug) QRL_set_brush_type(brush_type);
        QRL_flush_control_shadow(0);
        brush(CYAN);
        line(left, top, right, top);
        line(left, bottom, right, bottom);
        line(left, top, left, bottom);
        line(right, top, right, bottom);
        brush(RED);
        // The red fan fills the top left corner: x walks left along the top while y walks down the
        // left side. At 640 x 480 it starts with (623,17)-(16,22) and (593,17)-(16,44) and ends
        // after 20 lines, when x = 23 is no longer above left + dx = 46.
        for (i32 x = right - 1, y = dy; left + dx < x; x -= dx, y += dy) line(x, top + 1, left, y);
        brush(GREEN);
        for (i32 x = dx, y = top + 1; y < bottom - dy; y += dy, x += dx) line(left + 1, y, x, bottom);
        brush(BLUE);
        // Blue takes the bottom right corner, x walking right while y climbs; its first line at
        // 640 x 480 is (17,463)-(624,442).
        for (i32 x = left + 1, y = bottom - dy; x < right - dx; x += dx, y -= dy) line(x, bottom - 1, right, y);
        brush(WHITE);
        for (i32 x = right - dx, y = bottom - 1; top + dy < y; y -= dy, x -= dx) line(right - 1, y, x, top);
        brush(CYAN);
        // Eight calls share one centre, four for each radius; at yres 480 the radii are 120 and
        // 60. k goes into the low byte of the last argument, so 20 gives 0x114.
        for (i32 radius : {yres / 4, yres / 8})
            for (u16 k : {20, 15, 10, 5})
                QRL_draw_circle(xres / 2, yres / 2, static_cast<u16>(radius), 0, static_cast<u16>(0x100 | k));
        // The log line reads DP_MIX back from the chip, so queued work has to finish first.
        FIFO_waitforidle();
        if (t->cl->logext)
            shell_log_printf(t->cl->var.log, LOG_FILE, "DP_MIX: %08lX\n",
                             static_cast<unsigned long>(QRL_regr32(DP_MIX)));
        f.check();
    });
    return f.end();
}

// ---------------------------------------------------------------------------
// Monochrome (or colour) host data expanded into a grid of cells
// ---------------------------------------------------------------------------
struct HostData {
    // dwords counts the 32-bit words at data: a 16 x 16 one-bit image takes 256 / 32 = 8.
    u16 width, height, dwords;
    const u32* data;
    u32 byte_order, source_type, mix_source, rop, left_to_right, top_to_bottom;
};

// A letter R, 16 x 16, two bytes a row, the leftmost pixel in bit 7.
constexpr u16 GLYPH_ROWS[16] = {0xFFE0, 0xFFF8, 0xFFFC, 0xE01C, 0xE01C, 0xE01C, 0xE01C, 0xFFFC,
                                0xFFF8, 0xFFE0, 0xE0E0, 0xE070, 0xE038, 0xE01C, 0xE00E, 0xE007};
struct Glyph {
    u32 dwords[8];
    // The words start at zero because the bytes are ORed in. Rows 0xFFE0 and 0xFFF8 give the bytes
    // FF E0 FF F8, and so the first dword 0xF8FFE0FF.
    constexpr Glyph() : dwords{} {
        for (int i = 0; i < 32; ++i) {
            const u32 byte = (i % 2 == 0) ? GLYPH_ROWS[i / 2] >> 8 : GLYPH_ROWS[i / 2] & 0xFF;
            dwords[i / 4] |= byte << (8 * (i % 4));
        }
    }
};
constexpr Glyph GLYPH;

// Checks that the value fits in width bits and returns it unshifted: with width 3, 7 passes, while
// 8 >> 3 = 1 fails the assertion. The caller clears the old bits and shifts the new ones into
// place.
u32 field(u32 value, u32 width, int line) {
    const u32 value_scratch = value;
    QRL_assert((value_scratch >> width) == 0, "((value_scratch) >> (width)) == 0", "HDMX", line);
    return value;
}

// Foreground first, then background. The two differ in each pair, so the glyph stands out from its
// cell.
constexpr Colour PAIRS[12][2] = {{RED, GREEN},   {GREEN, RED},  {YELLOW, BLUE}, {BLUE, YELLOW},
                                 {RED, YELLOW},  {YELLOW, RED}, {GREEN, YELLOW}, {YELLOW, GREEN},
                                 {RED, BLUE},    {BLUE, RED},   {GREEN, BLUE},  {BLUE, GREEN}};

i16 host_data_test(TEST* t, const HostData* r, const i32* rops) {
    const QRL_CFG* c = t->cfg;
    // Working copies of the shadow values: the passes replace only the record's fields, and the
    // other bits stay as they were.
    u32 datatype = QRL_get_shadow_register(DP_DATATYPE), mix = QRL_get_shadow_register(DP_MIX);
    u32 cntl = QRL_get_shadow_register(DP_CNTL);
    // A cell is the image plus 8 pixels of gap: 16 x 16 at 640 x 480 gives 640 / 24 = 26 columns
    // and 480 / 24 = 20 rows.
    const i32 columns = c->xres / (r->width + 8), rows = c->yres / (r->height + 8);
    Frame f(t);
    f.passes([&] {
        if (!twod_options(t).nobkgd) fill(0, 0, c->xres, c->yres, LIGHT_GREY);
        datatype = (datatype & ~(7u << 16)) | field(r->source_type, 3, 229) << 16;
        datatype = (datatype & ~(1u << 30)) | field(r->byte_order, 1, 230) << 30;
        QRL_set_shadow_register(DP_DATATYPE, datatype);
        cntl = (cntl & ~1u) | field(r->left_to_right, 1, 234);
        cntl = (cntl & ~2u) | field(r->top_to_bottom, 1, 235) << 1;
        QRL_set_shadow_register(DP_CNTL, cntl);
        mix = (mix & ~(7u << 8)) | field(r->mix_source, 3, 238) << 8;
        // The list must end with -1. A further ROP would draw over the same cells, and the frame
        // is checked once, after the last one.
        for (const i32* rop = rops; *rop != -1; ++rop) {
            mix = (mix & ~(0xFFu << 16)) | field(static_cast<u32>(*rop), 8, 243) << 16;
            QRL_set_shadow_register(DP_MIX, mix);
            for (i32 row = 0; row < rows; ++row)
                for (i32 col = 0; col < columns; ++col) {
                    const u32 x = static_cast<u32>(col * (r->width + 8)), y = static_cast<u32>(row * (r->height + 8));
                    // The index runs on across rows: with 26 columns, row 1 starts at 26 % 12 = 2,
                    // yellow on blue.
                    const Colour* pair = PAIRS[(row * columns + col) % 12];
                    const u32 fg = QRL_get_color(pair[0]), bg = QRL_get_color(pair[1]);
                    const u32* data = r->data;
                    u32 count = r->dwords;
                    // Source type 3 sends the output of QRL_expand_mono instead of the record's
                    // words; workbuf must hold all of it, and the returned count replaces
                    // r->dwords.
                    if (r->source_type == 3) {
                        count = QRL_expand_mono(r->data, r->dwords, 1, r->byte_order, c, fg, bg, t->workbuf);
                        data = static_cast<const u32*>(t->workbuf);
                    }
                    QRL_set_src_fg_color(fg);
                    QRL_set_src_bg_color(bg);
                    QRL_flush_control_shadow(0);
                    // Three entries cover the two rectangle writes and the first data word; the
                    // wait inside the loop makes room for each word after that.
                    FIFO_waitforfifo(3);
                    QRL_regw32(DST_X_Y, x << 16 | y);
                    QRL_regw32(DST_HEIGHT_WIDTH, u32(r->height) << 16 | r->width);
                    // Written as i + 1 < count because count is unsigned and count - 1 would wrap
                    // at 0. Of 8 words, 7 go out here and the last through HOST_DATA_LAST.
                    for (u32 i = 0; i + 1 < count; ++i) {
                        QRL_regw32(HOST_DATA0, data[i]);
                        FIFO_waitforfifo(1);
                    }
                    if (count > 0) QRL_regw32(HOST_DATA_LAST, data[count - 1]);
                }
        }
        f.check();
    });
    return f.end();
}

// ---------------------------------------------------------------------------
// A window moved over the screen by overlapping screen-to-screen blits
// ---------------------------------------------------------------------------
void bars(i32 x, i32 y, i32 w, i32 h) {
    const i32 fw = (w - 24) / 8, g = (h - 24) / 2;
    for (int i = 0; i < 8; ++i) {
        fill(x + 12 + i * fw, y + 12, fw, g, i);
        fill(x + 12 + i * fw, y + 12 + g, fw, g, i + 8);
    }
}

void draw_blit_window_plain(TEST* t, i32 x, i32 y, i32 w, i32 h) {
    fill(0, 0, t->cfg->xres, t->cfg->yres, LIGHT_GREY);
    fill(x + 8, y + 8, w - 16, h - 16, DARK_GREY);
    bars(x, y, w, h);
}

void reg_write(u32 offset, u32 value) {
    FIFO_waitforfifo(1);
    QRL_regw32(offset, value);
}

struct Mover {
    TEST* t;
    i32 w, h, step;
    i32 x = 0, y = 0;
    bool agp = false;
    u32 dst_offset = 0, src_offset = 0, agp_start = 0;

    // Repaints what the window uncovered at its old place (ox, oy). Moving up by 64 from y = 256
    // with h = 201 frees rows 393 to 456, hence oy + my + h. Each of mx and my has to be 0 or plus
    // or minus step.
    void strips(i32 ox, i32 oy, i32 mx, i32 my, int colour) const {
        if (my > 0) fill(ox, oy, w, step, colour);
        if (my < 0) fill(ox, oy + my + h, w, step, colour);
        if (mx > 0) fill(ox, oy, step, h, colour);
        if (mx < 0) fill(ox + mx + w, oy, step, h, colour);
    }
    void blit(i32 dx, i32 dy, i32 sx, i32 sy) const {
        QRL_screen_blit(static_cast<i16>(dx), static_cast<i16>(dy), static_cast<i16>(sx), static_cast<i16>(sy),
                        static_cast<u16>(w), static_cast<u16>(h));
    }
    void move(i32 mx, i32 my) {
        const i32 nx = x + mx, ny = y + my;
        // The copy comes before the strips, since they overwrite part of its source.
        blit(nx, ny, x, y);
        strips(x, y, mx, my, LIGHT_GREY);
        if (agp) {
            // With AGP the window takes a detour: from the screen to its old place in AGP memory,
            // moved there, then copied back to the screen at the new place. Both offsets are put
            // back, so the next move starts screen to screen again.
            reg_write(DST_OFFSET, agp_start);
            blit(x, y, nx, ny);
            reg_write(SRC_OFFSET, agp_start);
            blit(nx, ny, x, y);
            strips(x, y, mx, my, DARK_GREY);
            reg_write(DST_OFFSET, dst_offset);
            blit(nx, ny, nx, ny);
            reg_write(SRC_OFFSET, src_offset);
        }
        x = nx, y = ny;
    }
    void leg(i32 mx, i32 my, i32 limit) {
        for (i32 k = 0; k < limit; k += step) move(mx, my);
    }
};

i16 moving_blit_64(TEST* t, u32 step) {
    const QRL_CFG* c = t->cfg;
    const i32 s = static_cast<i32>(step);
    // The width is rounded down to a multiple of the step: 321 / 64 * 64 = 320 at xres 640. A step
    // of 0 would divide by zero.
    Mover m{t, (c->xres / 2 + 1) / s * s, c->yres / 2 - 39, s};
    m.agp = t->cl->agp != 0;
    m.dst_offset = QRL_regr32(DST_OFFSET);
    m.src_offset = QRL_regr32(SRC_OFFSET);
    m.agp_start = QRL_agp_rgn_start();
    // One more than the last y from which a step still fits: 480 - 201 - 64 + 1 = 216, so a leg
    // makes 4 moves (k = 0, 64, 128, 192) and ends at y = 256.
    const i32 ly = c->yres - m.h - s + 1;
    Frame f(t);
    f.passes([&] {
        draw_blit_window_plain(t, m.x, m.y, m.w, m.h);
        if (m.agp) {
            reg_write(DST_OFFSET, m.agp_start);
            fill(0, 0, c->xres, c->yres, DARK_GREY);
            reg_write(DST_OFFSET, m.dst_offset);
        }
        m.leg(s, s, ly);
        FIFO_waitforidle();
        // The same number of moves back brings x and y to 0 again, where the next pass has to
        // start.
        m.leg(-s, -s, ly);
        FIFO_waitforidle();
        f.check();
    });
    return f.end();
}

const i32 ROPS_COPY[] = {0xCC, -1};
const HostData RECORD_A{16, 16, 8, GLYPH.dwords, 0, 0, 4, 0xCC, 1, 1};
}  // namespace

i16 test_sd_P(TEST* t) { return line_test(t, 0xF0, 14); }
i16 test_srfb_m2l(TEST* t) { return host_data_test(t, &RECORD_A, ROPS_COPY); }
i16 test_Winblt64(TEST* t) { return moving_blit_64(t, 64); }
