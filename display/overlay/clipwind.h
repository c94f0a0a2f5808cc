// The clip window: the whole-pixel rectangle of the image that is shown,
// aligned to the overlay's fetch unit and to the chroma subsampling, in
// plane-1 and chroma coordinates counted from where the fetch starts.
#pragma once
#include "display/overlay/surface.h"
#include "inc/qrl_types.h"

// The request, inclusive edges; the whole image is 0 to ImageWidth - 1 and
// 0 to ImageHeight - 1.
struct CLIP_PARAM {
    const SURFACE* Surface;
    u16 Left, Right;
    u16 Top, Bottom;
};

struct CLIP_WINDOW {
    u16 Left, Right;                 // first and last pixel, from FetchStartY
    u16 topYLine, bottomYLine;       // first and last plane-1 line, from FirstLineY
    u16 LeftUV, RightUV;             // first and last chroma sample, from FetchStartUV; 0 for RGB
    u16 topUVLine, bottomUVLine;     // first and last chroma line, from FirstLineUV; 0 without chroma lines
    u16 FetchStartY;                 // first fetched pixel: the start of the fetch unit that holds Left
    u16 FetchStartUV;                // first fetched chroma sample
    u16 FirstLineY;                  // top line rounded down to a multiple of the vertical subsampling
    u16 FirstLineUV;
};

// Into the window given, or into one it allocates when given none
// (FreeClipWindow gives that back).
CLIP_WINDOW* CalcClipWindow(const CLIP_PARAM* param, CLIP_WINDOW* window);
void FreeClipWindow(CLIP_WINDOW* window);
// The alignment step: FetchStartY, FetchStartUV, FirstLineY and FirstLineUV
// for the top line and the left pixel.
void ClipWindowFormat(const SURFACE* surface, i32 top, u16 left, CLIP_WINDOW* window);
