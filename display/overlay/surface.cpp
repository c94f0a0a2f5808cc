// The overlay model's hardware limit, image description and surface layout.
// Checks of the module "surface":
//   101 no memory for a surface          115 base not aligned to the fetch unit
//   174 fetch unit 4096 in formats 9, 10 188, 271 fetch unit below the vertical subsampling
//   192 tiled three-plane surface         295 format outside the table
//   345 plane not 1 to 3                 353 address beyond the surface
// and the library assertion of line 401: a copy in pieces of 0 bytes.
#include "display/overlay/surface.h"

#include <cmath>
#include <cstdlib>

#include "display/dualcrtc.h"
#include "display/overlay/arith.h"
#include "display/overlay/formats.h"
#include "display/overlay/report.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/pixel.h"

namespace {

constexpr const char* MODULE = "surface";
constexpr u16 NARROW_LIMIT = 96;  // octwords a line on the Hesper and Ilmar families
constexpr u16 WIDE_LIMIT = 120;
constexpr u16 FETCH_4K = 4096;

// value rounded up to a multiple of m: ceil(value / m) * m in floating point,
// truncated.  A tile size of 0 (an exponent beyond the field) rounds nothing.
u32 round_up(u32 value, u32 m) {
    if (m == 0) return value;
    return static_cast<u32>(ovl_trunc(std::ceil(static_cast<double>(value) / m) * m));
}

u32 ceil_div(u32 value, u32 n) { return static_cast<u32>(ovl_trunc(std::ceil(static_cast<double>(value) / n))); }

// 2^n in a 16-bit field; an exponent past the field gives 0.
u16 power_of_two(u32 n) { return n < 16 ? static_cast<u16>(1u << n) : 0; }

void check_fetch_unit_against_subsampling(const SURFACE* s, int check) {
    if (s->BytesPerMinFetch < s->VertUVSubSample)
        ovl_report(MODULE, check, "this code does not support cases where surface->VertUVSubSample>bytesPerMinFetch");
}

void lay_out_one_plane(SURFACE* s) {
    const u32 a = s->BytesPerMinFetch;
    s->SurfacePitch = round_up(round_up(u32{s->BytesPerPixel} * s->ImageWidth, a), s->Tiled ? s->TileWidthInBytes : 0);
    s->SurfaceLines = round_up(s->ImageHeight, s->Tiled ? s->TileHeight : 0);
    s->UBaseAddress = s->VBaseAddress = s->UVPitch = s->UVLines = 0;
    s->SurfaceSize = s->SurfacePitch * s->SurfaceLines;
}

void lay_out_three_planes(SURFACE* s) {
    const u32 a = s->BytesPerMinFetch;
    if (a == FETCH_4K)
        ovl_report(MODULE, 174,
                   "Error: The create surface routine needs to be fixed in modes 9 and 10 because it doesn't "
                   "support a 4K base offset yet.");
    check_fetch_unit_against_subsampling(s, 188);
    if (s->Tiled) ovl_report(MODULE, 192, "This Branch is currently not implemented.");
    const u32 width_bytes = u32{s->BytesPerPixel} * s->ImageWidth;
    s->SurfacePitch = round_up(width_bytes, a);
    s->SurfaceLines = s->ImageHeight;
    // The chroma pitch divides by the vertical factor; the two are equal in
    // both three-plane formats.
    s->UVPitch = round_up(width_bytes / s->VertUVSubSample, a);
    s->UVLines = ceil_div(s->ImageHeight, s->VertUVSubSample);
    s->UBaseAddress = round_up(s->BaseAddress + s->SurfacePitch * s->SurfaceLines, a);
    s->VBaseAddress = round_up(s->UBaseAddress + s->UVPitch * s->UVLines, a);
    s->SurfaceSize = s->VBaseAddress - s->BaseAddress + s->UVPitch * s->UVLines;
}

// The chroma plane shares the luma plane's pitch, which is therefore rounded
// to a whole number of fetch units per chroma sample, and follows the luma
// plane without further rounding.
void lay_out_two_planes(SURFACE* s) {
    check_fetch_unit_against_subsampling(s, 271);
    const u32 a = s->BytesPerMinFetch;
    s->SurfacePitch = round_up(round_up(u32{s->BytesPerPixel} * s->ImageWidth, a * s->HorzUVSubSample),
                               s->Tiled ? s->TileWidthInBytes : 0);
    s->SurfaceLines = round_up(s->ImageHeight, s->Tiled ? s->TileHeight : 0);
    if (s->Tiled && s->TileHeight != 0)
        s->UVLines = ceil_div(s->ImageHeight, s->VertUVSubSample * s->TileHeight) * s->TileHeight;
    else
        s->UVLines = ceil_div(s->ImageHeight, s->VertUVSubSample);
    s->UBaseAddress = s->BaseAddress + s->SurfacePitch * s->SurfaceLines;
    s->VBaseAddress = s->UBaseAddress;
    s->UVPitch = s->SurfacePitch;
    s->SurfaceSize = (s->UBaseAddress - s->BaseAddress) + s->UVPitch * s->UVLines;
}

}  // namespace

