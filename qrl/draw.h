// Text with bitmap fonts, the register debugger's window scroll and the
// frame-buffer rectangle fill, with the font descriptor and the part of the
// register debugger's state that drawing reads.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

// A bitmap font: glyph size, the byte offset of every character's glyph in
// the bitmap, and the bitmap.  A glyph is width x height bits, row after row,
// most significant bit first, starting on a byte boundary.
struct FONT_DESC {
    u16 width, height;
    u16 offsets[256];
    const u8* bitmap;
};

// The register debugger's state that drawing, the display start and the
// debugger support services read and write.
struct DBW_STATE {
    i32 view_x, view_y;  // view origin in the surface
    i16 crtc = 1;        // CRTC followed: 0 none, 1 CRTC1, 2 CRTC2
    i16 text_console;    // the debugger runs on the text console
    i16 mono;            // the debugger's text goes to the monochrome screen
    i16 silent;          // silent script mode: no text at all
    u8 pci_bus, pci_devfn;      // the function the PCI commands address
    i16 mouse_x, mouse_y;       // the remembered mouse cell
    i16 line_factor;            // hardware-cursor lines per mode line (0 taken as 1)
};
extern DBW_STATE dbw_state;
void draw_reset_state();  // dbw_state cleared, as at load time

void QRL_draw_text(i32 x, i32 y, u32 foreground, u32 background, int transparent, const char* text,
                   const FONT_DESC* font, const QRL_CFG* cfg);
void QRL_scroll_window(i32 x, i32 y, i32 width, i32 height, u32 colour, const FONT_DESC* font,
                       const QRL_CFG* cfg);
void fb_fill_rect(i32 x, i32 y, i32 width, i32 height, u32 colour, const QRL_CFG* cfg);
// A bevelled panel of the standard colours around a body of the given colour,
// at (x, y) plus the display-start offsets (the debugger's view origin).
void fb_draw_panel(i32 x, i32 y, i32 width, i32 height, u32 body_colour, const QRL_CFG* cfg);
