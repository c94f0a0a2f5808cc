// The overlay scaler's least services: a packed surface shown one to one in
// its destination window, with the keys, the colour-space bit and the
// enable that the shell's overlay marker uses.
#include "display/overlay.h"

#include "qrl/cfg.h"
#include "qrl/palette.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;

namespace {

constexpr u32 SCALE_OVERLAY_ON = 1u << 30;
constexpr u32 SCALE_OVERLAY_RESET = 1u << 31;
constexpr u32 SCALE_NO_CONVERSION = 1u << 28;   // colour space 0: the conversion is bypassed
constexpr u32 SCALE_FORMAT_SHIFT = 8;            // bits 8-11: the surface format
constexpr u32 SCALE_FORMAT_MASK = 0xFu << SCALE_FORMAT_SHIFT;
constexpr u32 AUTO_FLIP_SOFT_FLIP = 1u << 6;
constexpr u32 CRTC_ENABLE = 1u << 25;
constexpr u32 WINDOW_COLLAPSED = 0x00010001;
constexpr int BUFFERS = 6;

// Bytes per pixel of a packed surface format.
u32 bytes_per_pixel(u16 format) { return format == 6 ? 4 : 2; }

u32 window_corner(u16 x, u16 y) { return (static_cast<u32>(y) & 0x1FFF) << 16 | (static_cast<u32>(x) & 0x1FFF); }

void update_scale_cntl(u32 clear, u32 set) { QRL_regw32(OV0_SCALE_CNTL, (QRL_regr32(OV0_SCALE_CNTL) & ~clear) | set); }

}  // namespace

void ovl_set_defaults(OVERLAY_REQUEST* request) {
    *request = OVERLAY_REQUEST{};
    request->clock_divider = static_cast<u16>((QRL_pllr32(qrl_pll::VCLK_ECP_CNTL) >> 8) & 3);
    QRL_regw32(OV0_BASE_ADDR, (QRL_regr32(MC_FB_LOCATION) & 0xFFFF) << 16);
    QRL_regw8(OV0_AUTO_FLIP_CNTRL, static_cast<u8>(QRL_regr8(OV0_AUTO_FLIP_CNTRL) & ~AUTO_FLIP_SOFT_FLIP));
}

void ovl_configure(const OVERLAY_REQUEST* request, u32 results[8]) {
    const u32 pitch = static_cast<u32>(request->image_width) * bytes_per_pixel(request->format);
    const u32 size = pitch * request->image_height;
    update_scale_cntl(SCALE_OVERLAY_RESET, 0);
    QRL_regw32(OV0_Y_X_START, window_corner(request->dst_x_start, request->dst_y_start));
    QRL_regw32(OV0_Y_X_END, window_corner(request->dst_x_end, request->dst_y_end));
    update_scale_cntl(SCALE_FORMAT_MASK, (static_cast<u32>(request->format) & 0xF) << SCALE_FORMAT_SHIFT);
    // One plane, six frames one after the other unless the request places them.
    u32 first = 0;
    for (int k = 0; k < BUFFERS; ++k) {
        const u32 offset = request->buffer[k] != 0 ? request->buffer[k] : static_cast<u32>(k) * size;
        const u32 address = request->base_offset + offset;
        if (k == 0) first = address;
        QRL_regw32(OV0_VID_BUF0_BASE_ADRS + 4 * static_cast<u32>(k), address);
    }
    QRL_regw32(OV0_VID_BUF_PITCH0_VALUE, pitch);
    QRL_regw32(OV0_VID_BUF_PITCH1_VALUE, pitch);
    ovl_enable();
    for (int i = 0; i < 8; ++i) results[i] = 0;
    results[0] = first;
    results[1] = pitch;
}

// The gamma curves come with the overlay driver; until then the overlay
// shows its input unchanged.
void ovl_set_gamma(i8) {}

// Colour space 0 bypasses the conversion; the conversion matrices come with
// the overlay driver.
void ovl_set_color_space(i16 mode, i16) {
    if (mode == 0)
        update_scale_cntl(0, SCALE_NO_CONVERSION);
    else
        update_scale_cntl(SCALE_NO_CONVERSION, 0);
}

void ovl_set_key_control(i8 video, i8 graphics, i8 mix) {
    const u32 v = static_cast<u8>(video), g = static_cast<u8>(graphics), m = static_cast<u8>(mix);
    QRL_regw32(OV0_KEY_CNTL, g | m << 4 | v << 8);
}

void ovl_set_video_key(u8 low_red, u8 high_red, u8 low_green, u8 high_green, u8 low_blue, u8 high_blue) {
    QRL_regw32(OV0_VID_KEY_CLR_LOW, low_red | static_cast<u32>(low_green) << 8 | static_cast<u32>(low_blue) << 16);
    QRL_regw32(OV0_VID_KEY_CLR_HIGH,
               high_red | static_cast<u32>(high_green) << 8 | static_cast<u32>(high_blue) << 16);
}

void ovl_enable() { update_scale_cntl(SCALE_OVERLAY_RESET, SCALE_OVERLAY_ON); }

// The windows collapse, the overlay stops, and each running CRTC shows one
// more frame before the caller moves the surface.
void ovl_disable() {
    QRL_regw32(OV0_Y_X_START, 0);
    QRL_regw32(OV0_Y_X_END, WINDOW_COLLAPSED);
    QRL_regw32(OV1_Y_X_START, 0);
    QRL_regw32(OV1_Y_X_END, WINDOW_COLLAPSED);
    update_scale_cntl(SCALE_OVERLAY_ON, SCALE_OVERLAY_RESET);
    if (QRL_regr32(CRTC_GEN_CNTL) & CRTC_ENABLE) QRL_wait_vblank(1);
    if (QRL_regr32(CRTC2_GEN_CNTL) & CRTC_ENABLE) QRL_wait_vblank2(1);
}
