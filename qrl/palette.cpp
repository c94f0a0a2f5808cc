/*
 * Programs the palette, DAC width, vertical-blank waits and display start through card registers,
 * and copies, moves and magnifies screen rectangles. Whole-palette calls pass a 256-entry table
 * through QRL_set_palette or QRL_get_palette; the CRTC2 variants run the same walk with the
 * palette target switched. Rectangles travel row by row through the shared QRL_line_buffer into a
 * DPMI block, which the caller holds until it is put back. Their coordinates are relative to the
 * view origin in dbw_state, so a pan between two copies changes where they land.
 */
#include "qrl/palette.h"

#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "qrl/clock.h"
#include "qrl/dpmi.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"

using namespace qrl_reg;

namespace {
constexpr QRL_PALETTE_ENTRY DEFAULT_16[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xA8}, {0x00, 0xA8, 0x00}, {0x00, 0xA8, 0xA8},
    {0xA8, 0x00, 0x00}, {0xA8, 0x00, 0xA8}, {0xA8, 0xA8, 0x00}, {0xA8, 0xA8, 0xA8},
    {0x54, 0x54, 0x54}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};
constexpr u8 LEVEL3[8] = {0x00, 0x25, 0x49, 0x6D, 0x91, 0xB5, 0xD9, 0xFF};
constexpr u8 LEVEL2[4] = {0x00, 0x55, 0xAA, 0xFF};
constexpr u32 TICKS_PER_DAY = 0x1800B0;
constexpr u32 DAC2_PALETTE = 1u << 5;

u32 saved_cursor[2] = {};
}  // namespace

void palette_reset_state() { saved_cursor[0] = saved_cursor[1] = 0; }

namespace {

bool dac8() { return QRL_regr8(DAC_CNTL + 1) & 1; }

// The DAC mask := 0xFF before a whole-palette walk.
void open_mask() { QRL_regw8(DAC_CNTL + 3, 0xFF); }

void save_all(QRL_PALETTE_ENTRY* table) {
    open_mask();
    // Only entry 0 sets the index; the rest rely on the hardware stepping it, so no other palette
    // access may come in between.
    for (int i = 0; i < QRL_PALETTE_ENTRIES; ++i) table[i] = QRL_get_palette(static_cast<u16>(i), i == 0);
}

void load_all(const QRL_PALETTE_ENTRY* table) {
    open_mask();
    for (int i = 0; i < QRL_PALETTE_ENTRIES; ++i) QRL_set_palette(static_cast<u16>(i), table[i], i == 0);
}

// Outside depth 4 the index is read as 3-3-2: entry 0xB6 has red 5, green 5 and blue 2, giving B5,
// B5, AA, or 2D, 2D, 2A once shifted for a 6-bit DAC. At depth 4 the entries from 16 up are black.
void default_all() {
    const int shift = QRL_cfgptr->dac8 ? 0 : 2;
    auto scaled = [shift](u8 r, u8 g, u8 b) {
        return QRL_PALETTE_ENTRY{static_cast<u8>(r >> shift), static_cast<u8>(g >> shift), static_cast<u8>(b >> shift)};
    };
    QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES];
    for (int i = 0; i < QRL_PALETTE_ENTRIES; ++i) {
        if (QRL_cfgptr->depth == 4)
            table[i] = i < 16 ? scaled(DEFAULT_16[i].red, DEFAULT_16[i].green, DEFAULT_16[i].blue) : QRL_PALETTE_ENTRY{};
        else
            table[i] = scaled(LEVEL3[i >> 5], LEVEL3[(i >> 2) & 7], LEVEL2[i & 3]);
    }
    load_all(table);
}

void grey_all() {
    QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES];
    for (int i = 0; i < QRL_PALETTE_ENTRIES; ++i) table[i] = {static_cast<u8>(i), static_cast<u8>(i), static_cast<u8>(i)};
    load_all(table);
}

// Runs work on the CRTC2 palette and gives DAC_CNTL2 back as it was.
template <class F>
void on_crtc2(F work) {
    const u32 saved = QRL_regr32(DAC_CNTL2);
    QRL_regw32(DAC_CNTL2, saved | DAC2_PALETTE);
    work();
    QRL_regw32(DAC_CNTL2, saved);
}

// The BIOS tick count restarts at midnight, so a smaller present value means one wrap: start
// 0x1800A0 and now 0x10 give 0x20 ticks.
u32 ticks_since(u32 start) {
    u32 now = plat_ticks();
    return now >= start ? now - start : now + TICKS_PER_DAY - start;
}

// One frame: bit 0 of the status register reads first, then second.
// False when the frame took the time-out (the CRTC does not scan).
bool wait_frame(u32 reg, u32 first, u32 second) {
    // Both halves share one start tick, so the time-out covers the frame as a whole and not each
    // level.
    const u32 start = plat_ticks();
    return QRL_wait_status_level(reg, first, start) && QRL_wait_status_level(reg, second, start);
}

