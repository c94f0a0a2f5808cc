// The zoom-window stage and the destination rectangle.  Checks of the module
// "zoomwind":
//   15 no memory for a zoom window   45 left edge left of the clip window
//   55 right edge right of the clip window
#include "display/overlay/zoomwind.h"

#include <cmath>
#include <cstdlib>

#include "display/overlay/arith.h"
#include "display/overlay/formats.h"
#include "display/overlay/report.h"

namespace {

constexpr const char* MODULE = "zoomwind";

bool is_field(const SURFACE* s) { return s->VideoImageType == 3 || s->VideoImageType == 4; }
bool is_odd(double whole) { return ovl_trunc(whole) % 2 != 0; }

// Lines above the picture.  A field keeps the count even, so that the blank
// lines cover whole frame-line pairs.
void blank_top(const SURFACE* s, double zoom_top, double v, ZOOM_WINDOW* z) {
    z->BlankTopY = z->BlankTopUV = 0;
    if (!(zoom_top < 0)) return;
    if (is_field(s) && is_odd(std::floor(zoom_top))) zoom_top -= 1;
    z->BlankTopY = static_cast<i16>(ovl_trunc(-std::floor(zoom_top)));
    z->BlankTopUV = static_cast<i16>(ovl_trunc(-std::floor(zoom_top / v)));
}

// Lines below the picture, even for a field likewise.
void blank_bottom(const SURFACE* s, double zoom_bottom, double clip_height, double v, ZOOM_WINDOW* z) {
    z->BlankBottomY = z->BlankBottomUV = 0;
    if (!(zoom_bottom > clip_height)) return;
    double e = zoom_bottom - clip_height;
    if (is_field(s) && is_odd(std::ceil(e))) e += 1;
    z->BlankBottomY = static_cast<i16>(ovl_trunc(std::ceil(e)));
    z->BlankBottomUV = static_cast<i16>(ovl_trunc(std::ceil(e / v)));
}

}  // namespace

ZOOM_WINDOW* CalcZoomWindow(const ZOOM_PARAM* p, ZOOM_WINDOW* window) {
    ZOOM_WINDOW* z = ovl_record(window, MODULE, 15, "Memory Allocation Error.");
    const SURFACE* s = p->Surface;
    const CLIP_WINDOW* c = p->ClipWindow;
    const double h = s->HorzUVSubSample, v = s->VertUVSubSample;
    const double clip_width = c->Right - c->Left + 1;
    const double clip_height = c->bottomYLine - c->topYLine + 1;
    // Where the clip window's first pixel and line sit inside the first chroma
    // sample and line.
    const double left_in_sample = (c->Left % s->HorzUVSubSample) / h;
    const double top_in_line = (c->topYLine % s->VertUVSubSample) / v;

    if (p->ZoomLeft < 0) ovl_report(MODULE, 45, "Cannot zoom outside of the clip window's left border.");
    z->LeftY = c->Left + p->ZoomLeft;
    z->LeftUV = p->ZoomLeft / h + c->LeftUV + left_in_sample;
    if (p->ZoomRight > clip_width) ovl_report(MODULE, 55, "Cannot zoom outside of the clip window's right border.");
    z->RightY = c->Left + p->ZoomRight;
    z->RightUV = p->ZoomRight / h + c->LeftUV + left_in_sample;
    z->TopY = c->topYLine + p->ZoomTop;
    z->TopUV = top_in_line + p->ZoomTop / v + c->topUVLine;
    blank_top(s, p->ZoomTop, v, z);
    z->BottomY = c->topYLine + p->ZoomBottom;
    z->BottomUV = top_in_line + p->ZoomBottom / v + c->topUVLine;
    blank_bottom(s, p->ZoomBottom, clip_height, v, z);

    if (ovl_is_rgb(s->Format)) z->LeftUV = z->RightUV = 0.0;
    if (!ovl_is_planar(s->Format)) {
        z->TopUV = z->BottomUV = 0.0;
        z->BlankTopUV = z->BlankBottomUV = 0;
    }
    return z;
}

void FreeZoomWindow(ZOOM_WINDOW* window) { std::free(window); }

void SetScaleRect(const SCALE_RECT* rect, OV0_REGISTERS* image) {
    image->dst_left = rect->DstLeft;
    image->dst_right = rect->DstRight;
    image->dst_top = rect->DstTop;
    image->dst_bottom = rect->DstBottom;
}
