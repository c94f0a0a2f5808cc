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
using namespace qrl_field;
using namespace qrl_idct;
using namespace qrl_reg;

namespace {

// A source factor lies in 1-0xD or 0x20-0x2E; a destination factor in 1-0xA
// or 0x20-0x2E and is not 0x2A.  Factors are compared with their sign.
void check_factors(i32 src_blend, i32 dst_blend, int line) {
    plb3d_expect(((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e)),
                 "((src_blend > 0) && (src_blend <= 0xd)) || ((src_blend >= 0x20) && (src_blend <= 0x2e))", line);
    plb3d_expect(((dst_blend > 0) && (dst_blend <= 0xa)) || ((dst_blend >= 0x20) && (dst_blend <= 0x2e)),
                 "((dst_blend > 0) && (dst_blend <= 0xa)) || ((dst_blend >= 0x20) && (dst_blend <= 0x2e))", line);
    plb3d_expect(dst_blend != 0x2a, "dst_blend != 0x2a", line);
}

// A blend register (RB3D_BLENDCNTL, RB3D_ABLENDCNTL) and its combine
// function, source and destination factor fields.
struct BlendFields {
    u32 reg;
    RegField function, src, dst;
};
constexpr BlendFields COLOUR_BLEND{RB3D_BLENDCNTL, RB3D_BLENDCNTL_COMBINE_FUNC, RB3D_BLENDCNTL_SRC_FACTOR,
                                   RB3D_BLENDCNTL_DST_FACTOR};
constexpr BlendFields ALPHA_BLEND{RB3D_ABLENDCNTL, RB3D_ABLENDCNTL_COMBINE_FUNC, RB3D_ABLENDCNTL_SRC_FACTOR,
                                  RB3D_ABLENDCNTL_DST_FACTOR};

void insert_blend(const BlendFields& b, u8 function, i32 src_blend, i32 dst_blend) {
    reg3d_insert(b.reg, {{b.function, function},
                         {b.src, static_cast<u32>(src_blend)},
                         {b.dst, static_cast<u32>(dst_blend)}});
}

void colour_blend(u8 function, i32 src_blend, i32 dst_blend, int line) {
    check_factors(src_blend, dst_blend, line);
    insert_blend(COLOUR_BLEND, function, src_blend, dst_blend);
    reg3d_write(COLOUR_BLEND.reg);
}

// The separate alpha blend is switched on first and stays on: the colour
// blend function does not clear it.
void alpha_blend(u8 function, i32 src_blend, i32 dst_blend, int line) {
    check_factors(src_blend, dst_blend, line);
    insert_blend(ALPHA_BLEND, function, src_blend, dst_blend);
    reg3d_set(RB3D_CNTL, {{RB3D_CNTL_SEPARATE_ALPHA_ENABLE, 1}});
    reg3d_write(ALPHA_BLEND.reg);
}

i32 signed_byte(u8 v) { return static_cast<i8>(v); }

// A value register written from the argument, its shadow untouched.
void write_value(u32 reg, u32 value) { Primlib::write_register(reg, value, false); }

}  // namespace

void Primlib_3d::set_blend_color(u32 colour) { set_word(RB3D_BLENDCOLOR, colour); }
void Primlib_3d::set_blend_enable(bool on) { set_fields(RB3D_CNTL, {{RB3D_CNTL_BLEND_ENABLE, on}}); }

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

void Primlib_3d::set_colorpitch_b17(bool on) { set_fields(RB3D_COLORPITCH, {{RB3D_COLORPITCH_BIT_17, on}}); }
void Primlib_3d::set_colorpitch_b16(bool on) { set_fields(RB3D_COLORPITCH, {{RB3D_COLORPITCH_BIT_16, on}}); }
void Primlib_3d::set_colorpitch_b18(u8 value) { set_fields(RB3D_COLORPITCH, {{RB3D_COLORPITCH_BITS_18_19, value}}); }
void Primlib_3d::set_dstcache_mode_b8(u8 value) { reg3d_set(RB3D_DSTCACHE_MODE, {{RB3D_DSTCACHE_MODE_BITS_8_9, value}}); }
void Primlib_3d::set_rb3d_cntl_b6(bool on) { set_fields(RB3D_CNTL, {{RB3D_CNTL_BIT_6, on}}); }
void Primlib_3d::set_rop(u8 rop) { set_fields(RB3D_ROPCNTL, {{RB3D_ROPCNTL_ROP, rop}}); }

void Primlib_3d::set_plane_mask(u8 flag, u32 mask) {
    set_fields(RB3D_CNTL, {{RB3D_CNTL_PLANE_MASK_ENABLE, flag != 0}});
    write_value(RB3D_PLANEMASK, mask);
}

void Primlib_3d::set_rb3d_cntl_b2(u8 f2, u8 f3, u8 f4, u8 f5) {
    set_fields(RB3D_CNTL, {{RB3D_CNTL_BIT_2, f2 != 0},
                           {RB3D_CNTL_BIT_3, f3 != 0},
                           {RB3D_CNTL_BIT_4, f4 != 0},
                           {RB3D_CNTL_BIT_5, f5 != 0}});
}

void Primlib_3d::set_dstcache_mode_b0(u8 value) { reg3d_set(RB3D_DSTCACHE_MODE, {{RB3D_DSTCACHE_MODE_BITS_0_1, value}}); }
void Primlib_3d::set_dstcache_mode_b16(u8 flag) {
    set_fields(RB3D_DSTCACHE_MODE, {{RB3D_DSTCACHE_MODE_BIT_16, flag != 0}});
}
void Primlib_3d::set_dstcache_ctlstat_b0(u8 value) {
    reg3d_set(RB3D_DSTCACHE_CTLSTAT, {{RB3D_DSTCACHE_CTLSTAT_BITS_0_1, value}});
}
void Primlib_3d::set_dstcache_ctlstat_b2(u8 value) {
    reg3d_set(RB3D_DSTCACHE_CTLSTAT, {{RB3D_DSTCACHE_CTLSTAT_BITS_2_3, value}});
}

// Antialiasing needs blending: a mode turns the blend enable on, and mode 0
// leaves it as it is.
void Primlib_3d::set_antialias_mode(u8 mode) {
    check_initialized(__LINE__);
    if (mode != 0) reg3d_set(RB3D_CNTL, {{RB3D_CNTL_BLEND_ENABLE, 1}});
    reg3d_set(PP_CNTL, {{PP_CNTL_ANTIALIAS_MODE, mode}});
}

void Primlib_3d::set_color_compare(u8 flag, u32 flip, u32 colour, u32 mask) {
    set_fields(RB3D_CNTL, {{RB3D_CNTL_COLOR_COMPARE_ENABLE, flag != 0}});
    write_value(RB3D_CLRCMP_FLIPE, flip);
    write_value(RB3D_CLRCMP_CLR, colour);
    write_value(RB3D_CLRCMP_MSK, mask);
}

void Primlib_3d::set_color_compare_flip(u32 value) {
    check_initialized(__LINE__);
    write_value(RB3D_CLRCMP_FLIPE, value);
}
