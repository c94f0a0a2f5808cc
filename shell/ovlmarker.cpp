// The overlay marker: a surface of the mode's pixel size, reduced
// horizontally until it is narrower than 960 pixels, shown by the overlay
// over the whole screen through the graphics key; a marked pixel is written
// in the marker colour.
#include "shell/ovlmarker.h"

#include "display/overlay.h"
#include "qrl/cfg.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;

namespace {

constexpr i32 MAX_MARKER_WIDTH = 960;

struct Marker {
    bool on = false;
    bool shown = false;
    u32 colour = 0;
    QRL_CFG cfg{};
    u32 saved_base = 0;
    i32 factor = 1;  // kept from one marker to the next
    i32 width = 0;
    u32 start = 0;  // frame-buffer offset of the surface
    u32 line_bytes = 0;
    u32 pixel_bytes = 0;
};
Marker marker;

// The overlay shows through where the screen matches the graphics key: with
// a colour the marked pixels stand out over the screen, with colour 0 the
// surface is all ones and the unmarked part is keyed out.
i8 graphics_key_function() { return marker.colour != 0 ? 3 : 2; }

// Surface format by depth: 555 or 565 at 16 bpp, 32-bit at 32 bpp, else 565.
u16 surface_format(const QRL_CFG& cfg) {
    if (cfg.depth == 16) return cfg.pixel_format == 555 ? 3 : 4;
    if (cfg.depth == 32) return 6;
    return 4;
}

void point_overlay_at_frame_buffer() {
    marker.saved_base = QRL_regr32(OV0_BASE_ADDR);
    QRL_regw32(OV0_BASE_ADDR, (QRL_regr32(MC_FB_LOCATION) & 0xFFFF) << 16);
}

void place_surface(u32 first_line) {
    while (marker.cfg.xres / marker.factor >= MAX_MARKER_WIDTH) marker.factor *= 2;
    marker.width = marker.cfg.xres / marker.factor;
    marker.pixel_bytes = static_cast<u32>(marker.cfg.depth + 7) / 8;
    marker.line_bytes = static_cast<u32>(marker.width) * marker.pixel_bytes;
    marker.start = QRL_pixel_address(0, static_cast<i32>(first_line));
    const u32 bytes = marker.line_bytes * static_cast<u32>(marker.cfg.yres);
    QRL_clear_fb(marker.start - marker.cfg.surface_offset, bytes, marker.colour == 0 ? 0xFFFFFFFFu : 0);
}

// The whole surface, shown over the whole screen.
void configure_overlay() {
    const QRL_CFG& c = marker.cfg;
    OVERLAY_REQUEST request{};
    ovl_set_defaults(&request);
    request.Format = surface_format(c);
    request.ImageWidth = static_cast<u16>(marker.width);
    request.ImageHeight = static_cast<u16>(c.yres);
    request.ClipRight = static_cast<u16>(marker.width - 1);
    request.ClipBottom = static_cast<u16>(c.yres - 1);
    request.ZoomRight = marker.width;
    request.ZoomBottom = c.yres;
    request.DstRight = static_cast<u16>(c.xres - 1);
    request.DstBottom = static_cast<u16>(c.yres - 1);
    request.BaseAddress = marker.start;
    ovl_configure(&request);
}

void show_overlay() {
    QRL_regw32(DISP_MERGE_CNTL, QRL_regr32(DISP_MERGE_CNTL) & ~3u);
    ovl_set_video_key(0, 0, 0, 0, 0, 0);
    ovl_set_key_control(0, graphics_key_function(), 0);
    ovl_set_gamma(0);
    ovl_set_color_space(0, surface_format(marker.cfg));
    ovl_enable();
    QRL_regw32(OV0_VID_BUF_PITCH0_VALUE, marker.line_bytes);
    QRL_regw32(OV0_VID_BUF_PITCH1_VALUE, marker.line_bytes);
    // A byte-sized surface read as 16-bit pixels: half the horizontal step.
    if (marker.cfg.depth == 8) QRL_regw16(OV0_MARKER_HALVED, static_cast<u16>(QRL_regr16(OV0_MARKER_HALVED) / 2));
}

}  // namespace

void shell_overlay_marker_on(u32 first_line, u32 colour) {
    marker.colour = colour;
    marker.cfg = *QRL_cfgptr;
    if (marker.cfg.xres <= 0 || marker.cfg.yres <= 0) return;
    point_overlay_at_frame_buffer();
    place_surface(first_line);
    configure_overlay();
    show_overlay();
    marker.on = marker.shown = true;
}

void shell_overlay_marker_plot(i32 x, i32 y) {
    if (!marker.on || x < 0 || y < 0 || y >= marker.cfg.yres) return;
    const i32 column = x / marker.factor;
    if (column >= marker.width) return;
    const u32 size = marker.pixel_bytes;
    if (size != 1 && size != 2 && size != 4) return;
    const u32 offset = marker.start + static_cast<u32>(y) * marker.line_bytes + static_cast<u32>(column) * size;
    const u8 bytes[4] = {static_cast<u8>(marker.colour), static_cast<u8>(marker.colour >> 8),
                         static_cast<u8>(marker.colour >> 16), static_cast<u8>(marker.colour >> 24)};
    QRL_cpu_to_fb(bytes, offset, size);
}

void shell_overlay_marker_toggle(int) {
    if (!marker.on) return;
    marker.shown = !marker.shown;
    if (marker.shown)
        ovl_set_key_control(0, graphics_key_function(), 0);
    else
        ovl_set_key_control(0, 0, 0);
}

// Only a marker that was shown gives the overlay back: the prompt calls this
// after every sub-test, also when no compare put the marker on.
void shell_overlay_marker_off() {
    if (!marker.on) return;
    QRL_regw32(OV0_BASE_ADDR, marker.saved_base);
    ovl_disable();
    marker.on = marker.shown = false;
}

bool shell_overlay_marker_is_on() { return marker.on; }
bool shell_overlay_marker_is_shown() { return marker.on && marker.shown; }

void ovlmarker_reset_state() { marker = Marker{}; }
