// The transform-and-lighting state: the scalars of the TCL scalar memory
// per light and material, the output components, the texture-coordinate
// input addresses, the matrix selection, user clip planes, vertex blending
// and culling with the blend-control modes, texture-coordinate processing,
// the light model and its colour sources, the per-light flags, and the
// higher-order-surface controls with their parameter vectors.  Every setter
// changes its fields in the register shadow and writes the whole register.
#include <bit>
#include <cmath>
#include <iterator>

#include "inc/primlib_3d.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

u32 float_bits(float f) { return std::bit_cast<u32>(f); }

// Scalar memory: the per-light bases and the two faces' shininess.
constexpr u32 FRONT_SHININESS = 256, BACK_SHININESS = 257;
// Vector memory: the blend-control parameters and the two HOS vectors.
constexpr u32 BLEND_PARAMETERS = 93, HOS_VECTOR_102 = 102, HOS_VECTOR_103 = 103;

// SE_TCL_UCP_VTX_BLEND_CNTL: the user clip planes' enables, the flags from
// bit 18 and the blend-operation counts it takes.
constexpr RegField CLIP_PLANE[] = {SE_TCL_UCP_VTX_BLEND_CNTL_UCP_0_ENABLE, SE_TCL_UCP_VTX_BLEND_CNTL_UCP_1_ENABLE,
                                   SE_TCL_UCP_VTX_BLEND_CNTL_UCP_2_ENABLE, SE_TCL_UCP_VTX_BLEND_CNTL_UCP_3_ENABLE,
                                   SE_TCL_UCP_VTX_BLEND_CNTL_UCP_4_ENABLE, SE_TCL_UCP_VTX_BLEND_CNTL_UCP_5_ENABLE};
constexpr RegField UCP_B18[] = {SE_TCL_UCP_VTX_BLEND_CNTL_BIT_18, SE_TCL_UCP_VTX_BLEND_CNTL_BIT_19,
                                SE_TCL_UCP_VTX_BLEND_CNTL_BIT_20, SE_TCL_UCP_VTX_BLEND_CNTL_BIT_21};
constexpr u32 BLEND_OPS = 5, CULL_METHODS = 3;
// The texture coordinate sets with fields, and the sets a check lets through.
constexpr u32 TEXTURE_SETS = 6, CHECKED_SETS = 8;
// SE_TCL_OUTPUT_VTX_COMP_SEL: one direct-input bit a texture coordinate set;
// the address byte of each set in SE_TCL_INPUT_VTX_VECTOR_ADDR_2 and _3.
constexpr RegField DIRECT_INPUT[TEXTURE_SETS] = {
    SE_TCL_OUTPUT_VTX_COMP_SEL_TEX_0_DIRECT, SE_TCL_OUTPUT_VTX_COMP_SEL_TEX_1_DIRECT,
    SE_TCL_OUTPUT_VTX_COMP_SEL_TEX_2_DIRECT, SE_TCL_OUTPUT_VTX_COMP_SEL_TEX_3_DIRECT,
    SE_TCL_OUTPUT_VTX_COMP_SEL_TEX_4_DIRECT, SE_TCL_OUTPUT_VTX_COMP_SEL_TEX_5_DIRECT};
constexpr RegField INPUT_ADDRESS[TEXTURE_SETS] = {
    SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_0, SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_1, SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_2,
    SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_3, SE_TCL_INPUT_VTX_VECTOR_ADDR_3_ADDR_0, SE_TCL_INPUT_VTX_VECTOR_ADDR_3_ADDR_1};
// The matrix selections: four bytes a register, all of SE_TCL_MATRIX_SEL_0's layout.
constexpr RegField MATRIX_SELECT[] = {SE_TCL_MATRIX_SEL_0_MATRIX_0, SE_TCL_MATRIX_SEL_0_MATRIX_1,
                                      SE_TCL_MATRIX_SEL_0_MATRIX_2, SE_TCL_MATRIX_SEL_0_MATRIX_3};
// The texture-processing fields of the coordinate sets.
constexpr RegField TEX_PROC_0A[TEXTURE_SETS] = {SE_TCL_TEX_PROC_CNTL_0_BIT_0, SE_TCL_TEX_PROC_CNTL_0_BIT_1,
                                                SE_TCL_TEX_PROC_CNTL_0_BIT_2, SE_TCL_TEX_PROC_CNTL_0_BIT_3,
                                                SE_TCL_TEX_PROC_CNTL_0_BIT_4, SE_TCL_TEX_PROC_CNTL_0_BIT_5};
