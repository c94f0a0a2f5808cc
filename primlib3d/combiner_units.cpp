// The 16 blend units of the pixel pipe: each is one combiner instruction in
// four registers of its own (colour word C0, colour control C1, alpha word
// A0, alpha control A1), each with its own shadow.  Here are the compiler of
// an expression into a unit, the unit enables and the setters of single
// fields of a unit's words.  Only the unit enable and the compiler check
// that the library is initialised.
#include <cstdlib>

#include "primlib3d/combiner.h"
#include "qrl/regmap.h"
#include "primlib3d/shadow_write.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

constexpr u32 PIXEL_UNITS = 8;
constexpr u32 UNITS = 16;
constexpr i8 OP_DOT4 = 5;

// Every unit's words have unit 0's layouts: C0 and A0 that of
// PP_PIXSHADER_I0_C0, C1 and A1 that of PP_PIXSHADER_I0_C1 except for A1's
// bit 20; an address unit's two low fields of C1 and A1 are wider.
// The four modifier bits of each argument of C0 and A0; bit 0 of each is
// the argument's complement flag, bits 1 and 3 of argument C mark the '#'
// and the '-' operators.
constexpr RegField MODS_A[] = {PP_PIXSHADER_I0_C0_ARG_A_MOD_0, PP_PIXSHADER_I0_C0_ARG_A_MOD_1,
                               PP_PIXSHADER_I0_C0_ARG_A_MOD_2, PP_PIXSHADER_I0_C0_ARG_A_MOD_3};
constexpr RegField MODS_B[] = {PP_PIXSHADER_I0_C0_ARG_B_MOD_0, PP_PIXSHADER_I0_C0_ARG_B_MOD_1,
                               PP_PIXSHADER_I0_C0_ARG_B_MOD_2, PP_PIXSHADER_I0_C0_ARG_B_MOD_3};
constexpr RegField MODS_C[] = {PP_PIXSHADER_I0_C0_ARG_C_MOD_0, PP_PIXSHADER_I0_C0_ARG_C_MOD_1,
                               PP_PIXSHADER_I0_C0_ARG_C_MOD_2, PP_PIXSHADER_I0_C0_ARG_C_MOD_3};
constexpr RegField HASH_FLAG = PP_PIXSHADER_I0_C0_ARG_C_MOD_1, MINUS_FLAG = PP_PIXSHADER_I0_C0_ARG_C_MOD_3;

// The unit's enable bit: units 0-7 in PP_CNTL, units 8-15 in PP_CNTL_X.
constexpr RegField ENABLE[UNITS] = {PP_CNTL_BLEND_0_ENABLE,    PP_CNTL_BLEND_1_ENABLE,    PP_CNTL_BLEND_2_ENABLE,
                                    PP_CNTL_BLEND_3_ENABLE,    PP_CNTL_BLEND_4_ENABLE,    PP_CNTL_BLEND_5_ENABLE,
                                    PP_CNTL_BLEND_6_ENABLE,    PP_CNTL_BLEND_7_ENABLE,    PP_CNTL_X_BLEND_8_ENABLE,
                                    PP_CNTL_X_BLEND_9_ENABLE,  PP_CNTL_X_BLEND_10_ENABLE, PP_CNTL_X_BLEND_11_ENABLE,
                                    PP_CNTL_X_BLEND_12_ENABLE, PP_CNTL_X_BLEND_13_ENABLE, PP_CNTL_X_BLEND_14_ENABLE,
                                    PP_CNTL_X_BLEND_15_ENABLE};

void enable_unit(u32 unit, u32 on) {
    plb3d_expect(unit < UNITS, "0");
    reg3d_set(ENABLE[unit].reg, {{ENABLE[unit], on}});
}

// A byte argument with its sign carried into the bits above it.
u32 byte(i8 v) { return static_cast<u32>(static_cast<i32>(v)); }

// The unit checked with `unit_check`, then each further check, then the
// fields into the unit's word and the word written.
void set_unit_word(u32 unit, const char* unit_check, BlendWord word, std::initializer_list<Field3d> fields,
                   std::initializer_list<Check3d> checks = {}, int line = __builtin_LINE()) {
    plb3d_expect(unit < UNITS, unit_check, line);
    for (const Check3d& c : checks) plb3d_expect(c.ok, c.text, line);
    reg3d_set(blend_unit_register(unit, word), fields);
}

// The two low fields of a control word, 3 bits wide in a pixel unit and 4
// in an address unit.
struct ControlLow {
    RegField b0, b4;
};
ControlLow control_low(u32 unit) {
    if (unit < PIXEL_UNITS) return {PP_PIXSHADER_I0_C1_BITS_0_2, PP_PIXSHADER_I0_C1_BITS_4_6};
    return {PP_ADRSHADER_I0_C1_BITS_0_3, PP_ADRSHADER_I0_C1_BITS_4_7};
}

