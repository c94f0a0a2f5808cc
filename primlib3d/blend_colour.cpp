// The colour side of the render back end: the blend colour and enable, the
// colour and the separate alpha blend functions with their factor checks,
// the raster operation, the plane mask, the colour compare, the colour-pitch
// bits, the destination cache and the antialiasing mode.  The plane mask and
// the colour-compare values go to the adapter straight from the caller and
// keep no shadow; the destination-cache modes and flushes work before the
// library is initialised.
#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_idct;
using namespace qrl_reg;

namespace {

// RB3D_CNTL bits of the colour side.
constexpr u32 BLEND_ENABLE = 0, PLANE_MASK_ENABLE = 1, COLOUR_COMPARE_ENABLE = 14, SEPARATE_ALPHA_BLEND = 16;
// A source factor lies in 1-0xD or 0x20-0x2E; a destination factor in 1-0xA
// or 0x20-0x2E and is not 0x2A.  Factors are compared with their sign.
void check_factors(i32 src_blend, i32 dst_blend, int line) {
    plb3d_expect(((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e)),
                 "((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e))", line);
    plb3d_expect(((dst_blend > 0) && (dst_blend <= 0xa)) || ((dst_blend >= 0x20) && (dst_blend <= 0x2e)),
                 "((dst_blend > 0) && (dst_blend <= 0xa)) || ((dst_blend >= 0x20) && (dst_blend <= 0x2e))", line);
    plb3d_expect(dst_blend != 0x2a, "dst_blend != 0x2a", line);
}

// RB3D_BLENDCNTL and RB3D_ABLENDCNTL: the combine function in bits 12-14,
// the source factor in 16-21, the destination factor in 24-29.
void insert_blend(u32 reg, u8 function, i32 src_blend, i32 dst_blend) {
    reg3d_insert(reg, {{12, 3, function}, {16, 6, static_cast<u32>(src_blend)}, {24, 6, static_cast<u32>(dst_blend)}});
}

void colour_blend(u8 function, i32 src_blend, i32 dst_blend, int line) {
    check_factors(src_blend, dst_blend, line);
    insert_blend(RB3D_BLENDCNTL, function, src_blend, dst_blend);
    reg3d_write(RB3D_BLENDCNTL);
}

// The separate alpha blend is switched on first and stays on: the colour
// blend function does not clear it.
void alpha_blend(u8 function, i32 src_blend, i32 dst_blend, int line) {
    check_factors(src_blend, dst_blend, line);
    insert_blend(RB3D_ABLENDCNTL, function, src_blend, dst_blend);
    reg3d_set(RB3D_CNTL, {{SEPARATE_ALPHA_BLEND, 1, 1}});
    reg3d_write(RB3D_ABLENDCNTL);
}

i32 signed_byte(u8 v) { return static_cast<i8>(v); }

// A value register written from the argument, its shadow untouched.
void write_value(u32 reg, u32 value) { Primlib::write_register(reg, value, false); }

}  // namespace

void Primlib_3d::set_blend_color(u32 colour) { set_fields(RB3D_BLENDCOLOR, {{0, 32, colour}}); }
void Primlib_3d::set_blend_enable(bool on) { set_fields(RB3D_CNTL, {{BLEND_ENABLE, 1, on}}); }

void Primlib_3d::set_alpha_blend_func(u8 function, u8 src_blend, u8 dst_blend) {
    check_initialized(__LINE__);
    alpha_blend(function, signed_byte(src_blend), signed_byte(dst_blend), __LINE__);
}
void Primlib_3d::set_blend_func(u8 function, u8 src_blend, u8 dst_blend) {
    check_initialized(__LINE__);
    colour_blend(function, signed_byte(src_blend), signed_byte(dst_blend), __LINE__);
}
void Primlib_3d::set_alpha_blend_func_int(u8 function, u32 src_blend, u32 dst_blend) {
    check_initialized(__LINE__);
    alpha_blend(function, static_cast<i32>(src_blend), static_cast<i32>(dst_blend), __LINE__);
}
void Primlib_3d::set_blend_func_int(u8 function, u32 src_blend, u32 dst_blend) {
    check_initialized(__LINE__);
    colour_blend(function, static_cast<i32>(src_blend), static_cast<i32>(dst_blend), __LINE__);
}

void Primlib_3d::set_colorpitch_b17(bool on) { set_fields(RB3D_COLORPITCH, {{17, 1, on}}); }
void Primlib_3d::set_colorpitch_b16(bool on) { set_fields(RB3D_COLORPITCH, {{16, 1, on}}); }
void Primlib_3d::set_colorpitch_b18(u8 value) { set_fields(RB3D_COLORPITCH, {{18, 2, value}}); }
void Primlib_3d::set_dstcache_mode_b8(u8 value) { reg3d_set(RB3D_DSTCACHE_MODE, {{8, 2, value}}); }
void Primlib_3d::set_rb3d_cntl_b6(bool on) { set_fields(RB3D_CNTL, {{6, 1, on}}); }
void Primlib_3d::set_rop(u8 rop) { set_fields(RB3D_ROPCNTL, {{8, 4, rop}}); }

void Primlib_3d::set_plane_mask(u8 flag, u32 mask) {
    set_fields(RB3D_CNTL, {{PLANE_MASK_ENABLE, 1, flag != 0}});
    write_value(RB3D_PLANEMASK, mask);
}

void Primlib_3d::set_rb3d_cntl_b2(u8 f2, u8 f3, u8 f4, u8 f5) {
    set_fields(RB3D_CNTL, {{2, 1, f2 != 0}, {3, 1, f3 != 0}, {4, 1, f4 != 0}, {5, 1, f5 != 0}});
}

void Primlib_3d::set_dstcache_mode_b0(u8 value) { reg3d_set(RB3D_DSTCACHE_MODE, {{0, 2, value}}); }
void Primlib_3d::set_dstcache_mode_b16(u8 flag) { set_fields(RB3D_DSTCACHE_MODE, {{16, 1, flag != 0}}); }
void Primlib_3d::set_dstcache_ctlstat_b0(u8 value) { reg3d_set(RB3D_DSTCACHE_CTLSTAT, {{0, 2, value}}); }
void Primlib_3d::set_dstcache_ctlstat_b2(u8 value) { reg3d_set(RB3D_DSTCACHE_CTLSTAT, {{2, 2, value}}); }

// Antialiasing needs blending: a mode turns the blend enable on, and mode 0
// leaves it as it is.
void Primlib_3d::set_antialias_mode(u8 mode) {
    check_initialized(__LINE__);
    if (mode != 0) reg3d_set(RB3D_CNTL, {{BLEND_ENABLE, 1, 1}});
    reg3d_set(PP_CNTL, {{24, 2, mode}});
}

void Primlib_3d::set_color_compare(u8 flag, u32 flip, u32 colour, u32 mask) {
    set_fields(RB3D_CNTL, {{COLOUR_COMPARE_ENABLE, 1, flag != 0}});
    write_value(RB3D_CLRCMP_FLIPE, flip);
    write_value(RB3D_CLRCMP_CLR, colour);
    write_value(RB3D_CLRCMP_MSK, mask);
}

void Primlib_3d::set_color_compare_flip(u32 value) {
    check_initialized(__LINE__);
    write_value(RB3D_CLRCMP_FLIPE, value);
}