constexpr RegField TEX_PROC_0B[TEXTURE_SETS] = {SE_TCL_TEX_PROC_CNTL_0_BIT_8,  SE_TCL_TEX_PROC_CNTL_0_BIT_9,
                                                SE_TCL_TEX_PROC_CNTL_0_BIT_10, SE_TCL_TEX_PROC_CNTL_0_BIT_11,
                                                SE_TCL_TEX_PROC_CNTL_0_BIT_12, SE_TCL_TEX_PROC_CNTL_0_BIT_13};
constexpr RegField TEX_PROC_1[TEXTURE_SETS] = {SE_TCL_TEX_PROC_CNTL_1_SET_0, SE_TCL_TEX_PROC_CNTL_1_SET_1,
                                               SE_TCL_TEX_PROC_CNTL_1_SET_2, SE_TCL_TEX_PROC_CNTL_1_SET_3,
                                               SE_TCL_TEX_PROC_CNTL_1_SET_4, SE_TCL_TEX_PROC_CNTL_1_SET_5};
constexpr RegField TEX_PROC_2[TEXTURE_SETS] = {SE_TCL_TEX_PROC_CNTL_2_SET_0, SE_TCL_TEX_PROC_CNTL_2_SET_1,
                                               SE_TCL_TEX_PROC_CNTL_2_SET_2, SE_TCL_TEX_PROC_CNTL_2_SET_3,
                                               SE_TCL_TEX_PROC_CNTL_2_SET_4, SE_TCL_TEX_PROC_CNTL_2_SET_5};
constexpr RegField TEX_PROC_3[TEXTURE_SETS] = {SE_TCL_TEX_PROC_CNTL_3_SET_0, SE_TCL_TEX_PROC_CNTL_3_SET_1,
                                               SE_TCL_TEX_PROC_CNTL_3_SET_2, SE_TCL_TEX_PROC_CNTL_3_SET_3,
                                               SE_TCL_TEX_PROC_CNTL_3_SET_4, SE_TCL_TEX_PROC_CNTL_3_SET_5};
// SE_TCL_LIGHT_MODEL_CNTL_0's two-sided field of faces 0 and 1.
constexpr RegField LIGHT_MODEL_FACE[] = {SE_TCL_LIGHT_MODEL_CNTL_0_BITS_11_12, SE_TCL_LIGHT_MODEL_CNTL_0_BITS_13_14};
// SE_TCL_LIGHT_MODEL_CNTL_1: the colour sources of the front and the back face.
constexpr u32 TRANSPARENT_SOURCE = 15, LAST_SOURCE = 9;
struct ColourSource {
    RegField front, back;
};
constexpr ColourSource EMISSIVE{SE_TCL_LIGHT_MODEL_CNTL_1_EMISSIVE_SOURCE, SE_TCL_LIGHT_MODEL_CNTL_1_BACK_EMISSIVE_SOURCE};
constexpr ColourSource AMBIENT{SE_TCL_LIGHT_MODEL_CNTL_1_AMBIENT_SOURCE, SE_TCL_LIGHT_MODEL_CNTL_1_BACK_AMBIENT_SOURCE};
constexpr ColourSource DIFFUSE{SE_TCL_LIGHT_MODEL_CNTL_1_DIFFUSE_SOURCE, SE_TCL_LIGHT_MODEL_CNTL_1_BACK_DIFFUSE_SOURCE};
constexpr ColourSource SPECULAR{SE_TCL_LIGHT_MODEL_CNTL_1_SPECULAR_SOURCE,
                                SE_TCL_LIGHT_MODEL_CNTL_1_BACK_SPECULAR_SOURCE};
// SE_TCL_PER_LIGHT_CNTL_0 to _3: two lights a register, all of the first
// register's layout, lights 0 (even) and 1 (odd); flag k of each.
constexpr u32 TCL_LIGHTS = 8;
constexpr RegField LIGHT_FLAG[2][8] = {
    {SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_ENABLE, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_1,
     SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_2, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_3,
     SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_4, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_5,
     SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_6, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_0_FLAG_7},
    {SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_ENABLE, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_1,
     SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_2, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_3,
     SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_4, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_5,
     SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_6, SE_TCL_PER_LIGHT_CNTL_0_LIGHT_1_FLAG_7}};
