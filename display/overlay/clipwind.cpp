// The clip-window stage.  Checks of the module "clipwind":
//   56 format outside the table     83 no memory for a clip window
//   150 top below bottom            187 right edge beyond the image
//   198-204 horizontal ranges       216 bottom edge beyond the image
//   227-233 vertical ranges
#include "display/overlay/clipwind.h"

#include <cmath>
#include <cstdlib>

#include "display/overlay/arith.h"
#include "display/overlay/formats.h"
#include "display/overlay/report.h"

namespace {

constexpr const char* MODULE = "clipwind";

struct RangeCheck {
    int check;
    bool failed;
    const char* message;
};

// The first failed check of the list ends the program.
template <size_t N>
void report_first(const RangeCheck (&checks)[N]) {
    for (const RangeCheck& c : checks)
        if (c.failed) ovl_report(MODULE, c.check, c.message);
}

// ceil(n / k) as the limits take it.
i32 ceil_div(u32 n, u32 k) { return static_cast<i32>(ovl_trunc(std::ceil(static_cast<double>(n) / k))); }

// The top and bottom lines by picture type: one field of an interleaved
// frame keeps to its own lines, the even ones (type 3) or the odd ones
// (type 4).  A type above 6 is taken as a frame, like 0.
void field_lines(u8 type, const CLIP_PARAM* p, i32* t, i32* b) {
    *t = p->Top;
    *b = p->Bottom;
    if (type == 3) {
        *t = p->Top & ~1;
        *b = p->Bottom & ~1;
    } else if (type == 4) {
        if (p->Top % 2 == 0) *t = p->Top + 1;
        if (p->Bottom % 2 == 0) *b = p->Bottom - 1;
    }
}

}  // namespace

void ClipWindowFormat(const SURFACE* s, i32 top, u16 left, CLIP_WINDOW* c) {
    const i32 v = s->VertUVSubSample;
    c->FirstLineY = static_cast<u16>(top > 0 ? top / v * v : 0);
    c->FirstLineUV = static_cast<u16>(ovl_is_planar(s->Format) ? c->FirstLineY / v : 0);
    if (left == 0) {
        c->FetchStartY = 0;
        c->FetchStartUV = 0;
        return;
    }
    const i32 l = left, b = s->BytesPerPixel, a = s->BytesPerMinFetch, u = s->UVBytesPerSample,
              h = s->HorzUVSubSample;
    c->FetchStartY = static_cast<u16>(b * l / a * a / b);
    if (ovl_is_rgb(s->Format)) {
        c->FetchStartUV = 0;
    } else if (ovl_is_planar(s->Format)) {
        c->FetchStartUV = static_cast<u16>(l / h * u / a * a / u);
    } else if (s->Format == 11 || s->Format == 12) {
        // The fetch also starts on a whole 4:2:2 pair.
        const i32 pair_start = l / h * h * u / a * a / u;
        if (pair_start < c->FetchStartY) c->FetchStartY = static_cast<u16>(pair_start);
        c->FetchStartUV = 0;
    } else {
        ovl_report(MODULE, 56, "Image format not supported by hardware");
    }
}

CLIP_WINDOW* CalcClipWindow(const CLIP_PARAM* p, CLIP_WINDOW* window) {
    CLIP_WINDOW* c = ovl_record(window, MODULE, 83, "Memory Allocation Error.");
    const SURFACE* s = p->Surface;
    i32 t = 0, b = 0;  // signed: an odd field of line 0 ends at line -1
    field_lines(s->VideoImageType, p, &t, &b);
    if (b < t) ovl_report(MODULE, 150, "The top of the clip window is greater than its bottom.");
    ClipWindowFormat(s, t, p->Left, c);

    const i32 h = s->HorzUVSubSample, v = s->VertUVSubSample;
    const i32 width = s->ImageWidth, height = s->ImageHeight;
    const i32 left = p->Left - c->FetchStartY;
    i32 left_uv = p->Left / h - c->FetchStartUV;
    const i32 w_y = ceil_div(s->ImageWidth, h) * h - c->FetchStartY;
    const i32 w_uv = ceil_div(s->ImageWidth, h) - c->FetchStartUV;
    if (p->Right > width - 1) ovl_report(MODULE, 187, "(param->Right) should be less than ImageWidth");
    const i32 right = p->Right - c->FetchStartY;
    i32 right_uv = p->Right / h - c->FetchStartUV;
    if (ovl_is_rgb(s->Format)) left_uv = right_uv = 0;
    const RangeCheck horizontal[] = {
        {198, left > right, "Left must be less than Right is out of legal range."},
        {199, left_uv > right_uv, "Left must be less than Right is out of legal range."},
        {200, left > w_y - 1, "Left is out of legal range."},
        {201, right > w_y - 1, "Right is out of legal range."},
        {202, left_uv > w_uv - 1, "LeftUV is out of legal range."},
        {203, right_uv > w_uv - 1, "RightUV is out of legal range."},
        {204, (right - left + 1) % h != 0,
         "SrcWidth must be set so that there is an integer number of subsampled pixels"},
    };
    report_first(horizontal);

    i32 top_y = t - c->FirstLineY;
    i32 top_uv = t / v - c->FirstLineUV;
    const i32 h_y = ceil_div(s->ImageHeight, v) * v - c->FirstLineY;
    const i32 h_uv = ceil_div(s->ImageHeight, v) - c->FirstLineUV;
    // The request's bottom, not the field's, is held against the image.
    if (p->Bottom > height - 1) ovl_report(MODULE, 216, "(param->Bottom) should be less than ImageHeight");
    const i32 bottom_y = b - c->FirstLineY;
    i32 bottom_uv = b / v - c->FirstLineUV;
    if (!ovl_is_planar(s->Format)) top_uv = bottom_uv = 0;
    const RangeCheck vertical[] = {
        {227, top_y > bottom_y, "topYLine must be less than bottomYLine is out of legal range."},
        {228, top_uv > bottom_uv, "topUVLine must be less than bottomUVLine is out of legal range."},
        {229, top_y > h_y - 1, "topYLine is out of legal range."},
        {230, bottom_y > h_y - 1, "bottomYLine is out of legal range."},
        {231, top_uv > h_uv - 1, "topUVLine is out of legal range."},
        {232, bottom_uv > h_uv - 1, "bottomUVLine is out of legal range."},
        {233, (bottom_y - top_y + 1) % v != 0,
         "SrcHeight must be set so that there is an integer number of subsampled pixels"},
    };
    report_first(vertical);

    c->Left = static_cast<u16>(left);
    c->Right = static_cast<u16>(right);
    c->LeftUV = static_cast<u16>(left_uv);
    c->RightUV = static_cast<u16>(right_uv);
    c->topYLine = static_cast<u16>(top_y);
    c->bottomYLine = static_cast<u16>(bottom_y);
    c->topUVLine = static_cast<u16>(top_uv);
    c->bottomUVLine = static_cast<u16>(bottom_uv);
    return c;
}

void FreeClipWindow(CLIP_WINDOW* window) { std::free(window); }
