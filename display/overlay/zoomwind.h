// The zoom window, a fractional rectangle inside the clip window whose lines
// above and below it are shown blank, turned into source positions of the
// luma and chroma planes; and the destination rectangle on the display.
#pragma once
#include "display/overlay/clipwind.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "inc/qrl_types.h"

// In plane-1 pixels and lines from the clip window's top-left corner, right
// and bottom edges exclusive: the whole clip window is 0, width, 0, height.
// ZoomTop may be negative and ZoomBottom beyond the height.
struct ZOOM_PARAM {
    const SURFACE* Surface;
    const CLIP_WINDOW* ClipWindow;
    double ZoomLeft, ZoomRight, ZoomTop, ZoomBottom;
};

struct ZOOM_WINDOW {
    double LeftY, RightY;      // plane 1, from FetchStartY
    double TopY, BottomY;      // plane 1, from FirstLineY
    double LeftUV, RightUV;    // chroma samples, from FetchStartUV; 0.0 for RGB
    double TopUV, BottomUV;    // chroma lines, from FirstLineUV; 0.0 without chroma lines
    i16 BlankTopY, BlankBottomY;    // output lines shown blank above and below the picture
    i16 BlankTopUV, BlankBottomUV;  // the same in chroma lines; 0 without chroma lines
};

// The destination, inclusive pixels and lines of the CRTC that shows the
// overlay.
struct SCALE_RECT {
    u16 DstLeft, DstRight, DstTop, DstBottom;
};

// Into the window given, or into one it allocates when given none
// (FreeZoomWindow gives that back).
ZOOM_WINDOW* CalcZoomWindow(const ZOOM_PARAM* param, ZOOM_WINDOW* window);
void FreeZoomWindow(ZOOM_WINDOW* window);
void SetScaleRect(const SCALE_RECT* rect, OV0_REGISTERS* image);
