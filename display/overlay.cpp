// The overlay driver: the request's defaults, the configuration on the
// overlay model with its second pass, the colour keys, enable and disable.
// The gamma curves are in display/overlay/gamma.cpp, the colour conversion
// in display/overlay/csc.cpp.
#include "display/overlay.h"

#include <algorithm>
#include <bit>

#include "display/overlay/model.h"
#include "display/overlay/ov0prog.h"
#include "display/overlay/report.h"
#include "qrl/cfg.h"
#include "qrl/palette.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;
using namespace qrl_field;

namespace {

constexpr int BUFFERS = 6;

// OV0_SCALE_CNTL's overlay on and reset, both in its fourth byte.
constexpr RegField OVERLAY_ON = OV0_SCALE_CNTL_ON, OVERLAY_RESET = OV0_SCALE_CNTL_RESET;
constexpr u32 SCALE_CNTL_TOP = OVERLAY_ON.byte();
static_assert(OVERLAY_RESET.byte() == SCALE_CNTL_TOP);
// The windows collapsed to a pixel.
constexpr u32 WINDOW_COLLAPSED = OV0_Y_X_END_X.place(1) | OV0_Y_X_END_Y.place(1);
constexpr int CONFIGURE_FRAMES = 3;
constexpr int DISABLE_FRAMES = 1;

// Four bytes, the first in the low byte.
u32 bytes(u8 b0, u8 b1, u8 b2, u8 b3 = 0) {
    return b0 | static_cast<u32>(b1) << 8 | static_cast<u32>(b2) << 16 | static_cast<u32>(b3) << 24;
}

void update_byte(u32 at, u8 clear, u8 set) { QRL_regw8(at, static_cast<u8>((QRL_regr8(at) & ~clear) | set)); }

// Each enabled CRTC shows the given number of frames, the first CRTC first.
void wait_frames(int frames) {
    if (CRTC_GEN_CNTL_ENABLE.get(QRL_regr32(CRTC_GEN_CNTL))) QRL_wait_vblank(frames);
    if (CRTC2_GEN_CNTL_ENABLE.get(QRL_regr32(CRTC2_GEN_CNTL))) QRL_wait_vblank2(frames);
}

// ovl_configure's first step: the records the driver fills anew.
void reset_model() {
    OvlModel& m = ovl_model;
    InitHwLimits(&m.limits);
    SurfaceDefaults(&m.surface_desc);
    Ov0SystemDefaults(&m.system);
    FilterModeDefaults(&m.filter_mode);
    FilterParamDefaults(&m.filter_param);
}

// The fields both passes copy: base and picture type, the windows, the
// destination and the deinterlace and flip fields.
void copy_windows_and_modes(const OVERLAY_REQUEST& r) {
    OvlModel& m = ovl_model;
    m.surface_desc.BaseAddress = r.BaseAddress;
    m.surface_desc.VideoImageType = r.VideoImageType;
    m.clip_param.Left = r.ClipLeft;
    m.clip_param.Right = r.ClipRight;
    m.clip_param.Top = r.ClipTop;
    m.clip_param.Bottom = r.ClipBottom;
    m.zoom_param.ZoomLeft = r.ZoomLeft;
    m.zoom_param.ZoomRight = r.ZoomRight;
    m.zoom_param.ZoomTop = r.ZoomTop;
    m.zoom_param.ZoomBottom = r.ZoomBottom;
    m.scale_rect = SCALE_RECT{r.DstLeft, r.DstRight, r.DstTop, r.DstBottom};
    FILTER_MODE& f = m.filter_mode;
    f.DeintPreset = r.DeintPreset;
    f.DeintPattern = r.DeintPattern;
    f.DeintLength = r.DeintLength;
    f.FieldSelect = r.FieldSelect;
    f.FieldPolarity = r.FieldPolarity;
    f.TimingEnable = r.TimingEnable;
    f.AdaptiveA = r.AdaptiveA;
    f.AdaptiveB = r.AdaptiveB;
    f.AdaptiveC = r.AdaptiveC;
    f.TimingMode = r.TimingMode;
    f.ScaleBit15 = r.ScaleBit15;
    f.SourcePeriod = r.SourcePeriod;
    f.DisplayPeriod = r.DisplayPeriod;
    f.RepeatCount = r.RepeatCount;
    f.TemporalBits8_9 = static_cast<i8>(r.TemporalBits8_9);
    f.DtoAccum = r.DtoAccum;
    f.TemporalBits12_13 = r.TemporalBits12_13;
    f.TemporalBit14 = r.TemporalBit14;
    f.TemporalBits16_20 = r.TemporalBits16_20;
}

// The rest of the request, which only the first pass copies.
void copy_image_and_system(const OVERLAY_REQUEST& r) {
    OvlModel& m = ovl_model;
    m.surface_desc.Format = r.Format;
    m.surface_desc.ImageWidth = r.ImageWidth;
    m.surface_desc.ImageHeight = r.ImageHeight;
    OV0_SYSTEM& s = m.system;
    s.VertOutputDouble = r.VertOutputDouble;
    s.HorzOutputDouble = r.HorzOutputDouble;
    s.DisallowFourTap = r.DisallowFourTap;
    s.AllowPreDecimation = r.AllowPreDecimation;
    s.ScaleBit5 = static_cast<u16>(r.ScaleBit5);
    s.ScaleBit6 = static_cast<u16>(r.ScaleBit6);
    s.CrtcSelect = static_cast<u16>(r.CrtcSelect);
    s.HwAutoFlip = r.HwAutoFlip;
    FILTER_PARAM& p = m.filter_param;
    p.HorzMode = r.HorzMode;
    p.VertMode = r.VertMode;
    p.HorzYFilterOff = r.HorzYFilterOff;
    p.HorzUVFilterOff = r.HorzUVFilterOff;
    p.VertYFilterOff = r.VertYFilterOff;
    p.VertUVFilterOff = r.VertUVFilterOff;
    for (int k = 0; k < BUFFERS; ++k) m.video_buffers.BufferAddress[k] = r.BufferAddress[k];
    m.video_buffers.FlipBit5 = r.FlipBit5;
}

// Each record's links to the records it reads.
void link_records() {
    OvlModel& m = ovl_model;
    m.clip_param.Surface = &m.surface;
    m.zoom_param.Surface = &m.surface;
    m.zoom_param.ClipWindow = &m.clip_window;
    OV0_SYSTEM& s = m.system;
    s.Limits = &m.limits;
    s.ScaleRect = &m.scale_rect;
    s.Surface = &m.surface;
    s.ClipWindow = &m.clip_window;
    s.ZoomWindow = &m.zoom_window;
    m.fetch_param = FETCH_PARAM{&m.surface, &m.clip_window, &m.zoom_window};
    FILTER_PARAM& p = m.filter_param;
    p.Surface = &m.surface;
    p.ClipWindow = &m.clip_window;
    p.ZoomWindow = &m.zoom_window;
    p.SystemResult = &m.system_result;
    m.filter_mode.Surface = &m.surface;
    m.filter_mode.SystemResult = &m.system_result;
    VIDEO_BUFFERS& v = m.video_buffers;
    v.Surface = &m.surface;
    v.ClipWindow = &m.clip_window;
    v.ZoomWindow = &m.zoom_window;
    v.SystemResult = &m.system_result;
    v.FilterParam = &m.filter_param;
}

void create_surface() { CreateSurface(&ovl_model.surface_desc, &ovl_model.surface); }

// The buffers the request leaves 0, from the surface's planes: three-plane
// formats hold two frames, format 13 three, the others six.
void derive_buffer_addresses() {
    const SURFACE& s = ovl_model.surface;
    const u32 b = s.BaseAddress, u = s.UBaseAddress, v = s.VBaseAddress, size = s.SurfaceSize;
    u32 derived[BUFFERS];
    if (s.Format == 9 || s.Format == 10) {
        const u32 three_planes[BUFFERS] = {b, u, v, b + size, u + size, v + size};
        std::copy(three_planes, three_planes + BUFFERS, derived);
    } else if (s.Format == 13) {
        const u32 two_planes[BUFFERS] = {b, u, b + size, u + size, b + 2 * size, u + 2 * size};
        std::copy(two_planes, two_planes + BUFFERS, derived);
    } else {
        for (int k = 0; k < BUFFERS; ++k) derived[k] = b + static_cast<u32>(k) * size;
    }
    u32* address = ovl_model.video_buffers.BufferAddress;
    for (int k = 0; k < BUFFERS; ++k)
        if (address[k] == 0) address[k] = derived[k];
}

// The model's stages from the clip window to the register writes.
void run_stages() {
    OvlModel& m = ovl_model;
    CalcClipWindow(&m.clip_param, &m.clip_window);
    CalcZoomWindow(&m.zoom_param, &m.zoom_window);
    SetScaleRect(&m.scale_rect, &m.image);
    m.system_result = CalcOv0System(&m.system, &m.image);
    CalcFetcher(&m.fetch_param, &m.image);
    CalcFilterMode(&m.filter_mode, &m.image);
    SetupFilter(&m.filter_param, &m.image);
    ProgramOv0Registers(&m.image);
}

void release_reset() { update_byte(SCALE_CNTL_TOP, OVERLAY_RESET.byte_mask(), 0); }
void set_temporal_bits(u32 bits) { update_byte(OV0_TEMPORAL_DEINT_CNTL, 0, static_cast<u8>(bits)); }
void clear_soft_flip() {
    QRL_regw32(OV0_AUTO_FLIP_CNTRL, OV0_AUTO_FLIP_CNTRL_SOFT_FLIP.put(QRL_regr32(OV0_AUTO_FLIP_CNTRL), 0));
}
void program_buffers() { ProgramVideoBuffers(&ovl_model.video_buffers, &ovl_model.image); }

OvlBufferDesc buffer_desc() {
    const SURFACE& s = ovl_model.surface;
    return {s.BaseAddress, s.SurfacePitch, s.SurfaceLines, s.UBaseAddress,
            s.VBaseAddress, s.UVPitch,     s.UVLines,      s.SurfaceSize};
}

// The Pardo and Kessik families take the scaler registers a second time when
// software flips the buffers.
bool needs_second_pass(const OVERLAY_REQUEST& r) {
    return (QRL_cap(is_pardo) || QRL_cap(is_kessik_lum)) && r.HwAutoFlip == 0;
}

// The interlace bit of the control register of the CRTC whose interlace
// the overlay follows: the second CRTC's when bit 15 of OV0_SCALE_CNTL is
// set (read through its second byte).
u16 display_interlaced() {
    constexpr RegField SECOND = OV0_SCALE_CNTL_BIT_15;
    if (QRL_regr8(SECOND.byte()) & SECOND.byte_mask())
        return static_cast<u16>(CRTC2_GEN_CNTL_INTERLACE.get(QRL_regr32(CRTC2_GEN_CNTL)));
    return static_cast<u16>(CRTC_GEN_CNTL_INTERLACE.get(QRL_regr32(CRTC_GEN_CNTL)));
}

u16 clock_divider() { return static_cast<u16>(VCLK_ECP_CNTL_ECP_DIVIDER.get(QRL_pllr32(qrl_pll::VCLK_ECP_CNTL))); }

}  // namespace

