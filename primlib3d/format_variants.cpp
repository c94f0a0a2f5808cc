// Single fields of the texture units' extended format (PP_TXFORMAT_X_n) and
// multiplexer (PP_TXMULTI_CTL_n) registers, of PP_CNTL_X, RE_PERF_CNTL and
// RB3D_ZSTENCILCNTL, and the setters that change only a shadow word: the
// Z bias, the W bias, three SE_CNTL bits that wait for the register's next
// write, and a word of no register.  Two setters act on one side of the
// chip families only and are decided by the family before anything else.
#include <cmath>
#include <iterator>
#include <limits>

#include "primlib3d/shadow_write.h"
#include "qrl/engine.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;
using qrl_reg::RE_PERF_CNTL;

namespace {

constexpr u32 FORMAT_UNITS = 6, COORDINATES = std::size(RE_CNTL_PAIRS);
constexpr u32 FORMAT_X[FORMAT_UNITS] = {PP_TXFORMAT_X_0, PP_TXFORMAT_X_1, PP_TXFORMAT_X_2,
                                 PP_TXFORMAT_X_3, PP_TXFORMAT_X_4, PP_TXFORMAT_X_5};
constexpr u32 MULTI_CTL[FORMAT_UNITS] = {PP_TXMULTI_CTL_0, PP_TXMULTI_CTL_1, PP_TXMULTI_CTL_2,
                                  PP_TXMULTI_CTL_3, PP_TXMULTI_CTL_4, PP_TXMULTI_CTL_5};

// PP_CNTL_X: one bit a texture.
constexpr RegField CNTL_X_TEXTURE[FORMAT_UNITS] = {PP_CNTL_X_TEX_0_FLAG, PP_CNTL_X_TEX_1_FLAG, PP_CNTL_X_TEX_2_FLAG,
                                            PP_CNTL_X_TEX_3_FLAG, PP_CNTL_X_TEX_4_FLAG, PP_CNTL_X_TEX_5_FLAG};

constexpr u32 MAX_DEPTH = 9, LEVELS = 16, PASSES = 2;
// The word of no register keeps five bits of its own, which no register
// row can name.
constexpr u32 AUX_SHADOW_SHIFT = 0, AUX_SHADOW_BITS = 5;
// The r clamp by kind 0 to 5.
constexpr u32 B9_FIELD[] = {0, 1, 2, 3, 6, 7};

u32 bit(bool on) { return on ? 1u : 0u; }

// The unit's register, chosen after the unit has been checked by the
// operation's own text where it has one.
u32 format_x(u32 texture) {
    plb3d_expect(texture < FORMAT_UNITS, "0");
    return FORMAT_X[texture];
}
u32 multi_ctl(u32 texture) {
    plb3d_expect(texture < FORMAT_UNITS, "0");
    return MULTI_CTL[texture];
}

// A float shadow word: trunc(value) as a 32-bit integer, held at the
// integer's ends for values beyond them (NaN gives 0).
u32 truncated(float value) {
    constexpr double LOW = std::numeric_limits<i32>::min(), HIGH = std::numeric_limits<i32>::max();
    if (std::isnan(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    return static_cast<u32>(static_cast<i32>(t < LOW ? LOW : t > HIGH ? HIGH : t));
}
void shadow_word(u32 reg, float value) { reg3d_insert_word(reg, truncated(value)); }

}  // namespace

void Primlib_3d::set_txformat_x_coordinate(u32 texture, bool flag, u32 coordinate) {
    check_initialized(__LINE__);
    plb3d_expect(texture < FORMAT_UNITS, "texture < 6");
    plb3d_expect(coordinate < COORDINATES, "coordinate < 6");
    reg3d_set(FORMAT_X[texture], {{PP_TXFORMAT_X_0_BITS_16_18, flag ? 2u : 0u}});
    reg3d_set(RE_CNTL, {{RE_CNTL_PAIRS[coordinate], bit(flag)}});
}

// A unit above 5 changes nothing.
void Primlib_3d::set_txmulti_ctl_b1_all(u32 texture, bool flag) {
    check_initialized(__LINE__);
    if (texture >= FORMAT_UNITS) return;
    reg3d_set(MULTI_CTL[texture], {{PP_TXMULTI_CTL_0_BITS_1_3, flag ? 2u : 0u}});
}

// Hesper and Ilmar chips have no such bit: nothing at all is done there.
void Primlib_3d::set_zstencil_b8(bool flag) {
    if (on_hesper_ilmar()) return;
    set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_BIT_8, bit(flag)}});
}