// Waits n frames; a frame that never comes ends the whole wait, however
// many frames are left.
void wait_status(u32 reg, int n, u32 first, u32 second) {
    for (int i = 0; i < n; ++i)
        if (!wait_frame(reg, first, second)) return;
}
}  // namespace

// Repeating the top bits widens a component to 10 bits and keeps full scale: 0xFF in 8-bit and
// 0x3F in 6-bit mode both become 0x3FF. Red starts at bit 20, green at 10, blue at 0.
void QRL_set_palette(u16 index, QRL_PALETTE_ENTRY entry, int set_index) {
    const bool d8 = dac8();
    auto widen = [d8](u32 c) { return (d8 ? (c << 2 | c >> 6) : (c << 4 | c >> 2)) & 0x3FFu; };
    if (set_index) QRL_regw8(PALETTE_INDEX, static_cast<u8>(index));
    QRL_regw32(PALETTE_30_DATA, widen(entry.red) << 20 | widen(entry.green) << 10 | widen(entry.blue));
}

QRL_PALETTE_ENTRY QRL_get_palette(u16 index, int set_index) {
    if (set_index) QRL_regw8(PALETTE_INDEX + 2, static_cast<u8>(index));
    const u32 v = QRL_regr32(PALETTE_30_DATA);
    if (dac8()) return {static_cast<u8>(v >> 22), static_cast<u8>(v >> 12), static_cast<u8>(v >> 2)};
    return {static_cast<u8>((v >> 24) & 0x3F), static_cast<u8>((v >> 14) & 0x3F), static_cast<u8>((v >> 4) & 0x3F)};
}

void QRL_save_palette(QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]) { save_all(table); }
void QRL_load_palette(const QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]) { load_all(table); }
void QRL_default_palette() { default_all(); }
void QRL_grey_palette() { grey_all(); }
void QRL_save_palette2(QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]) {
    on_crtc2([&] { save_all(table); });
}
void QRL_load_palette2(const QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]) {
    on_crtc2([&] { load_all(table); });
}
void QRL_default_palette2() { on_crtc2(default_all); }
void QRL_grey_palette2() { on_crtc2(grey_all); }

void QRL_set_dac8(i16 flag) {
    const u8 b = QRL_regr8(DAC_CNTL + 1);
    QRL_regw8(DAC_CNTL + 1, flag ? static_cast<u8>(b | 1) : static_cast<u8>(b & ~1u));
    // default_all scales by this copy while QRL_set_palette and QRL_get_palette look at the
    // register, so both must change together.
    QRL_cfgptr->dac8 = flag ? 1 : 0;
}

i16 QRL_get_dac8() { return dac8() ? 1 : 0; }

// The level is tested before the clock, so one already present succeeds even when the time is used
// up.
bool QRL_wait_status_level(u32 reg, u32 want, u32 start) {
    while ((QRL_regr32(reg) & 1) != want)
        if (ticks_since(start) >= QRL_VBLANK_TIMEOUT_TICKS) return false;
    return true;
}

// If bit 0 already reads 1 here, the first frame only lasts until it drops to 0. An n of 0 or less
// returns at once.
void QRL_wait_vblank(int n) { wait_status(CRTC_STATUS, n, 1, 0); }
void QRL_wait_vblank_end(int n) { wait_status(CRTC_STATUS, n, 0, 1); }
void QRL_wait_vblank2(int n) { wait_status(CRTC2_STATUS, n, 1, 0); }
void QRL_wait_vblank2_end(int n) { wait_status(CRTC2_STATUS, n, 0, 1); }

void QRL_set_display_start() {
    if (dbw_state.crtc != 1 && dbw_state.crtc != 2) return;
    const u32 offset = QRL_pixel_address(dbw_state.view_x, dbw_state.view_y) & ~1u;
    QRL_regw32(dbw_state.crtc == 1 ? CRTC_OFFSET : CRTC2_OFFSET, offset);
}

void QRL_save_cursor_colors() {
    saved_cursor[0] = QRL_regr32(CUR_CLR0);
    saved_cursor[1] = QRL_regr32(CUR_CLR1);
}

void QRL_restore_cursor_colors() {
    QRL_regw32(CUR_CLR0, saved_cursor[0]);
    QRL_regw32(CUR_CLR1, saved_cursor[1]);
}

