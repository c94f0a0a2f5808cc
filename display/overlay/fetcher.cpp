// The overlay model's fetcher stage.  Checks of the module "fetcher":
//   148 tiled pitch not a whole number of tiles   149 line decimation above 3
//   164 planar pitch not a multiple of two fetch units
//   167 packed pitch not a multiple of the fetch unit   169 format outside the table
#include "display/overlay/fetcher.h"

#include <cmath>

#include "display/overlay/arith.h"
#include "display/overlay/formats.h"
#include "display/overlay/report.h"

namespace {

constexpr const char* MODULE = "fetcher";

void check_pitch(const SURFACE* s) {
    if (s->Tiled) {
        if (s->TileWidthInBytes == 0 || s->SurfacePitch % s->TileWidthInBytes != 0)
            ovl_report(MODULE, 148, "SurfacePitch (in Bytes) must be a multiple of surface->TileWidthInBytes");
        if (s->LOG_V_DECIMATION_FACT > 3) ovl_report(MODULE, 149, "LOG_V_DECIMATION_FACT must be 0, 1, 2, or 3");
        return;
    }
    if (ovl_is_planar(s->Format)) {
        if (s->SurfacePitch % (2u * s->BytesPerMinFetch) != 0)
            ovl_report(MODULE, 164, "SurfacePitch (in Bytes) must be a multiple of 2*surface->BytesPerMinFetch");
    } else if (ovl_is_packed(s->Format)) {
        if (s->SurfacePitch % s->BytesPerMinFetch != 0)
            ovl_report(MODULE, 167, "SurfacePitch (in Bytes) must be a multiple of surface->BytesPerMinFetch");
    } else {
        ovl_report(MODULE, 169, "Image format not supported by hardware");
    }
}

}  // namespace

// The fetch starts at the clip window's top line.  A zoom window that
// reaches below the clip window fetches the clip window's last lines; the
// rest of the picture is blank.
void ovl_fetch_lines(const SURFACE* s, const CLIP_WINDOW* c, const ZOOM_WINDOW* z, OV0_REGISTERS* image) {
    i32 last_y = 0, last_uv = 0;
    const i16 zoom_end = static_cast<i16>(ovl_trunc(std::ceil(z->BottomY)));
    if (zoom_end > c->bottomYLine + 1) {
        last_y = c->bottomYLine;
        last_uv = c->bottomUVLine;
    } else {
        last_y = zoom_end - 1;
        last_uv = static_cast<i32>(ovl_trunc(std::ceil(z->BottomUV))) - 1;
    }
    image->p1_last_line = static_cast<u32>(last_y - c->topYLine);
    image->p1_blank_top = static_cast<u32>(z->BlankTopY - 1) & 0xFFF;  // no blank line: 0xFFF
    image->p23_last_line = ovl_is_planar(s->Format) ? static_cast<u32>(last_uv - c->topUVLine) : 0;
    image->p23_blank_top = static_cast<u32>(z->BlankTopUV - 1) & 0x7FF;
}

void SelectPlaneWindow(const SURFACE* s, const CLIP_WINDOW* c, u32* p1_left, u32* p1_right, u32* p2_left,
                       u32* p2_right, u32* p3_left, u32* p3_right) {
    *p1_left = c->Left;
    *p1_right = c->Right;
    u32 left = 0, right = 0;
    switch (s->Format) {
        case 6:
            left = c->Left;
            right = c->Right;
            break;
        case 9:
        case 10:
        case 13:
            left = c->LeftUV;
            right = c->RightUV;
            break;
        case 11:
        case 12:
            left = c->Left / s->HorzUVSubSample;
            right = c->Right / s->HorzUVSubSample;
            break;
        default: break;
    }
    *p2_left = *p3_left = left;
    *p2_right = *p3_right = right;
}

void CalcFetcher(const FETCH_PARAM* f, OV0_REGISTERS* image) {
    const SURFACE* s = f->Surface;
    ovl_fetch_lines(s, f->ClipWindow, f->ZoomWindow, image);
    SelectPlaneWindow(s, f->ClipWindow, &image->p1_left, &image->p1_right, &image->p2_left, &image->p2_right,
                      &image->p3_left, &image->p3_right);
    check_pitch(s);
    // With every second line fetched (one field), the pitch doubles.
    const u32 chroma = s->VertUVSubSample != 1 ? 1 : 0;
    const u32 lines_apart = 1u << (s->LOG_V_DECIMATION_FACT & 31);
    image->pitch0 = lines_apart * s->SurfacePitch / s->BytesPerMinFetch;
    image->pitch1 = chroma * lines_apart * s->UVPitch / s->BytesPerMinFetch;
    const u32 buffers[6] = {0, chroma, chroma, 0, chroma, chroma};
    for (int n = 0; n < 6; ++n) image->buf_chroma[n] = buffers[n];
}