void ovl_log_on() { OvlLogEnable(); }
void ovl_log_off() { OvlLogDisable(); }

void ovl_set_defaults(OVERLAY_REQUEST* r) {
    r->Reserved16 = 16;
    r->VertOutputDouble = display_interlaced();
    r->HorzOutputDouble = clock_divider();
    r->DisallowFourTap = 0;
    r->AllowPreDecimation = 1;
    r->HorzMode = r->VertMode = 0;
    r->HorzYFilterOff = r->HorzUVFilterOff = r->VertYFilterOff = r->VertUVFilterOff = 0;
    r->ScaleBit5 = r->ScaleBit6 = 0;
    r->CrtcSelect = 0;
    r->HwAutoFlip = 0;
    r->VideoImageType = 2;
    r->Reserved0 = 0;
    r->FlipBit5 = 1;
    r->DeintPreset = 0;
    r->DeintPattern = 0xAAA;
    r->DeintLength = 4;
    r->FieldSelect = 0;
    r->FieldPolarity = 1;
    r->TimingEnable = 0;
    r->AdaptiveA = 16;
    r->AdaptiveB = 1;
    r->AdaptiveC = 48;
    r->TimingMode = 0;
    r->ScaleBit15 = 0;
    r->SourcePeriod = r->DisplayPeriod = std::bit_cast<double>(REQUEST_PERIOD_BITS);
    r->TemporalBits8_9 = 0;
    r->DtoAccum = 0;
    r->TemporalBits12_13 = 0;
    r->TemporalBit14 = 0;
    r->TemporalBits16_20 = 0;
    QRL_regw32(OV0_BASE_ADDR, OV0_BASE_ADDR_BASE.place(MC_FB_LOCATION_START.get(QRL_regr32(MC_FB_LOCATION))));
    update_byte(OV0_AUTO_FLIP_CNTRL, OV0_AUTO_FLIP_CNTRL_SOFT_FLIP.byte_mask(), 0);
}