int QRL_copy_rect(i32 x, i32 y, i32 width, i32 height, int direction, u32* buffer, u32* handle,
                  const QRL_CFG* cfg) {
    // The result serves as the byte length of a row; rows are packed at it in the block but lie
    // step bytes apart on screen.
    const u32 len = QRL_fill_line_buffer(0, static_cast<u32>(width), cfg);
    const u32 step = QRL_pixel_address(0, 1) - QRL_pixel_address(0, 0);
    u32 addr = QRL_pixel_address(dbw_state.view_x + x, dbw_state.view_y + y);
    const u32 lines = height > 0 ? static_cast<u32>(height) : 0;
    if (direction == 0) {
        // Multiplied in 64 bits so that an oversized rectangle is refused; 0x10000 bytes by
        // 0x10000 lines would wrap to 0 in 32 bits.
        const u64 bytes = static_cast<u64>(len) * lines;
        if (bytes > 0xFFFFFFFFu || !dpmi_alloc_block(static_cast<u32>(bytes), buffer, handle)) {
            *buffer = 0;
            *handle = 0;
            return 1;
        }
        for (u32 row = 0; row < lines; ++row, addr += step) {
            QRL_fb_to_cpu(QRL_line_buffer, addr, len);
            std::memcpy(plat_lin(*buffer + row * len), QRL_line_buffer, len);
        }
        return 0;
    }
    if (*buffer == 0) return 1;  // nothing was saved
    for (u32 row = 0; row < lines; ++row, addr += step) {
        std::memcpy(QRL_line_buffer, plat_lin(*buffer + row * len), len);
        QRL_cpu_to_fb(QRL_line_buffer, addr, len);
    }
    // Freeing and zeroing end the caller's hold on the block, so a second put-back stops at the
    // zero check above.
    dpmi_free_block(*handle);
    *buffer = 0;
    *handle = 0;
    return 0;
}

// On entry buffer_b holds the background under the window. The window goes to buffer_a and the
// background back to the screen; at the new place the roles reverse, which leaves buffer_b filled
// for the next move and buffer_a released.
void QRL_swap_rects(i32 x1, i32 y1, i32 x2, i32 y2, i32 width, i32 height, i32 view_y, i32 view_x,
                    u32 surface_offset, u32* buffer_a, u32* handle_a, u32* buffer_b, u32* handle_b,
                    const QRL_CFG* cfg) {
    const bool text = dbw_state.text_console != 0;
    if (!text) {
        QRL_copy_rect(x1, y1, width, height, 0, buffer_a, handle_a, cfg);
        QRL_copy_rect(x1, y1, width, height, 1, buffer_b, handle_b, cfg);
    }
    // The pan sits between the two pairs of copies because the first needs the old view origin and
    // the second the new one. View x and the surface offset round down to multiples of 8: 13
    // becomes 8.
    if (view_y != -1 || view_x != -1 || surface_offset != 0xFFFFFFFFu) {
        if (view_y != -1) dbw_state.view_y = view_y;
        if (view_x != -1) dbw_state.view_x = view_x & ~7;
        if (surface_offset != 0xFFFFFFFFu) QRL_cfgptr->surface_offset = surface_offset & ~7u;
        QRL_set_display_start();
    }
    if (!text) {
        QRL_copy_rect(x2, y2, width, height, 0, buffer_b, handle_b, cfg);
        QRL_copy_rect(x2, y2, width, height, 1, buffer_a, handle_a, cfg);
    }
}

int QRL_zoom_rect(i32 x, i32 y, const QRL_ZOOM* zoom, u32* first_pixel, const QRL_CFG* cfg) {
    u32 buffer = 0, handle = 0;
    // Pixels are read from this copy, so cells painted over the source cannot change later reads;
    // the put-back at the end restores the source area and frees the block.
    if (QRL_copy_rect(x, y, zoom->width, zoom->height, 0, &buffer, &handle, cfg) != 0) return 1;
    const i32 depth = cfg->depth;
    const u32 pixel_bytes = depth == 4 ? 1 : static_cast<u32>(depth / 8);
    const u32 line = depth == 4 ? static_cast<u32>(zoom->width / 2) : static_cast<u32>(zoom->width * (depth / 8));
    // The cells need the view origin added here, whereas QRL_copy_rect adds it to x and y itself.
    const i32 base_x = dbw_state.view_x + zoom->x1 + zoom->x2 + zoom->x3 + zoom->x_final;
    const i32 base_y = dbw_state.view_y + zoom->y1 + zoom->y2 + zoom->y3 + zoom->y_final;
    const u32 depth_mask = depth == 4 ? 0xF : depth == 8 ? 0xFF : depth == 16 ? 0xFFFF : depth == 24 ? 0xFFFFFF : 0xFFFFFFFF;
    for (i32 r = 0; r < zoom->height; ++r) {
        for (i32 c = 0; c < zoom->width; ++c) {
            const u32 at = static_cast<u32>(r) * line + (depth == 4 ? static_cast<u32>(c / 2) : static_cast<u32>(c) * pixel_bytes);
            u32 value = 0;
            std::memcpy(&value, plat_lin(buffer + at), pixel_bytes);  // only the bytes of the pixel
            // Two pixels share a byte at depth 4, the even column in the high nibble: column 5 is
            // the low nibble of byte 2.
            if (depth == 4 && !(c & 1)) value >>= 4;
            fb_fill_rect(base_x + c * zoom->x_step, base_y + r * zoom->y_step, zoom->cell_width, zoom->cell_height, value,
                         cfg);
            if (r == 0 && c == 0) *first_pixel = value & depth_mask;
        }
    }
    return QRL_copy_rect(x, y, zoom->width, zoom->height, 1, &buffer, &handle, cfg);
}

void QRL_read_key(u16* ascii, u16* scan) {
    REGS r{};
    r.h.ah = 0x00;
    int386(0x16, &r, &r);
    *ascii = r.h.al;
    *scan = r.h.ah;
}