void Primlib_3d::set_perf_cntl_b6(bool flag) { set_fields(RE_PERF_CNTL, {{RE_PERF_CNTL_BIT_6, bit(flag)}}); }
void Primlib_3d::set_perf_cntl_b4(bool flag) { set_fields(RE_PERF_CNTL, {{RE_PERF_CNTL_BIT_4, bit(flag)}}); }

void Primlib_3d::set_texture_depth(u32 texture, u8 txdepth) {
    check_initialized(__LINE__);
    plb3d_expect(texture < FORMAT_UNITS, "texture < 6");
    plb3d_expect(txdepth < MAX_DEPTH, "txdepth < 9");
    reg3d_set(format_x(texture), {{PP_TXFORMAT_X_0_DEPTH, txdepth}});
}

void Primlib_3d::set_txformat_x_b8(u32 texture, bool flag) {
    check_initialized(__LINE__);
    reg3d_set(format_x(texture), {{PP_TXFORMAT_X_0_BIT_8, bit(flag)}});
}

// Kinds 0-5 only; any other kind fails "0" as a unit above 5 does.
void Primlib_3d::set_txformat_x_b9(u32 texture, u8 kind) {
    check_initialized(__LINE__);
    const u32 reg = format_x(texture);
    plb3d_expect(kind < std::size(B9_FIELD), "0");
    reg3d_set(reg, {{PP_TXFORMAT_X_0_CLAMP_R, B9_FIELD[kind]}});
}

void Primlib_3d::set_txformat_x_b4(u32 texture, bool flag) {
    check_initialized(__LINE__);
    plb3d_expect(texture < FORMAT_UNITS, "texture < 6");
    reg3d_set(format_x(texture), {{PP_TXFORMAT_X_0_BIT_4, bit(flag)}});
}

void Primlib_3d::set_txformat_x_level(u32 texture, u32 level) {
    check_initialized(__LINE__);
    plb3d_expect(texture < FORMAT_UNITS, "texture < 6");
    plb3d_expect(level < LEVELS, "level < 16");
    reg3d_set(format_x(texture), {{PP_TXFORMAT_X_0_LEVEL, level}});
}

// Only Hesper and Ilmar chips have the pass flags; elsewhere nothing is done.
void Primlib_3d::set_txformat_x_pass(u32 texture, u32 pass, bool flag) {
    if (!on_hesper_ilmar()) return;
    check_initialized(__LINE__);
    plb3d_expect(texture < FORMAT_UNITS, "texture < 6");
    plb3d_expect(pass < PASSES, "pass < 2");
    if (pass == 0) reg3d_set(format_x(texture), {{PP_TXFORMAT_X_0_FIRST_PASS, bit(flag)}});
    else reg3d_set(multi_ctl(texture), {{PP_TXMULTI_CTL_0_SECOND_PASS, bit(flag)}});
}

// PP_CNTL_X's setters work on a library not yet initialised.
void Primlib_3d::set_pp_cntl_x_texture_flag(u32 texture, bool flag) {
    plb3d_expect(texture < FORMAT_UNITS, "texture < 6");
    reg3d_set(PP_CNTL_X, {{CNTL_X_TEXTURE[texture], bit(flag)}});
}
void Primlib_3d::set_pp_cntl_x_b6(u32 value) { reg3d_set(PP_CNTL_X, {{PP_CNTL_X_BITS_6_11, value}}); }

// The shadow-only setters: no initialised check, no register write.
void Primlib_3d::set_shadow_only_a(u32 value) {
    Reg3dShadow& s = reg3d_aux_shadow();
    reg_field_insert(&s.word, &s.changed, AUX_SHADOW_SHIFT, AUX_SHADOW_BITS, value);
}
void Primlib_3d::set_shadow_float_a(float value) { shadow_word(SE_ZBIAS_FACTOR, value); }
void Primlib_3d::set_shadow_float_b(float value) { shadow_word(SE_ZBIAS_CONSTANT, value); }
void Primlib_3d::set_se_cntl_b17_shadow(bool flag) { reg3d_insert(SE_CNTL, {{SE_CNTL_BIT_17, bit(flag)}}); }
void Primlib_3d::set_se_cntl_b16_shadow(bool flag) { reg3d_insert(SE_CNTL, {{SE_CNTL_BIT_16, bit(flag)}}); }
void Primlib_3d::set_se_cntl_b18_shadow(bool flag) { reg3d_insert(SE_CNTL, {{SE_CNTL_BIT_18, bit(flag)}}); }
void Primlib_3d::set_w_bias(float value) { shadow_word(RE_W_BIAS, value); }
