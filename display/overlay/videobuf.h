// The overlay model's video buffers: where the overlay fetches each frame.
// With the hardware auto-flip the request's six buffer addresses are used;
// with software flipping every flip computes the address of the visible part
// of the surface, keeps it in the flip state and names the buffer shown.
#pragma once
#include "display/overlay/clipwind.h"
#include "display/overlay/filter.h"
#include "display/overlay/ov0systm.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "display/overlay/zoomwind.h"

struct VIDEO_BUFFERS {
    const SURFACE* Surface;
    const CLIP_WINDOW* ClipWindow;
    const ZOOM_WINDOW* ZoomWindow;
    const OV0_SYSTEM_RESULT* SystemResult;
    const FILTER_PARAM* FilterParam;
    u32 BufferAddress[6];  // frame-buffer addresses of buffers 0 to 5, with the hardware auto-flip
    u16 FlipBit5;          // becomes flip_bit5
};

// Kept between flips: the plane-1, plane-2 and plane-3 buffer values in
// fetch units of each entry, the entry the next flip fills, the field
// toggle, and the entries in use (2 for formats 9 and 10, 3 for format 13,
// 6 for the others).
struct FLIP_STATE {
    u32 FlipEntry[6][3];
    u16 FlipCurrent;
    u16 FieldToggle;
    u16 FlipCount;
};
extern FLIP_STATE ovl_flip_state;

// Starts the buffer stage of a configuration: the flip state anew, then the
// request's buffers with the hardware auto-flip, or a first software flip.
void ProgramVideoBuffers(const VIDEO_BUFFERS* buffers, OV0_REGISTERS* image);
// One software flip.  With addresses_only the auto-flip control and the
// buffer bases are written; otherwise a field picture's source lines and
// vertical accumulators are worked out again and the scaler registers
// rewritten first.
void CalcVideoBuffer(const VIDEO_BUFFERS* buffers, OV0_REGISTERS* image, bool addresses_only);
void FlipVideoBuffer(const VIDEO_BUFFERS* buffers, OV0_REGISTERS* image);
void VideoBufSetFlag(VIDEO_BUFFERS* buffers);

// The flip state cleared, as at program start.
void videobuf_reset_state();