// SE_HOS_CNTL_1 levels; the interpolation orders of vectors 0-7 in
// SE_HOS_VEC_INTERP_0, whose layout SE_HOS_VEC_INTERP_1 shares for 8-15.
constexpr u32 HOS_LEVELS = 12, HOS_VECTORS = 16, HOS_ORDERS = 8;
constexpr RegField HOS_ORDER[] = {SE_HOS_VEC_INTERP_0_ORDER_0, SE_HOS_VEC_INTERP_0_ORDER_1, SE_HOS_VEC_INTERP_0_ORDER_2,
                                  SE_HOS_VEC_INTERP_0_ORDER_3, SE_HOS_VEC_INTERP_0_ORDER_4, SE_HOS_VEC_INTERP_0_ORDER_5,
                                  SE_HOS_VEC_INTERP_0_ORDER_6, SE_HOS_VEC_INTERP_0_ORDER_7};

// The bit of a flag, the low bit of its byte.
u32 flag(bool on) { return on ? 1u : 0u; }

}  // namespace

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

void Primlib_3d::set_tcl_material_shininess(float value, u8 face) {
    check_initialized(__LINE__);
    plb3d_expect(face <= 1, "0");
    set_tcl_scalar_index(face == 0 ? FRONT_SHININESS : BACK_SHININESS, 1);
    write_tcl_scalar(value);
}

// The scalar at base + light; the index check of set_tcl_scalar_index
// bounds the light.
#define PLB3D_LIGHT_SCALAR(name, base)                 \
    void Primlib_3d::name(u8 light, float value) {     \
        check_initialized(__LINE__);                   \
        set_tcl_scalar_index(base + u32{light}, 1);    \
        write_tcl_scalar(value);                       \
    }
PLB3D_LIGHT_SCALAR(set_tcl_light_scalar40, 40)
PLB3D_LIGHT_SCALAR(set_tcl_light_scalar48, 48)
PLB3D_LIGHT_SCALAR(set_tcl_light_scalar8, 8)
#undef PLB3D_LIGHT_SCALAR

#define PLB3D_FIXED_SCALAR(name, address)   \
    void Primlib_3d::name(float value) {    \
        check_initialized(__LINE__);        \
        set_tcl_scalar_index(address, 1);   \
        write_tcl_scalar(value);            \
    }
PLB3D_FIXED_SCALAR(set_tcl_scalar_128, 128)
PLB3D_FIXED_SCALAR(set_tcl_scalar_129, 129)
PLB3D_FIXED_SCALAR(set_tcl_scalar_130, 130)
PLB3D_FIXED_SCALAR(set_tcl_scalar_131, 131)
#undef PLB3D_FIXED_SCALAR

// ---------------------------------------------------------------------------
// One flag in one bit: (setter, register, field of the register)
// ---------------------------------------------------------------------------