// Modifier bit n of the three arguments.
void set_modifier_bit(u32 unit, BlendWord word, u32 n, bool a, bool b, bool c) {
    set_unit_word(unit, "blendunit < 16", word, {{MODS_A[n], a}, {MODS_B[n], b}, {MODS_C[n], c}});
}

// The four modifier bits of one argument: a zero flag sets its bit.
void set_argument_modifiers(u32 unit, BlendWord word, const RegField (&mods)[4], i8 f0, i8 f1, i8 f2, i8 f3) {
    set_unit_word(unit, "blendunit < 16", word,
                  {{mods[0], f0 == 0}, {mods[1], f1 == 0}, {mods[2], f2 == 0}, {mods[3], f3 == 0}});
}

// The operation in the unit's colour word.
u32 colour_operation(u32 unit) {
    return PP_PIXSHADER_I0_C0_OP.get(reg3d_shadow(blend_unit_register(unit, BlendWord::C0)).word);
}

// The alpha word's arguments; argument C is 0 under a DOT4 colour operation.
void set_alpha_arguments(u32 unit, i8 a, i8 b, i8 c) {
    const u32 arg_c = colour_operation(unit) == static_cast<u32>(OP_DOT4) ? 0 : byte(c);
    reg3d_set(blend_unit_register(unit, BlendWord::A0),
              {{PP_PIXSHADER_I0_C0_ARG_A, byte(a)}, {PP_PIXSHADER_I0_C0_ARG_B, byte(b)}, {PP_PIXSHADER_I0_C0_ARG_C, arg_c}});
}

void set_colour_arguments(u32 unit, i8 a, i8 b, i8 c) {
    reg3d_set(blend_unit_register(unit, BlendWord::C0),
              {{PP_PIXSHADER_I0_C0_ARG_A, byte(a)}, {PP_PIXSHADER_I0_C0_ARG_B, byte(b)}, {PP_PIXSHADER_I0_C0_ARG_C, byte(c)}});
}

// Argument codes.  Colour: |value| - 1.  Alpha: the colour and alpha forms
// of an argument trade places, so D reads the destination's alpha.
u32 colour_code(i32 value) { return static_cast<u32>(std::abs(value) - 1); }
u32 alpha_code(i32 value) {
    i32 v = std::abs(value);
    if (v > 1) v = v % 2 == 1 ? v + 1 : v - 1;
    return static_cast<u32>(v - 1);
}

// What the colour and the alpha compilers differ in.
struct Instruction {
    BlendWord word, control;
    u32 (*code)(i32);
};
constexpr Instruction COLOUR{BlendWord::C0, BlendWord::C1, colour_code};
constexpr Instruction ALPHA{BlendWord::A0, BlendWord::A1, alpha_code};

struct Compiled {
    i32 a, b, c, op, scale;
};

// Without the scale flag a scale is marked by bit 2: 1, 2, 3 become 5, 6, 7.
u32 scale_field(i32 scale, u8 scale_flag) {
    return scale_flag == 0 && scale != 0 ? static_cast<u32>(scale) | 4 : static_cast<u32>(scale);
}

void write_instruction_word(u32 reg, const Compiled& e, const Instruction& kind) {
    reg3d_insert(reg, {{PP_PIXSHADER_I0_C0_ARG_A, kind.code(e.a)},
                       {PP_PIXSHADER_I0_C0_ARG_B, kind.code(e.b)},
                       {PP_PIXSHADER_I0_C0_ARG_C, kind.code(e.c)},
                       {MODS_A[0], e.a < 0},
                       {MODS_B[0], e.b < 0},
                       {MODS_C[0], e.c < 0},
                       {MINUS_FLAG, 0},
                       {HASH_FLAG, 0}});
    // '-' and '#' are flags of an addition; every other operation is its code.
    if (e.op == 1)
        reg3d_insert(reg, {{MINUS_FLAG, 1}, {PP_PIXSHADER_I0_C0_OP, 0}});
    else if (e.op == 9)
        reg3d_insert(reg, {{HASH_FLAG, 1}, {PP_PIXSHADER_I0_C0_OP, 0}});
    else
        reg3d_insert(reg, {{PP_PIXSHADER_I0_C0_OP, static_cast<u32>(e.op)}});
    reg3d_write(reg);
}

// Nothing is written before the expression has parsed.
void compile(u32 unit, const char* expression, u8 range_flag, u8 scale_flag, const Instruction& kind) {
    plb3d_expect(unit < UNITS, "blendunit < 16");
    Compiled e;
    PrimLib3D::parse_blending(&e.a, &e.b, &e.c, &e.op, &e.scale, expression);
    write_instruction_word(blend_unit_register(unit, kind.word), e, kind);
    reg3d_set(blend_unit_register(unit, kind.control),
              {{PP_PIXSHADER_I0_C1_SCALE, scale_field(e.scale, scale_flag)},
               {PP_PIXSHADER_I0_C1_RANGE, range_flag != 0 ? 1u : 0u}});
    enable_unit(unit, 1);
}

