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
using qrl_reg::RE_PERF_CNTL;

namespace {

constexpr u32 UNITS = 6, COORDINATES = 6;
constexpr u32 FORMAT_X[UNITS] = {PP_TXFORMAT_X_0, PP_TXFORMAT_X_1, PP_TXFORMAT_X_2,
                                 PP_TXFORMAT_X_3, PP_TXFORMAT_X_4, PP_TXFORMAT_X_5};
constexpr u32 MULTI_CTL[UNITS] = {PP_TXMULTI_CTL_0, PP_TXMULTI_CTL_1, PP_TXMULTI_CTL_2,
                                  PP_TXMULTI_CTL_3, PP_TXMULTI_CTL_4, PP_TXMULTI_CTL_5};

// PP_TXFORMAT_X_n.
constexpr Field3d DEPTH{0, 4, 0}, FORMAT_X_B4{4, 1, 0}, FIRST_PASS{7, 1, 0}, FORMAT_X_B8{8, 1, 0},
    FORMAT_X_B9{9, 3, 0}, LEVEL{12, 4, 0}, COORD_ROUTE{16, 3, 0};
// PP_TXMULTI_CTL_n.
constexpr Field3d MULTI_B1{1, 3, 0}, SECOND_PASS{8, 1, 0};
// PP_CNTL_X: one bit a texture, then a field at bit 6.
constexpr Field3d CNTL_X_B6{6, 6, 0};
// RE_CNTL: two bits a texture coordinate from bit 16.
constexpr u32 COORD_ENABLE_0 = 16;
// SE_CNTL bits that wait in the shadow.
constexpr u32 SHADOW_BIT_16 = 16, SHADOW_BIT_17 = 17, SHADOW_BIT_18 = 18;

constexpr u32 MAX_DEPTH = 9, LEVELS = 16, PASSES = 2;
// The field at bit 9 by kind 0 to 5.
constexpr u32 B9_FIELD[] = {0, 1, 2, 3, 6, 7};

Field3d with(Field3d f, u32 value) { return {f.shift, f.width, value}; }
Field3d bit(u32 shift, bool on) { return {shift, 1, on ? 1u : 0u}; }

// The unit's register, chosen after the unit has been checked by the
// operation's own text where it has one.
u32 format_x(u32 texture) {
    plb3d_expect(texture < UNITS, "0");
    return FORMAT_X[texture];
}
u32 multi_ctl(u32 texture) {
    plb3d_expect(texture < UNITS, "0");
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
void shadow_word(u32 reg, float value) { reg3d_insert(reg, {{0, 32, truncated(value)}}); }

}  // namespace

void Primlib_3d::set_txformat_x_coordinate(u32 texture, bool flag, u32 coordinate) {
    check_initialized(__LINE__);
    plb3d_expect(texture < UNITS, "texture < 6");
    plb3d_expect(coordinate < COORDINATES, "coordinate < 6");
    reg3d_set(FORMAT_X[texture], {with(COORD_ROUTE, flag ? 2 : 0)});
    reg3d_set(RE_CNTL, {{COORD_ENABLE_0 + 2 * coordinate, 2, flag ? 1u : 0u}});
}

// A unit above 5 changes nothing.
void Primlib_3d::set_txmulti_ctl_b1_all(u32 texture, bool flag) {
    check_initialized(__LINE__);
    if (texture >= UNITS) return;
    reg3d_set(MULTI_CTL[texture], {with(MULTI_B1, flag ? 2 : 0)});
}

// Hesper and Ilmar chips have no such bit: nothing at all is done there.
void Primlib_3d::set_zstencil_b8(bool flag) {
    if (on_hesper_ilmar()) return;
    set_fields(RB3D_ZSTENCILCNTL, {bit(8, flag)});
}

void Primlib_3d::set_perf_cntl_b6(bool flag) { set_fields(RE_PERF_CNTL, {bit(6, flag)}); }
void Primlib_3d::set_perf_cntl_b4(bool flag) { set_fields(RE_PERF_CNTL, {bit(4, flag)}); }

void Primlib_3d::set_texture_depth(u32 texture, u8 txdepth) {
    check_initialized(__LINE__);
    plb3d_expect(texture < UNITS, "texture < 6");
    plb3d_expect(txdepth < MAX_DEPTH, "txdepth < 9");
    reg3d_set(format_x(texture), {with(DEPTH, txdepth)});
}

void Primlib_3d::set_txformat_x_b8(u32 texture, bool flag) {
    check_initialized(__LINE__);
    reg3d_set(format_x(texture), {with(FORMAT_X_B8, flag ? 1 : 0)});
}

// Kinds 0-5 only; any other kind fails "0" as a unit above 5 does.
void Primlib_3d::set_txformat_x_b9(u32 texture, u8 kind) {
    check_initialized(__LINE__);
    const u32 reg = format_x(texture);
    plb3d_expect(kind < std::size(B9_FIELD), "0");
    reg3d_set(reg, {with(FORMAT_X_B9, B9_FIELD[kind])});
}

void Primlib_3d::set_txformat_x_b4(u32 texture, bool flag) {
    check_initialized(__LINE__);
    plb3d_expect(texture < UNITS, "texture < 6");
    reg3d_set(format_x(texture), {with(FORMAT_X_B4, flag ? 1 : 0)});
}

void Primlib_3d::set_txformat_x_level(u32 texture, u32 level) {
    check_initialized(__LINE__);
    plb3d_expect(texture < UNITS, "texture < 6");
    plb3d_expect(level < LEVELS, "level < 16");
    reg3d_set(format_x(texture), {with(LEVEL, level)});
}

// Only Hesper and Ilmar chips have the pass flags; elsewhere nothing is done.
void Primlib_3d::set_txformat_x_pass(u32 texture, u32 pass, bool flag) {
    if (!on_hesper_ilmar()) return;
    check_initialized(__LINE__);
    plb3d_expect(texture < UNITS, "texture < 6");
    plb3d_expect(pass < PASSES, "pass < 2");
    if (pass == 0) reg3d_set(format_x(texture), {with(FIRST_PASS, flag ? 1 : 0)});
    else reg3d_set(multi_ctl(texture), {with(SECOND_PASS, flag ? 1 : 0)});
}

// PP_CNTL_X's setters work on a library not yet initialised.
void Primlib_3d::set_pp_cntl_x_texture_flag(u32 texture, bool flag) {
    plb3d_expect(texture < UNITS, "texture < 6");
    reg3d_set(PP_CNTL_X, {bit(texture, flag)});
}
void Primlib_3d::set_pp_cntl_x_b6(u32 value) { reg3d_set(PP_CNTL_X, {with(CNTL_X_B6, value)}); }

// The shadow-only setters: no initialised check, no register write.
void Primlib_3d::set_shadow_only_a(u32 value) {
    Reg3dShadow& s = reg3d_aux_shadow();
    reg_field_insert(&s.word, &s.changed, 0, 5, value);
}
void Primlib_3d::set_shadow_float_a(float value) { shadow_word(SE_ZBIAS_FACTOR, value); }
void Primlib_3d::set_shadow_float_b(float value) { shadow_word(SE_ZBIAS_CONSTANT, value); }
void Primlib_3d::set_se_cntl_b17_shadow(bool flag) { reg3d_insert(SE_CNTL, {bit(SHADOW_BIT_17, flag)}); }
void Primlib_3d::set_se_cntl_b16_shadow(bool flag) { reg3d_insert(SE_CNTL, {bit(SHADOW_BIT_16, flag)}); }
void Primlib_3d::set_se_cntl_b18_shadow(bool flag) { reg3d_insert(SE_CNTL, {bit(SHADOW_BIT_18, flag)}); }
void Primlib_3d::set_w_bias(float value) { shadow_word(RE_W_BIAS, value); }
