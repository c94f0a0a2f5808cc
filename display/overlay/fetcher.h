// The overlay model's fetcher: which lines and pixels of each plane the
// overlay reads, the blank lines above the picture, the line pitches and
// which video buffers hold chroma lines.
#pragma once
#include "display/overlay/clipwind.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "display/overlay/zoomwind.h"

struct FETCH_PARAM {
    const SURFACE* Surface;
    const CLIP_WINDOW* ClipWindow;
    const ZOOM_WINDOW* ZoomWindow;
};

// The stage: the last lines, blank lines, plane edges, pitches and chroma
// flags of the register image.
void CalcFetcher(const FETCH_PARAM* param, OV0_REGISTERS* image);
// The first and last fetched pixel of each plane's line.
void SelectPlaneWindow(const SURFACE* surface, const CLIP_WINDOW* clip, u32* p1_left, u32* p1_right, u32* p2_left,
                       u32* p2_right, u32* p3_left, u32* p3_right);
// The source lines: the last fetched line of plane 1 and of planes 2/3 and
// the blank lines above the picture.  The buffer stage runs it again for
// every flip of a field picture.
void ovl_fetch_lines(const SURFACE* surface, const CLIP_WINDOW* clip, const ZOOM_WINDOW* zoom, OV0_REGISTERS* image);