// The select field: texture + 1 when enabled, 0 when not.
void set_texture_select(u32 unit, BlendWord word, u32 texture, u8 enable) {
    set_unit_word(unit, "blendunit < 16", word, {{PP_PIXSHADER_I0_C1_SELECT, enable != 0 ? texture + 1 : 0}},
                  {{texture < 6, "texture < 6"}});
}

}  // namespace

u32 blend_unit_register(u32 blendunit, BlendWord word) {
    const u32 step = static_cast<u32>(word);
    if (blendunit < PIXEL_UNITS) return PP_PIXSHADER_I0_C0 + 16 * blendunit + step;
    plb3d_expect(blendunit < UNITS, "0");
    return PP_ADRSHADER_I0_C0 + 16 * (blendunit - PIXEL_UNITS) + step;
}

void Primlib_3d::set_blend_unit_enable(u32 blender, bool on) {
    check_initialized(__LINE__);
    plb3d_expect(blender < UNITS, "blender<16");
    enable_unit(blender, on);
}

void Primlib_3d::set_pp_cntl_x_b31(bool on) {
    if (on_hesper_ilmar()) reg3d_set(PP_CNTL_X, {{PP_CNTL_X_BIT_31, on}});
}

void Primlib_3d::set_blend_c1_texture(u32 blendunit, u32 texture, u8 enable) {
    set_texture_select(blendunit, BlendWord::C1, texture, enable);
}
void Primlib_3d::set_blend_c1_select(u32 blendunit, i8 select) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::C1, {{PP_PIXSHADER_I0_C1_SELECT, byte(select)}},
                  {{select < 7, "select < 7"}});
}
void Primlib_3d::set_blend_c1_rotate(u32 blendunit, i8 rotate) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::C1, {{PP_PIXSHADER_I0_C1_ROTATE, byte(rotate)}},
                  {{rotate < 7, "rotate < 7"}});
}
void Primlib_3d::set_blend_c1_b20(u32 blendunit, u8 value) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::C1, {{PP_PIXSHADER_I0_C1_BITS_20_22, value}});
}
void Primlib_3d::set_blend_a1_select(u32 blendunit, i8 select) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::A1, {{PP_PIXSHADER_I0_C1_SELECT, byte(select)}},
                  {{select < 7, "select < 7"}});
}
void Primlib_3d::set_blend_a1_texture(u32 blendunit, u32 texture, u8 enable) {
    set_texture_select(blendunit, BlendWord::A1, texture, enable);
}
void Primlib_3d::set_blend_c1_b12(u32 blendunit, u8 value) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::C1, {{PP_PIXSHADER_I0_C1_RANGE, value}});
}
void Primlib_3d::set_blend_a1_b12(u32 blendunit, u8 value) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::A1, {{PP_PIXSHADER_I0_C1_RANGE, value}});
}
void Primlib_3d::set_blend_c1_scale(u32 blendunit, u8 value) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::C1, {{PP_PIXSHADER_I0_C1_SCALE, value}});
}
void Primlib_3d::set_blend_a1_scale(u32 blendunit, u8 value) {
    set_unit_word(blendunit, "blendunit <16", BlendWord::A1, {{PP_PIXSHADER_I0_C1_SCALE, value}});
}

void Primlib_3d::set_blend_unit_color(u32 blendunit, const char* expression, u8 range, u8 scale) {
    check_initialized(__LINE__);
    compile(blendunit, expression, range, scale, COLOUR);
}
void Primlib_3d::set_blend_unit_alpha(u32 blendunit, const char* expression, u8 range, u8 scale) {
    check_initialized(__LINE__);
    compile(blendunit, expression, range, scale, ALPHA);
}

