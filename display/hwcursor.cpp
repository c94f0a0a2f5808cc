// The hardware cursors' least form: the calls are kept, nothing is written.
#include "display/hwcursor.h"

// Keeps one state record for each CRTC's cursor, which the paired setter calls fill independently;
// both define calls go through one shared check, and enabling or moving a cursor needs no earlier
// definition.
HWCURSOR_STATE hwcursor_state = {};
HWCURSOR_STATE hwcur2_state = {};

namespace {
// Both checks come before the first store, so a refused definition leaves the state whole; a width
// of 64 takes hot_x 0 to 63.
int define(HWCURSOR_STATE& s, u32 offset, i16 width, i16 height, i16 hot_x, i16 hot_y, u32 color0, u32 color1) {
    if (width < 1 || width > 64 || height < 1 || height > 64) return 0;
    if (hot_x < 0 || hot_x >= width || hot_y < 0 || hot_y >= height) return 0;
    // Clears the low four bits, rounding down to a multiple of 16: 0x1237 is kept as 0x1230.
    s.offset = offset & ~15u;
    s.width = width;
    s.height = height;
    s.hot_x = hot_x;
    s.hot_y = hot_y;
    s.color0 = color0;
    s.color1 = color1;
    ++s.defines;
    return 1;
}
}  // namespace

void hwcursor_set_colors(u32 color0, u32 color1) {
    hwcursor_state.color0 = color0;
    hwcursor_state.color1 = color1;
}
int hwcursor_define(u32 offset, i16 width, i16 height, i16 hot_x, i16 hot_y, u32 color0, u32 color1, const u8*) {
    return define(hwcursor_state, offset, width, height, hot_x, hot_y, color0, color1);
}
void hwcursor_enable() { hwcursor_state.enabled = 1; }
void hwcursor_disable() { hwcursor_state.enabled = 0; }
void hwcursor_set_position(i32 x, i32 y) {
    hwcursor_state.x = x;
    hwcursor_state.y = y;
}

void hwcur2_set_colors(u32 color0, u32 color1) {
    hwcur2_state.color0 = color0;
    hwcur2_state.color1 = color1;
}
int hwcur2_define(u32 offset, i16 width, i16 height, i16 hot_x, i16 hot_y, u32 color0, u32 color1, const u8*) {
    return define(hwcur2_state, offset, width, height, hot_x, hot_y, color0, color1);
}
void hwcur2_enable() { hwcur2_state.enabled = 1; }
void hwcur2_disable() { hwcur2_state.enabled = 0; }
void hwcur2_set_position(i32 x, i32 y) {
    hwcur2_state.x = x;
    hwcur2_state.y = y;
}

// Also zeroes the count of definitions and the enabled flags, so both cursors end up disabled.
void hwcursor_reset_state() {
    hwcursor_state = HWCURSOR_STATE{};
    hwcur2_state = HWCURSOR_STATE{};
}