OvlBufferDesc ovl_configure(const OVERLAY_REQUEST* request) {
    reset_model();
    copy_image_and_system(*request);
    copy_windows_and_modes(*request);
    link_records();
    release_reset();
    create_surface();
    derive_buffer_addresses();
    run_stages();
    ovl_enable();
    wait_frames(CONFIGURE_FRAMES);
    set_temporal_bits(OV0_TEMPORAL_DEINT_CNTL_BIT_3.mask());
    clear_soft_flip();
    program_buffers();
    const OvlBufferDesc shown = buffer_desc();
    if (needs_second_pass(*request)) ovl_reconfigure(request);
    return shown;
}

// The overlay stays on, no frame is waited for, and the reset and soft-flip
// bits are left as they are.
OvlBufferDesc ovl_reconfigure(const OVERLAY_REQUEST* request) {
    copy_windows_and_modes(*request);
    create_surface();
    run_stages();
    set_temporal_bits(OV0_TEMPORAL_DEINT_CNTL_BIT_0.mask() | OV0_TEMPORAL_DEINT_CNTL_BIT_3.mask());
    FlipVideoBuffer(&ovl_model.video_buffers, &ovl_model.image);
    return buffer_desc();
}

void ovl_set_key_control(i8 video, i8 graphics, i8 mix) {
    const u32 v = static_cast<u8>(video), g = static_cast<u8>(graphics), m = static_cast<u8>(mix);
    QRL_regw32(OV0_KEY_CNTL,
               g << OV0_KEY_CNTL_BITS_0_3.shift | m << OV0_KEY_CNTL_BITS_4_7.shift | v << OV0_KEY_CNTL_BITS_8_11.shift);
}