void InitHwLimits(HW_LIMITS* limits) {
    bool narrow = QRL_cap(is_hesper);
    if (dualcrtc_variant != DUALCRTC_VARIANT_LOOPBACK) narrow = narrow || QRL_cap(is_ilmar);
    limits->MaxOctwordsPerLine = narrow ? NARROW_LIMIT : WIDE_LIMIT;
}

void SurfaceDefaults(SURFACE_DESC* desc) {
    desc->BaseAddress = 0;
    desc->Tiled = 0;
    desc->TileWidthLog2 = 0;
    desc->TileHeightLog2 = 0;
    desc->BytesPerMinFetch = 16;
    desc->VideoImageType = 0;
    desc->AutoFlipBit3 = 0;
}

// A fetch unit of 0 aligns no base: it ends in the alignment check instead
// of a division by zero.
SURFACE* CreateSurface(const SURFACE_DESC* desc, SURFACE* surface) {
    SURFACE* s = ovl_record(surface, MODULE, 101, "Unable to allocate memory for a SURFACE.");
    s->ImageWidth = desc->ImageWidth;
    s->ImageHeight = desc->ImageHeight;
    s->Format = desc->Format;
    s->Tiled = desc->Tiled;
    s->BaseAddress = desc->BaseAddress;
    s->BytesPerMinFetch = desc->BytesPerMinFetch;
    if (s->BytesPerMinFetch == 0 || s->BaseAddress % s->BytesPerMinFetch != 0)
        ovl_report(MODULE, 115, "The surface base address must be alligned to a 16 byte boundary");
    s->TileWidthInBytes = 0;
    s->TileHeight = 0;
    if (s->Tiled) {
        s->TileWidthInBytes = static_cast<u16>(power_of_two(desc->TileWidthLog2 & 0xFFu) + s->BytesPerMinFetch);
        s->TileHeight = power_of_two(desc->TileHeightLog2);
    }
    const OvlFormat* f = ovl_format(s->Format);
    if (f == nullptr) ovl_report(MODULE, 295, "Unsupported surface format.");
    s->BytesPerPixel = f->bytes_per_pixel;
    s->UVBytesPerSample = f->uv_bytes_per_sample;
    s->HorzUVSubSample = f->horz_uv_subsample;
    s->VertUVSubSample = f->vert_uv_subsample;
    switch (f->planes) {
        case 1: lay_out_one_plane(s); break;
        case 2: lay_out_two_planes(s); break;
        default: lay_out_three_planes(s); break;
    }
    s->VideoImageType = desc->VideoImageType;
    s->AutoFlipBit3 = desc->AutoFlipBit3;
    s->LOG_V_DECIMATION_FACT = (s->VideoImageType == 3 || s->VideoImageType == 4) ? 1 : 0;
    return s;
}

void FreeSurface(SURFACE* surface) { std::free(surface); }

u32 SurfaceByteAddress(const SURFACE* s, u16 plane, u32 x, u32 y) {
    u32 offset = 0;
    switch (plane) {
        case 1: offset = y * s->SurfacePitch + x; break;
        case 2:
            offset = (s->UBaseAddress - s->BaseAddress) + (y / s->VertUVSubSample) * s->UVPitch + x / s->HorzUVSubSample;
            break;
        case 3:
            offset = (s->VBaseAddress - s->BaseAddress) + (y / s->VertUVSubSample) * s->UVPitch + x / s->HorzUVSubSample;
            break;
        default: ovl_report(MODULE, 345, "Must specify a plane from 1 to 3");
    }
    if (offset >= s->SurfaceSize)
        ovl_report(MODULE, 353, "The generated byte address is larger that the memory allocated for the image");
    return offset;
}

// A piece size of 0 would never reach the total: the library's assertion
// ends the program instead.
void CopyToFrameBuffer(const void* source, u32 offset, u32 total, u32 piece_size) {
    QRL_assert(piece_size != 0, "piece_size != 0", MODULE, 401);
    const u8* bytes = static_cast<const u8*>(source);
    for (u64 p = 0; p < total; p += piece_size) {
        const u32 at = static_cast<u32>(p);
        const u32 piece = total - at < piece_size ? total - at : piece_size;
        QRL_cpu_to_fb(bytes + at, offset + at, piece);
    }
}
