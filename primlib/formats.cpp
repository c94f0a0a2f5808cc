// The surface format codes: bits per pixel of each code the library knows,
// and the code for a display depth.
#include <iterator>

#include "primlib/primlib.h"
#include "qrl/debug.h"

namespace {
struct FormatRow {
    u8 code;
    u8 bits_per_pixel;
};
constexpr FormatRow FORMATS[] = {
    {1, 8},   {2, 8},   {3, 8},   {4, 16},  {5, 16},  {6, 16},  {7, 24},  {8, 32},  {9, 32},  {13, 8},
    {15, 16}, {16, 16}, {17, 32}, {18, 16}, {19, 64}, {20, 128}, {21, 128}, {22, 16}, {23, 32}, {24, 16},
    {26, 16}, {27, 32}, {31, 32}, {32, 32}, {33, 32}, {34, 8},  {35, 16}, {41, 32}, {42, 32}, {43, 32},
    {44, 16}, {47, 32}, {48, 32}, {50, 32}, {51, 32}, {52, 16}, {53, 32}, {54, 32},
};
constexpr u8 RGB332 = 2, RGB565 = 5, ARGB1555 = 6, RGB888 = 7, ARGB8888 = 8;
constexpr u32 PIXEL_FORMAT_555 = 555;
}  // namespace

u8 Primlib::surface_format(u32 bits_per_pixel, u32 pixel_format) {
    switch (bits_per_pixel) {
        case 8: return RGB332;
        case 15:
        case 16: return pixel_format == PIXEL_FORMAT_555 ? ARGB1555 : RGB565;
        case 24: return RGB888;
        case 32: return ARGB8888;
        default: QRL_assert_failed("0", "primlib", __LINE__);
    }
}

// Only the low byte of the code counts.
u32 Primlib::format_bpp(u32 code) {
    for (const FormatRow& r : FORMATS)
        if (r.code == static_cast<u8>(code)) return r.bits_per_pixel;
    QRL_assert_failed("0", "primlib", __LINE__);
}
