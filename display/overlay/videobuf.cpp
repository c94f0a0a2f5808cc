// The overlay model's buffer stage.  Checks of the module "videobuf":
//   33 a software flip with the hardware auto-flip on
//   133, 141 a filter record linked to other records than the buffer record
// (check 401 of the flip periods is with the deinterlace modes).
#include "display/overlay/videobuf.h"

#include "display/overlay/fetcher.h"
#include "display/overlay/ov0prog.h"
#include "display/overlay/report.h"

FLIP_STATE ovl_flip_state = {};

namespace {

constexpr const char* MODULE = "videobuf";
constexpr int BUFFERS = 6;

u16 entries_in_use(u16 format) {
    switch (format) {
        case 9:
        case 10: return 2;  // three planes, two frames
        case 13: return 3;  // two planes, three frames
        default: return 6;  // one plane, six frames
    }
}

bool is_field(const SURFACE* s) { return s->VideoImageType == 3 || s->VideoImageType == 4; }

void check_filter_links(const VIDEO_BUFFERS* v, int check) {
    const FILTER_PARAM* f = v->FilterParam;
    if (f->Surface != v->Surface || f->ClipWindow != v->ClipWindow || f->ZoomWindow != v->ZoomWindow ||
        f->SystemResult != v->SystemResult)
        ovl_report(MODULE, check, "Pointers in filterParam are not updated");
}

// The buffers the overlay reads, from the flip entries, and the buffer it
// shows: the current entry's first plane.
void select_buffers(u16 format, OV0_REGISTERS* image) {
    const FLIP_STATE& st = ovl_flip_state;
    if (format == 9 || format == 10) {
        for (int n = 0; n < BUFFERS; ++n) image->buf_base[n] = st.FlipEntry[n / 3][n % 3];
        image->flip_buffer = st.FlipCurrent * 3u;
    } else if (format == 13) {
        for (int n = 0; n < BUFFERS; ++n) image->buf_base[n] = st.FlipEntry[n / 2][n % 2];
        image->flip_buffer = st.FlipCurrent * 2u;
    } else {
        for (int n = 0; n < BUFFERS; ++n) image->buf_base[n] = st.FlipEntry[n][0];
        image->flip_buffer = st.FlipCurrent;
    }
}

// A field picture's lines and phases change with every flip: the scaler
// registers are written again.
void rewrite_field_picture(const VIDEO_BUFFERS* v, OV0_REGISTERS* image) {
    check_filter_links(v, 133);
    if (!is_field(v->Surface)) return;
    ovl_fetch_lines(v->Surface, v->ClipWindow, v->ZoomWindow, image);
    check_filter_links(v, 141);
    CalcFilter(v->FilterParam, image);
    ProgramOv0Registers(image);
}

}  // namespace

void ProgramVideoBuffers(const VIDEO_BUFFERS* v, OV0_REGISTERS* image) {
    FLIP_STATE& st = ovl_flip_state;
    for (auto& entry : st.FlipEntry)
        for (u32& plane : entry) plane = 0;
    st.FlipCount = entries_in_use(v->Surface->Format);
    st.FlipCurrent = static_cast<u16>(st.FlipCount - 1);
    st.FieldToggle = 1;
    image->flip_bit5 = v->FlipBit5;
    if (v->SystemResult->HwAutoFlip == 1) {
        image->flip_source = 0;
        for (int n = 0; n < BUFFERS; ++n) image->buf_base[n] = v->BufferAddress[n] / v->Surface->BytesPerMinFetch;
        ProgramAutoFlip(image);
        return;
    }
    image->flip_source = 2;
    CalcVideoBuffer(v, image, true);
}

void CalcVideoBuffer(const VIDEO_BUFFERS* v, OV0_REGISTERS* image, bool addresses_only) {
    if (v->SystemResult->HwAutoFlip == 1)
        ovl_report(MODULE, 33, "Couldn't do software flip with hardware autoflip on.");
    const SURFACE* s = v->Surface;
    const CLIP_WINDOW* c = v->ClipWindow;
    const u32 a = s->BytesPerMinFetch;
    // Where the visible part starts in each plane.
    const u32 offset_y = (c->FirstLineY + c->topYLine) * s->SurfacePitch + u32{c->FetchStartY} * s->BytesPerPixel;
    const u32 offset_uv = (c->FirstLineUV + c->topUVLine) * s->UVPitch + u32{c->FetchStartUV} * s->UVBytesPerSample;
    const u32 y = (s->BaseAddress + offset_y) / a;
    u32 u = 0, w = 0;
    if (s->Format == 9 || s->Format == 10) {
        u = (s->UBaseAddress + offset_uv) / a;
        w = (s->VBaseAddress + offset_uv) / a;
    } else if (s->Format == 13) {
        u = w = (s->UBaseAddress + offset_uv) / a;
    }
    FLIP_STATE& st = ovl_flip_state;
    const u16 current = st.FlipCurrent < BUFFERS ? st.FlipCurrent : 0;
    st.FlipEntry[current][0] = y;
    st.FlipEntry[current][1] = u;
    st.FlipEntry[current][2] = w;
    select_buffers(s->Format, image);

    const u8 type = s->VideoImageType;
    image->flip_odd = (type == 2 || type == 4 || type == 6) ? 1 : 0;
    image->flip_bit3 = s->AutoFlipBit3;
    image->flip_toggle = st.FieldToggle;
    st.FieldToggle = static_cast<u16>(1 - st.FieldToggle);
    st.FlipCurrent = st.FlipCurrent == 0 ? static_cast<u16>(st.FlipCount - 1) : static_cast<u16>(st.FlipCurrent - 1);

    if (!addresses_only) rewrite_field_picture(v, image);
    ProgramAutoFlip(image);
}

void FlipVideoBuffer(const VIDEO_BUFFERS* v, OV0_REGISTERS* image) { CalcVideoBuffer(v, image, false); }

void VideoBufSetFlag(VIDEO_BUFFERS* v) { v->FlipBit5 = 1; }

void videobuf_reset_state() { ovl_flip_state = FLIP_STATE{}; }