#define PLB3D_TCL_FLAGS(X)                                              \
    X(set_tcl_output_comp_b0, SE_TCL_OUTPUT_VTX_COMP_SEL, BIT_0)       \
    X(set_tcl_output_comp_b8, SE_TCL_OUTPUT_VTX_COMP_SEL, BIT_8)       \
    X(set_tcl_output_comp_b31, SE_TCL_OUTPUT_VTX_COMP_SEL, BIT_31)     \
    X(set_tcl_output_comp_b9, SE_TCL_OUTPUT_VTX_COMP_SEL, BIT_9)       \
    X(set_tcl_output_comp_b24, SE_TCL_OUTPUT_VTX_COMP_SEL, BIT_24)     \
    X(set_tcl_output_comp_b25, SE_TCL_OUTPUT_VTX_COMP_SEL, BIT_25)     \
    X(set_tcl_ucp_blend_b0, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_0)          \
    X(set_tcl_ucp_blend_b1, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_1)          \
    X(set_tcl_ucp_blend_b11, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_11)        \
    X(set_tcl_light_model_b16, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_16)      \
    X(set_tcl_light_model_b10, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_10)      \
    X(set_tcl_ucp_blend_b15, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_15)        \
    X(set_tcl_ucp_blend_b16, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_16)        \
    X(set_tcl_ucp_blend_b17, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_17)        \
    X(set_tcl_ucp_blend_b22, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_22)        \
    X(set_tcl_ucp_blend_b23, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_23)        \
    X(set_tcl_ucp_blend_b24, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_24)        \
    X(set_tcl_ucp_blend_b25, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_25)        \
    X(set_tcl_ucp_blend_b28, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_28)        \
    X(set_tcl_ucp_blend_b29, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_29)        \
    X(set_tcl_ucp_blend_b30, SE_TCL_UCP_VTX_BLEND_CNTL, BIT_30)        \
    X(set_tcl_tex_proc_0_b16, SE_TCL_TEX_PROC_CNTL_0, BIT_16)          \
    X(set_tcl_lighting_enable, SE_TCL_LIGHT_MODEL_CNTL_0, LIGHTING_ENABLE) \
    X(set_tcl_light_model_b1, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_1)        \
    X(set_tcl_light_model_b2, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_2)        \
    X(set_tcl_light_model_b3, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_3)        \
    X(set_tcl_light_model_b4, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_4)        \
    X(set_tcl_light_model_b5, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_5)        \
    X(set_tcl_light_model_b6, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_6)        \
    X(set_tcl_light_model_b7, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_7)        \
    X(set_tcl_light_model_b8, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_8)        \
    X(set_tcl_light_model_b9, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_9)        \
    X(set_tcl_light_model_b15, SE_TCL_LIGHT_MODEL_CNTL_0, BIT_15)

#define PLB3D_TCL_FLAG_BODY(name, reg, field) \
    void Primlib_3d::name(bool on) { set_fields(reg, {{reg##_##field, flag(on)}}); }
PLB3D_TCL_FLAGS(PLB3D_TCL_FLAG_BODY)
#undef PLB3D_TCL_FLAG_BODY

// ---------------------------------------------------------------------------
// Texture-coordinate input addresses and matrix selection
// ---------------------------------------------------------------------------

// With bit 3 of sel the coordinate set id takes input vector sel & 7
// directly, else vector (sel & 7) + 6; sets 0-3 keep their address in a
// byte of SE_TCL_INPUT_VTX_VECTOR_ADDR_2, sets 4 and 5 in
// SE_TCL_INPUT_VTX_VECTOR_ADDR_3, which is written first.
void Primlib_3d::set_tcl_input_vector_select(u8 id, u8 sel) {
    check_initialized(__LINE__);
    const u32 direct = sel >> 3 & 1;
    if (direct != 0) plb3d_expect(sel < 16 && (sel & 7) == id, "(sel < 16) && ((sel & 7) == id)");
    plb3d_expect(id < CHECKED_SETS, "0");
    const u32 address = direct != 0 ? (sel & 7u) : (sel & 7u) + 6;
    if (id < TEXTURE_SETS) {
        reg3d_insert(SE_TCL_OUTPUT_VTX_COMP_SEL, {{DIRECT_INPUT[id], direct}});
        reg3d_set(INPUT_ADDRESS[id].reg, {{INPUT_ADDRESS[id], address}});
    }
    reg3d_write(SE_TCL_OUTPUT_VTX_COMP_SEL);
}

#define PLB3D_MATRIX_SELECT(name, reg)                                                              \
    void Primlib_3d::name(u8 id, u8 matrix) {                                                       \
        set_fields(reg, {{MATRIX_SELECT[id % 4], matrix}}, Family3d::all, {{id < 4, "id < 4"}});     \
    }
PLB3D_MATRIX_SELECT(set_tcl_matrix_select0, SE_TCL_MATRIX_SEL_0)
PLB3D_MATRIX_SELECT(set_tcl_matrix_select1, SE_TCL_MATRIX_SEL_1)
PLB3D_MATRIX_SELECT(set_tcl_matrix_select2, SE_TCL_MATRIX_SEL_2)
#undef PLB3D_MATRIX_SELECT

// Selections 4 and 5 stand in the first two bytes of SE_TCL_MATRIX_SEL_4.
void Primlib_3d::set_tcl_matrix_select3(u8 id, u8 matrix) {
    set_fields(id < 4 ? SE_TCL_MATRIX_SEL_3 : SE_TCL_MATRIX_SEL_4, {{MATRIX_SELECT[id % 4], matrix}}, Family3d::all,
               {{id < 6, "id < 6"}});
}

// ---------------------------------------------------------------------------
// User clip planes, vertex blending and culling
// ---------------------------------------------------------------------------

// The whole register from the flags word; only the blend-operation count
// has values it refuses.
void Primlib_3d::set_tcl_ucp_blend_b0_b1(u32 flags) {
    const u32 ops = SE_TCL_UCP_VTX_BLEND_CNTL_BLEND_OP_COUNT.get(flags);
    set_word(SE_TCL_UCP_VTX_BLEND_CNTL, flags, {{ops < BLEND_OPS, "0"}});
}

void Primlib_3d::set_tcl_user_clip_plane_enable(u8 plane, bool on) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{field_at(CLIP_PLANE, plane), flag(on)}}, Family3d::all,
               {{plane < std::size(CLIP_PLANE), "0"}});
}

void Primlib_3d::set_tcl_blend_op_count(u8 blend_op_cnt) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{SE_TCL_UCP_VTX_BLEND_CNTL_BLEND_OP_COUNT, blend_op_cnt}}, Family3d::all,
               {{blend_op_cnt < BLEND_OPS, "blend_op_cnt < 5"}});
}

