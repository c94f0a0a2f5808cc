// Palette and DAC width, vertical-blank waits, the display start the
// register debugger pans with, and screen-rectangle save, move and zoom.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

// One palette entry; 0-63 per component with the 6-bit DAC, 0-255 with the
// 8-bit DAC.
struct QRL_PALETTE_ENTRY {
    u8 red, green, blue;
};
static_assert(sizeof(QRL_PALETTE_ENTRY) == 3);
constexpr int QRL_PALETTE_ENTRIES = 256;

// Palette of the palette accesses' current target (CRTC1, or CRTC2 while
// DAC_CNTL2 bit 5 is set).  set_index 1 sets the index first; 0 uses the
// hardware's next index.
void QRL_set_palette(u16 index, QRL_PALETTE_ENTRY entry, int set_index);
QRL_PALETTE_ENTRY QRL_get_palette(u16 index, int set_index);

void QRL_save_palette(QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]);
void QRL_load_palette(const QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]);
void QRL_default_palette();
void QRL_grey_palette();
void QRL_save_palette2(QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]);
void QRL_load_palette2(const QRL_PALETTE_ENTRY table[QRL_PALETTE_ENTRIES]);
void QRL_default_palette2();
void QRL_grey_palette2();

void QRL_set_dac8(i16 flag);
i16 QRL_get_dac8();

// Vertical-blank waits, n times each.  A frame that takes 90 BIOS ticks
// (a CRTC that does not scan) ends the wait and the program goes on; a
// scanning CRTC is waited on for all n frames.
constexpr u32 QRL_VBLANK_TIMEOUT_TICKS = 90;
// Polls bit 0 of a CRTC status register until it reads `want`; false when
// QRL_VBLANK_TIMEOUT_TICKS have passed since the BIOS tick `start`.
bool QRL_wait_status_level(u32 reg, u32 want, u32 start);
void QRL_wait_vblank(int n);
void QRL_wait_vblank_end(int n);
void QRL_wait_vblank2(int n);
void QRL_wait_vblank2_end(int n);

// The followed CRTC's offset register := frame-buffer offset of the
// debugger's view origin.
void QRL_set_display_start();

// The hardware cursor colours kept around the mode set.
void QRL_save_cursor_colors();
void QRL_restore_cursor_colors();

// Saves (direction 0) a rectangle into a new DPMI block, or puts a saved
// rectangle back (direction 1) and frees its block.  0 done, 1 no memory.
// A failed save leaves buffer and handle 0, and putting back a rectangle
// whose buffer is 0 does nothing and gives 1.
int QRL_copy_rect(i32 x, i32 y, i32 width, i32 height, int direction, u32* buffer, u32* handle,
                  const QRL_CFG* cfg);
// Moves a window from (x1, y1) to (x2, y2); view y, view x and surface
// offset other than -1 pan the display.
void QRL_swap_rects(i32 x1, i32 y1, i32 x2, i32 y2, i32 width, i32 height, i32 view_y, i32 view_x,
                    u32 surface_offset, u32* buffer_a, u32* handle_a, u32* buffer_b, u32* handle_b,
                    const QRL_CFG* cfg);

struct QRL_ZOOM {
    i16 x1, y1, x2, y2, x3, y3;  // summed offsets
    i16 x_step, y_step;          // cell step
    i16 cell_width, cell_height;
    i16 width, height;           // source size in pixels
    i16 x_final, y_final;        // final offset
};
int QRL_zoom_rect(i32 x, i32 y, const QRL_ZOOM* zoom, u32* first_pixel, const QRL_CFG* cfg);

// Waits for a key through the BIOS keyboard service.
void QRL_read_key(u16* ascii, u16* scan);

// No saved cursor colours, as at load time.
void palette_reset_state();