void ovl_key_default() { ovl_set_key_control(0, 1, 1); }

void ovl_set_graphics_key(u8 low0, u8 high0, u8 low1, u8 high1, u8 low2, u8 high2, u8 low3, u8 high3) {
    QRL_regw32(OV0_GRPH_KEY_CLR_LOW, bytes(low0, low1, low2, low3));
    QRL_regw32(OV0_GRPH_KEY_CLR_HIGH, bytes(high0, high1, high2, high3));
}

void ovl_set_video_key(u8 low0, u8 high0, u8 low1, u8 high1, u8 low2, u8 high2) {
    QRL_regw32(OV0_VID_KEY_CLR_LOW, bytes(low0, low1, low2));
    QRL_regw32(OV0_VID_KEY_CLR_HIGH, bytes(high0, high1, high2));
}

void ovl_enable() { update_byte(SCALE_CNTL_TOP, OVERLAY_RESET.byte_mask(), OVERLAY_ON.byte_mask()); }

// The windows collapse, the overlay stops, and each running CRTC shows one
// more frame before the caller moves the surface.
void ovl_disable() {
    QRL_regw32(OV0_Y_X_START, 0);
    QRL_regw32(OV0_Y_X_END, WINDOW_COLLAPSED);
    QRL_regw32(OV1_Y_X_START, 0);
    QRL_regw32(OV1_Y_X_END, WINDOW_COLLAPSED);
    update_byte(SCALE_CNTL_TOP, OVERLAY_ON.byte_mask(), OVERLAY_RESET.byte_mask());
    wait_frames(DISABLE_FRAMES);
}