void Primlib_3d::set_tcl_ucp_blend_b18(u8 id, bool on) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{field_at(UCP_B18, id), flag(on)}}, Family3d::all,
               {{id < std::size(UCP_B18), "id < 4"}});
}

void Primlib_3d::set_tcl_cull_method(u8 cull_method) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{SE_TCL_UCP_VTX_BLEND_CNTL_CULL_METHOD, cull_method}}, Family3d::all,
               {{cull_method < CULL_METHODS, "cull_method < 3"}});
}

// ---------------------------------------------------------------------------
// Blend-control modes: the mode, and the select bit that says where the
// parameters stand in vector 93 (x negated)
// ---------------------------------------------------------------------------

void Primlib_3d::set_tcl_blend_mode0() {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{SE_TCL_UCP_VTX_BLEND_CNTL_BLEND_MODE, 0}});
}

namespace {
// Select 0 puts -x third, select 1 first; y is always second.
void blend_parameters(u32 (&v)[4], u8 select, float x, float y) {
    v[0] = select == 1 ? float_bits(-x) : 0;
    v[1] = float_bits(y);
    v[2] = select == 0 ? float_bits(-x) : 0;
    v[3] = 0;
}
}  // namespace

void Primlib_3d::set_blend_control_mode(u32 mode, u8 select, float x, float y, int line) {
    u32 v[4];
    blend_parameters(v, select, x, y);
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL,
               {{SE_TCL_UCP_VTX_BLEND_CNTL_BLEND_MODE, mode}, {SE_TCL_UCP_VTX_BLEND_CNTL_BLEND_SELECT, select}},
               Family3d::all, {}, line);
    set_tcl_vector_index(BLEND_PARAMETERS, 1);
    write_tcl_vector_ptr(v);
}

void Primlib_3d::set_tcl_blend_mode1(u8 select, u8 sub, float x) {
    check_initialized(__LINE__);
    plb3d_expect(select <= 1, "0");
    plb3d_expect(select != 0 || sub <= 1, "0");
    set_blend_control_mode(1, select, x, 0.0f);
}

void Primlib_3d::set_tcl_blend_mode2(u8 select, float x) {
    check_initialized(__LINE__);
    plb3d_expect(select <= 1, "0");
    set_blend_control_mode(2, select, x, 0.0f);
}

void Primlib_3d::set_tcl_blend_mode3(u8 select, u8 sub, float x, float y) {
    check_initialized(__LINE__);
    plb3d_expect(select <= 1, "0");
    plb3d_expect(select != 0 || sub <= 1, "0");
    set_blend_control_mode(3, select, x, y);
}

// ---------------------------------------------------------------------------
// Texture-coordinate processing: sets 6 and 7 pass the check and rewrite
// the register unchanged
// ---------------------------------------------------------------------------

