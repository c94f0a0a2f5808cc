// The combiner presets and the pixel pipe's colour matrices.  The four
// presets set the combiner and the texture routing for the texture-address
// blend units 8 and 9 (DOT2_ADD, luminance and texture-pair set-ups) by
// calling the object's own operations only, so an object that overrides
// those operations changes the presets too.  The rotation and luminance
// matrices hold signed 4.12 fixed point in 16-bit halves.
#include <cmath>
#include <iterator>

#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

// The range of a 4.12 matrix entry, compared in double precision.
constexpr double MATRIX_MIN = -8.0, MATRIX_MAX = 7.999756;
constexpr double FIXED_4_12 = 4096.0;

// Range-checked before: trunc(f x 4096) fits 16 bits.
u32 fixed_4_12(float f) { return static_cast<u32>(static_cast<i32>(std::trunc(f * FIXED_4_12))) & 0xFFFF; }
bool in_matrix_range(float f) { return f >= MATRIX_MIN && f <= MATRIX_MAX; }

// The combiner setters compile their expressions with both flags set.
constexpr u8 RANGE = 1, SCALE = 1;
constexpr const char* DOT2_ADD = "DOT2_ADD(T1,TF,T0)";

// The mode each preset gives the texture-route, address-blend and
// luminance presets, in that order, and whether it ends by putting 0 into
// blend unit 8's field at bit 20.
struct Preset {
    bool texture_route, address_blend, lumi_blend, clear_unit8_b20;
};
constexpr Preset PRESETS[] = {
    {false, false, false, false}, {true, false, false, false}, {true, true, false, false},
    {true, false, true, true},    {true, true, true, false},
};
constexpr u32 ADDRESS_UNIT_B = 8, ADDRESS_UNIT_C = 9;

}  // namespace

void Primlib_3d::preset_dot2_add(u8 preset) {
    plb3d_expect(preset < std::size(PRESETS), "0");
    const Preset& p = PRESETS[preset];
    preset_t0_times_t1(p.texture_route, 0, 0, 1);
    preset_t0_plus_t1(p.address_blend, ADDRESS_UNIT_B, ADDRESS_UNIT_C);
    preset_tfa_t1_tf1a(p.lumi_blend, 0, ADDRESS_UNIT_B, 1);
    if (p.clear_unit8_b20) set_blend_c1_b20(ADDRESS_UNIT_B, 0);
}

void Primlib_3d::set_rot_matrix(float m00, float m10, float m01, float m11) {
    check_initialized(__LINE__);
    plb3d_expect(in_matrix_range(m00), "m00 >= minval && m00 <= maxval");
    plb3d_expect(in_matrix_range(m10), "m10 >= minval && m10 <= maxval");
    plb3d_expect(in_matrix_range(m01), "m01 >= minval && m01 <= maxval");
    plb3d_expect(in_matrix_range(m11), "m11 >= minval && m11 <= maxval");
    reg3d_set(PP_ROT_MATRIX0, {{PP_ROT_MATRIX0_M00, fixed_4_12(m00)}, {PP_ROT_MATRIX0_M10, fixed_4_12(m10)}});
    reg3d_set(PP_ROT_MATRIX1, {{PP_ROT_MATRIX1_M01, fixed_4_12(m01)}, {PP_ROT_MATRIX1_M11, fixed_4_12(m11)}});
}

void Primlib_3d::set_lumi_matrix(float scale, float offset) {
    check_initialized(__LINE__);
    plb3d_expect(in_matrix_range(scale), "scale >= minval && scale <= maxval");
    plb3d_expect(in_matrix_range(offset), "offset >= minval && offset <= maxval");
    reg3d_set(PP_LUMI_MATRIX, {{PP_LUMI_MATRIX_SCALE, fixed_4_12(scale)}, {PP_LUMI_MATRIX_OFFSET, fixed_4_12(offset)}});
}

// DOT2_ADD in both units b and c, or T0+T1 in b with c's selection off.
void Primlib_3d::preset_t0_plus_t1(bool mode, u32 b, u32 c) {
    if (mode) {
        struct Unit {
            u32 unit;
            i8 b0, b26_c, b20;
        };
        for (const Unit& u : {Unit{b, 8, 1, 2}, Unit{c, 9, 2, 5}}) {
            set_blend_c1_b0(u.unit, u.b0);
            set_blend_c1_b26(u.unit, 0, 0, u.b26_c);
            set_blend_unit_color(u.unit, DOT2_ADD, RANGE, SCALE);
            set_blend_c1_select(u.unit, 1);
            set_blend_c1_b20(u.unit, static_cast<u8>(u.b20));
        }
        return;
    }
    set_blend_c1_b26(b, 0, 0, 0);
    set_blend_unit_color(b, "T0+T1", RANGE, SCALE);
    set_blend_c1_select(b, 1);
    set_blend_c1_b20(b, 1);
    set_blend_c1_select(c, 0);
}

// The luminance of texture d through unit c's alpha, multiplied in unit b.
void Primlib_3d::preset_tfa_t1_tf1a(bool mode, u32 b, u32 c, u32 d) {
    if (mode) {
        set_blend_a1_b0(c, 8);
        set_blend_a1_b4(c, 9);
        set_blend_unit_alpha(c, "TFa*T1+TF1a", RANGE, SCALE);
        set_blend_c1_select(c, 1);
        set_blend_c1_rotate(c, 3);
        set_blend_c1_b20(c, 2);
        set_texture_enable(d, true);
        set_txformat_x_coordinate(d, true, 0);
        set_blend_c1_b26(b, 0, 3, 0);
        set_blend_unit_color(b, "T0*T1", RANGE, SCALE);
        return;
    }
    set_blend_c1_b26(b, 0, 0, 0);
    set_blend_unit_alpha(b, "T0", RANGE, SCALE);
}

// Texture c, and with the mode texture d beside it, routed to unit b.
void Primlib_3d::preset_t0_times_t1(bool mode, u32 b, u32 c, u32 d) {
    set_blend_c1_b20(b, 0);
    set_blend_c1_select(b, 1);
    set_blend_a1_select(b, 1);
    set_texture_enable(c, true);
    if (!mode) {
        set_pp_cntl_b19(false);
        set_texture_stroute(c, 0);
        return;
    }
    set_pp_cntl_b19(true);
    set_pp_cntl_x_texture_flag(c, true);
    set_pp_cntl_x_texture_flag(d, true);
    set_txmulti_stroute(c, 0);
    set_txmulti_stroute(d, 0);
    set_txmulti_ctl_b24(c, 2);
    set_txmulti_ctl_b24(d, 2);
    set_txmulti_ctl_b0(c, true);
    set_txformat_b27(d, true);
    set_pp_cntl_x_b6(1);
}