void Primlib_3d::set_blend_a1_b20(u32 blendunit, bool on) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::A1, {{PP_PIXSHADER_I0_A1_BIT_20, on}});
}
void Primlib_3d::set_blend_c1_b0(u32 blendunit, i8 value) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::C1, {{control_low(blendunit).b0, byte(value)}});
}
void Primlib_3d::set_blend_c1_b4(u32 blendunit, i8 value) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::C1, {{control_low(blendunit).b4, byte(value)}});
}
void Primlib_3d::set_blend_a1_b0(u32 blendunit, i8 value) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::A1, {{control_low(blendunit).b0, byte(value)}});
}
void Primlib_3d::set_blend_a1_b4(u32 blendunit, i8 value) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::A1, {{control_low(blendunit).b4, byte(value)}});
}
// Three 2-bit fields of a control word.
void Primlib_3d::set_blend_c1_b26(u32 blendunit, i8 a, i8 b, i8 c) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::C1,
                  {{PP_PIXSHADER_I0_C1_BITS_26_27, byte(a)},
                   {PP_PIXSHADER_I0_C1_BITS_28_29, byte(b)},
                   {PP_PIXSHADER_I0_C1_BITS_30_31, byte(c)}});
}
void Primlib_3d::set_blend_a1_b26(u32 blendunit, i8 a, i8 b, i8 c) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::A1,
                  {{PP_PIXSHADER_I0_C1_BITS_26_27, byte(a)},
                   {PP_PIXSHADER_I0_C1_BITS_28_29, byte(b)},
                   {PP_PIXSHADER_I0_C1_BITS_30_31, byte(c)}});
}
// Modifier bit n of the three arguments of a word, and the four modifier
// bits of one argument.
#define MODIFIER_BIT_SETTER(name, word, n)                         \
    void Primlib_3d::name(u32 blendunit, bool a, bool b, bool c) { \
        set_modifier_bit(blendunit, BlendWord::word, n, a, b, c);  \
    }
#define ARGUMENT_MODIFIERS_SETTER(name, word, mods)                               \
    void Primlib_3d::name(u32 blendunit, i8 f0, i8 f1, i8 f2, i8 f3) {            \
        set_argument_modifiers(blendunit, BlendWord::word, mods, f0, f1, f2, f3); \
    }
MODIFIER_BIT_SETTER(set_blend_c0_mod_bit1, C0, 1)
MODIFIER_BIT_SETTER(set_blend_c0_mod_bit2, C0, 2)
MODIFIER_BIT_SETTER(set_blend_c0_mod_bit3, C0, 3)
MODIFIER_BIT_SETTER(set_blend_c0_mod_bit0, C0, 0)
MODIFIER_BIT_SETTER(set_blend_a0_mod_bit1, A0, 1)
MODIFIER_BIT_SETTER(set_blend_a0_mod_bit2, A0, 2)
MODIFIER_BIT_SETTER(set_blend_a0_mod_bit3, A0, 3)
MODIFIER_BIT_SETTER(set_blend_a0_mod_bit0, A0, 0)
ARGUMENT_MODIFIERS_SETTER(set_blend_a0_arg_a_mods, A0, MODS_A)
ARGUMENT_MODIFIERS_SETTER(set_blend_a0_arg_b_mods, A0, MODS_B)
ARGUMENT_MODIFIERS_SETTER(set_blend_a0_arg_c_mods, A0, MODS_C)
ARGUMENT_MODIFIERS_SETTER(set_blend_c0_arg_a_mods, C0, MODS_A)
ARGUMENT_MODIFIERS_SETTER(set_blend_c0_arg_b_mods, C0, MODS_B)
ARGUMENT_MODIFIERS_SETTER(set_blend_c0_arg_c_mods, C0, MODS_C)

void Primlib_3d::set_pixel_alpha_args(u32 blendunit, i8 a, i8 b, i8 c) {
    plb3d_expect(blendunit < PIXEL_UNITS, "blendunit < 8");
    set_alpha_arguments(blendunit, a, b, c);
}
void Primlib_3d::set_pixel_color_args(u32 blendunit, i8 a, i8 b, i8 c) {
    plb3d_expect(blendunit < PIXEL_UNITS, "blendunit < 8");
    set_colour_arguments(blendunit, a, b, c);
}
// The address units are named by their unit numbers, 8 to 15.
void Primlib_3d::set_address_alpha_args(u32 blendunit, i8 a, i8 b, i8 c) {
    plb3d_expect(blendunit > 7, "blendunit > 7");
    plb3d_expect(blendunit < UNITS, "blendunit < 16");
    set_alpha_arguments(blendunit, a, b, c);
}
void Primlib_3d::set_address_color_args(u32 blendunit, i8 a, i8 b, i8 c) {
    plb3d_expect(blendunit > 7, "blendunit > 7");
    plb3d_expect(blendunit < UNITS, "blendunit < 16");
    set_colour_arguments(blendunit, a, b, c);
}

// A DOT4 colour operation takes argument C of the unit's alpha word; the
// caller's byte is compared before it is cut to the field.
void Primlib_3d::set_blend_c0_op(u32 blendunit, i8 op) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::C0, {{PP_PIXSHADER_I0_C0_OP, byte(op)}});
    if (op == OP_DOT4) reg3d_set(blend_unit_register(blendunit, BlendWord::A0), {{PP_PIXSHADER_I0_C0_ARG_C, 0}});
}
void Primlib_3d::set_blend_a0_op(u32 blendunit, i8 op) {
    set_unit_word(blendunit, "blendunit < 16", BlendWord::A0, {{PP_PIXSHADER_I0_C0_OP, byte(op)}});
}