void Primlib_3d::set_tex_proc_field(const RegField* fields, u8 cs, u32 value, int line) {
    check_initialized(line);
    plb3d_expect(cs < CHECKED_SETS, "cs < 8", line);
    const u32 reg = fields[0].reg;
    if (cs < TEXTURE_SETS) reg3d_insert(reg, {{fields[cs], value}});
    reg3d_write(reg);
}

void Primlib_3d::set_tcl_tex_proc_0a(u8 cs, bool on) { set_tex_proc_field(TEX_PROC_0A, cs, flag(on), __LINE__); }
void Primlib_3d::set_tcl_tex_proc_0b(u8 cs, bool on) { set_tex_proc_field(TEX_PROC_0B, cs, flag(on), __LINE__); }
void Primlib_3d::set_tcl_tex_proc_1(u8 cs, u8 value) { set_tex_proc_field(TEX_PROC_1, cs, value, __LINE__); }
void Primlib_3d::set_tcl_tex_proc_2(u8 cs, u8 value) { set_tex_proc_field(TEX_PROC_2, cs, value, __LINE__); }
void Primlib_3d::set_tcl_tex_proc_3(u8 cs, u8 processing_source) {
    check_initialized(__LINE__);
    plb3d_expect(cs < CHECKED_SETS, "cs < 8");
    plb3d_expect(processing_source < 8, "processing_source < 8");
    set_tex_proc_field(TEX_PROC_3, cs, processing_source, __LINE__);
}

// ---------------------------------------------------------------------------
// Light model and colour sources
// ---------------------------------------------------------------------------

// Faces 0 and 1 have a field each; another face changes nothing.
void Primlib_3d::set_tcl_light_model_b11(u8 value, u8 face) {
    check_initialized(__LINE__);
    plb3d_expect(value <= 3, "0");
    if (face < std::size(LIGHT_MODEL_FACE)) reg3d_insert(SE_TCL_LIGHT_MODEL_CNTL_0, {{LIGHT_MODEL_FACE[face], value}});
    reg3d_write(SE_TCL_LIGHT_MODEL_CNTL_0);
}

namespace {
bool legal_source(u8 source) { return source <= LAST_SOURCE || source == TRANSPARENT_SOURCE; }
}  // namespace

#define PLB3D_COLOUR_SOURCE(name, which)                                                               \
    void Primlib_3d::name(u8 source, bool back) {                                                      \
        set_fields(SE_TCL_LIGHT_MODEL_CNTL_1, {{back ? which.back : which.front, source}}, Family3d::all, \
                   {{legal_source(source), "0"}});                                                     \
    }
PLB3D_COLOUR_SOURCE(set_tcl_emissive_source, EMISSIVE)
PLB3D_COLOUR_SOURCE(set_tcl_ambient_source, AMBIENT)
PLB3D_COLOUR_SOURCE(set_tcl_diffuse_source, DIFFUSE)
PLB3D_COLOUR_SOURCE(set_tcl_specular_source, SPECULAR)
#undef PLB3D_COLOUR_SOURCE

// ---------------------------------------------------------------------------
// Per-light flags: light n in register n / 2, as light 0 (even n) or light 1
// (odd n) of the first register's layout
// ---------------------------------------------------------------------------

#define PLB3D_LIGHT_FLAG(name, k)                                                                   \
    void Primlib_3d::name(u8 light_id, bool on) {                                                   \
        set_fields(SE_TCL_PER_LIGHT_CNTL_0 + 4u * (light_id / 2 % 4), {{LIGHT_FLAG[light_id & 1u][k], flag(on)}}, \
                   Family3d::all, {{light_id < TCL_LIGHTS, "light_id < 8"}});                           \
    }
PLB3D_LIGHT_FLAG(set_tcl_light_enable, 0)
PLB3D_LIGHT_FLAG(set_tcl_light_flag1, 1)
PLB3D_LIGHT_FLAG(set_tcl_light_flag2, 2)
PLB3D_LIGHT_FLAG(set_tcl_light_flag3, 3)
PLB3D_LIGHT_FLAG(set_tcl_light_flag4, 4)
PLB3D_LIGHT_FLAG(set_tcl_light_flag5, 5)
PLB3D_LIGHT_FLAG(set_tcl_light_flag6, 6)
PLB3D_LIGHT_FLAG(set_tcl_light_flag7, 7)
#undef PLB3D_LIGHT_FLAG

