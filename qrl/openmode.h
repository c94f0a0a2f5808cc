// The display mode set and close.
#pragma once
#include "qrl/palette.h"
#include "inc/qrl_types.h"

struct CRTC_TIMING;

// Results of QRL_openmode.
constexpr i16 OPENMODE_FAILED = 0;  // bad parameters, too little memory, bpp, a surface
                                    // past the frame-buffer mapping, BIOS refused
constexpr i16 OPENMODE_OK = 1;
constexpr i16 OPENMODE_NO_REG_APER = 2;
constexpr i16 OPENMODE_NO_MEM_APER = 3;

// Mode-set flags.
constexpr u32 OPENMODE_GREY_RAMP = 0x1;       // direct colour: save palette, load a grey ramp
constexpr u32 OPENMODE_NO_TIMING = 0x2;       // the mode is taken as set
constexpr u32 OPENMODE_CLOSE = 0x4;           // close the current mode (mode = keep flag)
constexpr u32 OPENMODE_NO_CLEAR = 0x8;        // do not clear the visible screen
constexpr u32 OPENMODE_SET_PITCH = 0x10;      // program CRTC_PITCH
constexpr u32 OPENMODE_SET_OFFSET = 0x20;     // program CRTC_OFFSET with the surface offset
constexpr u32 OPENMODE_KEEP_PALETTE = 0x40;   // leave palette and DAC width alone
constexpr u32 OPENMODE_KEEP_DAC = 0x2000;     // leave the DAC width alone
constexpr u32 OPENMODE_DAC6 = 0x4000;         // 6-bit instead of 8-bit DAC
constexpr u32 OPENMODE_HEIGHT_32 = 0x80000000u;  // surface height rounded up to 32 lines

// The mode number recorded for a mode set from a timing row.
constexpr i16 OPENMODE_TIMING_MODE = 129;

i16 QRL_openmode(i16 xres, i16 yres, i16 bpp, i16 pixel_format, i16 pitch, u32 surface_offset, u32 flags,
                 i16 mode, const CRTC_TIMING* timing, u32 pointer, i16 di_value);
i16 QRL_closemode();
i16 QRL_closemode_worker(i16 keep);
void QRL_restore_text_mode();


// The diagnostic mode set (shell option diagmodeset): known timings are
// programmed by the library instead of the video BIOS.
void openmode_set_diag_modeset(i16 flag);

// The diagnostic mode-set flag and the saved palette back to their load-time values.
void openmode_reset_state();
i16 openmode_get_diag_modeset();

// The palette saved by the first mode set after a close.
extern QRL_PALETTE_ENTRY qrl_saved_palette[QRL_PALETTE_ENTRIES];

// The timing row of the diagnostic mode set for a BIOS mode, or null.
const CRTC_TIMING* openmode_diag_timing(i16 mode);
// The BIOS mode used for a resolution while a TV or panel output is active,
// or 0 when the table has none.
i16 openmode_tv_mode(i16 xres, i16 yres);
