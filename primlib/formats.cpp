// The surface format codes: bits per pixel and dump-file name of each code
// the library knows, and the code for a display depth.
#include <cstring>
#include <iterator>

#include "primlib/primlib.h"
#include "qrl/debug.h"

namespace {
// Each code with its bits per pixel and the name under which image-dump
// files write and read it (none for a few).
struct FormatRow {
    u8 code;
    u8 bits_per_pixel;
    const char* dump_name;
};
constexpr FormatRow FORMATS[] = {
    {1, 8, "CI_8"},       {2, 8, "RGB332"},     {3, 8, "GRAY8"},         {4, 16, "ARGB4444"},
    {5, 16, "RGB565"},    {6, 16, "ARGB1555"},  {7, 24, nullptr},        {8, 32, "ARGB8888"},
    {9, 32, "RGBA8888"},  {13, 8, "Y8"},        {15, 16, "YVYU422"},     {16, 16, "VYUY422"},
    {17, 32, "YUV444"},   {18, 16, "AI88"},     {19, 64, "DXT1"},        {20, 128, "DXT2"},
    {21, 128, "DXT3"},    {22, 16, "SHADOW16"}, {23, 32, "SHADOW32"},    {24, 16, nullptr},
    {26, 16, nullptr},    {27, 32, nullptr},    {31, 32, "RG1616"},      {32, 32, "ABGR"},
    {33, 32, "BGR"},      {34, 8, "L8"},        {35, 16, "L16"},         {41, 32, "RGB111110"},
    {42, 32, "RGB101111"}, {43, 32, "ARGB2101010"}, {44, 16, "Z16"},     {47, 32, "Z24"},
    {48, 32, "Z32"},      {50, 32, "ZF24"},     {51, 32, "ZF32"},        {52, 16, "ZWF16"},
    {53, 32, "ZWF24"},    {54, 32, "ZWF32"},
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

const char* format_dump_name(u32 code) {
    for (const FormatRow& r : FORMATS)
        if (r.code == static_cast<u8>(code)) return r.dump_name;
    return nullptr;
}

u8 format_of_dump_name(const char* name) {
    for (const FormatRow& r : FORMATS)
        if (r.dump_name != nullptr && std::strcmp(r.dump_name, name) == 0) return r.code;
    return FORMAT_UNKNOWN;
}