// ---------------------------------------------------------------------------
// Higher-order surfaces: nothing at all on the Hesper and Ilmar families,
// where the family test comes before the initialised check
// ---------------------------------------------------------------------------

namespace {
// SE_HOS_CNTL_0 field by field: the field, the highest value copied and
// what a higher value does.
enum class Above { keep, fail };
struct HosField {
    RegField field;
    u32 highest;
    Above above;
};
constexpr HosField HOS_CNTL_0_FIELDS[] = {
    {SE_HOS_CNTL_0_BITS_0_1, 3, Above::keep},    {SE_HOS_CNTL_0_BITS_2_5, 7, Above::keep},
    {SE_HOS_CNTL_0_BITS_6_9, 15, Above::keep},   {SE_HOS_CNTL_0_BITS_10_13, 15, Above::keep},
    {SE_HOS_CNTL_0_BITS_14_17, 15, Above::keep}, {SE_HOS_CNTL_0_BITS_18_21, 15, Above::keep},
    {SE_HOS_CNTL_0_BITS_22_23, 3, Above::keep},  {SE_HOS_CNTL_0_BITS_24_26, 4, Above::fail},
    {SE_HOS_CNTL_0_BITS_27_28, 1, Above::fail},  {SE_HOS_CNTL_0_BITS_29_31, 5, Above::keep},
};
}  // namespace

void Primlib_3d::set_hos_control(u32 flags) {
    if (on_hesper_ilmar()) return;
    check_initialized(__LINE__);
    for (const HosField& f : HOS_CNTL_0_FIELDS) {
        const u32 value = f.field.get(flags);
        if (value <= f.highest)
            reg3d_insert(SE_HOS_CNTL_0, {{f.field, value}});
        else
            plb3d_expect(f.above == Above::keep, "0");
    }
    reg3d_write(SE_HOS_CNTL_0);
}

void Primlib_3d::set_hos_cntl_1_low(u8 a, u8 b) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_HOS_CNTL_1, {{SE_HOS_CNTL_1_BITS_0_7, a}, {SE_HOS_CNTL_1_BITS_8_15, b}});
}

void Primlib_3d::set_hos_level_16(u8 level) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_HOS_CNTL_1, {{SE_HOS_CNTL_1_BITS_16_19, level}}, Family3d::all, {{level < HOS_LEVELS, "level < 12"}});
}

void Primlib_3d::set_hos_level_20(u8 level) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_HOS_CNTL_1, {{SE_HOS_CNTL_1_BITS_20_23, level}}, Family3d::all, {{level < HOS_LEVELS, "level < 12"}});
}

// Three bits at the start of the vector's four-bit slot; the fourth stays.
void Primlib_3d::set_hos_interp_order(u8 vector_id, u8 interp_order) {
    if (on_hesper_ilmar()) return;
    set_fields(vector_id < 8 ? SE_HOS_VEC_INTERP_0 : SE_HOS_VEC_INTERP_1, {{HOS_ORDER[vector_id % 8], interp_order}},
               Family3d::all,
               {{vector_id < HOS_VECTORS && interp_order < HOS_ORDERS, "vector_id < 16 && interp_order < 8"}});
}

// One component of the kept vector 102, then the whole vector written.
void Primlib_3d::set_hos_vector102(u32 component, float value, int line) {
    if (on_hesper_ilmar()) return;
    check_initialized(line);
    tclVector102[component] = float_bits(value);
    set_tcl_vector_index(HOS_VECTOR_102, 1);
    write_tcl_vector_ptr(tclVector102);
}
void Primlib_3d::set_tcl_vector_429(float value) { set_hos_vector102(0, value, __LINE__); }
void Primlib_3d::set_tcl_vector_430(float value) { set_hos_vector102(1, value, __LINE__); }
void Primlib_3d::set_tcl_vector_431(float value) { set_hos_vector102(2, value, __LINE__); }
void Primlib_3d::set_tcl_vector_432(float value) { set_hos_vector102(3, value, __LINE__); }

void Primlib_3d::set_tcl_vector_433(float x, float y, float z) {
    if (on_hesper_ilmar()) return;
    check_initialized(__LINE__);
    set_tcl_vector_index(HOS_VECTOR_103, 1);
    write_tcl_vector(float_bits(x), float_bits(y), float_bits(z), 0);
}
