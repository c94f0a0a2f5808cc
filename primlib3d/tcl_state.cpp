// The transform-and-lighting state: the scalars of the TCL scalar memory
// per light and material, the output components, the texture-coordinate
// input addresses, the matrix selection, user clip planes, vertex blending
// and culling with the blend-control modes, texture-coordinate processing,
// the light model and its colour sources, the per-light flags, and the
// higher-order-surface controls with their parameter vectors.  Every setter
// changes its fields in the register shadow and writes the whole register.
#include <bit>
#include <cmath>

#include "inc/primlib_3d.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_3d;

namespace {

u32 float_bits(float f) { return std::bit_cast<u32>(f); }

// Scalar memory: the per-light bases and the two faces' shininess.
constexpr u32 FRONT_SHININESS = 256, BACK_SHININESS = 257;
// Vector memory: the blend-control parameters and the two HOS vectors.
constexpr u32 BLEND_PARAMETERS = 93, HOS_VECTOR_102 = 102, HOS_VECTOR_103 = 103;

// SE_TCL_UCP_VTX_BLEND_CNTL.
constexpr u32 CLIP_PLANE_SHIFT = 2, CLIP_PLANES = 6;
constexpr u32 BLEND_MODE_SHIFT = 8, BLEND_MODE_WIDTH = 2, BLEND_SELECT_SHIFT = 10;
constexpr u32 BLEND_OP_SHIFT = 12, BLEND_OP_WIDTH = 3, BLEND_OPS = 5;
constexpr u32 UCP_B18_SHIFT = 18, UCP_B18_FLAGS = 4;
constexpr u32 CULL_SHIFT = 26, CULL_WIDTH = 2, CULL_METHODS = 3;
// SE_TCL_OUTPUT_VTX_COMP_SEL: one direct-input bit a texture coordinate set.
constexpr u32 DIRECT_INPUT_SHIFT = 16;
// The texture coordinate sets with fields, and the sets a check lets through.
constexpr u32 TEXTURE_SETS = 6, CHECKED_SETS = 8;
// SE_TCL_LIGHT_MODEL_CNTL_0's two-sided field: face 0 at bit 11, face 1 at 13.
constexpr u32 LIGHT_MODEL_B11_SHIFT = 11, LIGHT_MODEL_B11_WIDTH = 2;
// SE_TCL_LIGHT_MODEL_CNTL_1: four-bit colour sources, the back face's 16 above.
constexpr u32 SOURCE_WIDTH = 4, BACK_SOURCES_SHIFT = 16, TRANSPARENT_SOURCE = 15, LAST_SOURCE = 9;
enum ColourSource : u32 { EMISSIVE, AMBIENT, DIFFUSE, SPECULAR };
// SE_TCL_PER_LIGHT_CNTL_0 to _3: two lights a register, the odd one 16 above.
constexpr u32 LIGHTS = 8, ODD_LIGHT_SHIFT = 16;
// SE_HOS_CNTL_1 levels and the interpolation orders of SE_HOS_VEC_INTERP_0/1.
constexpr u32 HOS_LEVELS = 12, HOS_VECTORS = 16, HOS_ORDERS = 8, HOS_ORDER_SLOT = 4, HOS_ORDER_WIDTH = 3;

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
// One flag in one bit: (setter, register, bit)
// ---------------------------------------------------------------------------

#define PLB3D_TCL_FLAGS(X)                                 \
    X(set_tcl_output_comp_b0, SE_TCL_OUTPUT_VTX_COMP_SEL, 0) \
    X(set_tcl_output_comp_b8, SE_TCL_OUTPUT_VTX_COMP_SEL, 8) \
    X(set_tcl_output_comp_b31, SE_TCL_OUTPUT_VTX_COMP_SEL, 31) \
    X(set_tcl_output_comp_b9, SE_TCL_OUTPUT_VTX_COMP_SEL, 9) \
    X(set_tcl_output_comp_b24, SE_TCL_OUTPUT_VTX_COMP_SEL, 24) \
    X(set_tcl_output_comp_b25, SE_TCL_OUTPUT_VTX_COMP_SEL, 25) \
    X(set_tcl_ucp_blend_b0, SE_TCL_UCP_VTX_BLEND_CNTL, 0)   \
    X(set_tcl_ucp_blend_b1, SE_TCL_UCP_VTX_BLEND_CNTL, 1)   \
    X(set_tcl_ucp_blend_b11, SE_TCL_UCP_VTX_BLEND_CNTL, 11) \
    X(set_tcl_light_model_b16, SE_TCL_LIGHT_MODEL_CNTL_0, 16) \
    X(set_tcl_light_model_b10, SE_TCL_LIGHT_MODEL_CNTL_0, 10) \
    X(set_tcl_ucp_blend_b15, SE_TCL_UCP_VTX_BLEND_CNTL, 15) \
    X(set_tcl_ucp_blend_b16, SE_TCL_UCP_VTX_BLEND_CNTL, 16) \
    X(set_tcl_ucp_blend_b17, SE_TCL_UCP_VTX_BLEND_CNTL, 17) \
    X(set_tcl_ucp_blend_b22, SE_TCL_UCP_VTX_BLEND_CNTL, 22) \
    X(set_tcl_ucp_blend_b23, SE_TCL_UCP_VTX_BLEND_CNTL, 23) \
    X(set_tcl_ucp_blend_b24, SE_TCL_UCP_VTX_BLEND_CNTL, 24) \
    X(set_tcl_ucp_blend_b25, SE_TCL_UCP_VTX_BLEND_CNTL, 25) \
    X(set_tcl_ucp_blend_b28, SE_TCL_UCP_VTX_BLEND_CNTL, 28) \
    X(set_tcl_ucp_blend_b29, SE_TCL_UCP_VTX_BLEND_CNTL, 29) \
    X(set_tcl_ucp_blend_b30, SE_TCL_UCP_VTX_BLEND_CNTL, 30) \
    X(set_tcl_tex_proc_0_b16, SE_TCL_TEX_PROC_CNTL_0, 16)   \
    X(set_tcl_lighting_enable, SE_TCL_LIGHT_MODEL_CNTL_0, 0) \
    X(set_tcl_light_model_b1, SE_TCL_LIGHT_MODEL_CNTL_0, 1) \
    X(set_tcl_light_model_b2, SE_TCL_LIGHT_MODEL_CNTL_0, 2) \
    X(set_tcl_light_model_b3, SE_TCL_LIGHT_MODEL_CNTL_0, 3) \
    X(set_tcl_light_model_b4, SE_TCL_LIGHT_MODEL_CNTL_0, 4) \
    X(set_tcl_light_model_b5, SE_TCL_LIGHT_MODEL_CNTL_0, 5) \
    X(set_tcl_light_model_b6, SE_TCL_LIGHT_MODEL_CNTL_0, 6) \
    X(set_tcl_light_model_b7, SE_TCL_LIGHT_MODEL_CNTL_0, 7) \
    X(set_tcl_light_model_b8, SE_TCL_LIGHT_MODEL_CNTL_0, 8) \
    X(set_tcl_light_model_b9, SE_TCL_LIGHT_MODEL_CNTL_0, 9) \
    X(set_tcl_light_model_b15, SE_TCL_LIGHT_MODEL_CNTL_0, 15)

#define PLB3D_TCL_FLAG_BODY(name, reg, bit) \
    void Primlib_3d::name(bool on) { set_fields(reg, {{bit, 1, flag(on)}}); }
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
        const u32 addr_reg = id < 4 ? SE_TCL_INPUT_VTX_VECTOR_ADDR_2 : SE_TCL_INPUT_VTX_VECTOR_ADDR_3;
        reg3d_insert(SE_TCL_OUTPUT_VTX_COMP_SEL, {{DIRECT_INPUT_SHIFT + id, 1, direct}});
        reg3d_set(addr_reg, {{8u * (id % 4), 8, address}});
    }
    reg3d_write(SE_TCL_OUTPUT_VTX_COMP_SEL);
}

#define PLB3D_MATRIX_SELECT(name, reg)                                                              \
    void Primlib_3d::name(u8 id, u8 matrix) {                                                       \
        set_fields(reg, {{8u * (id % 4), 8, matrix}}, Family3d::all, {{id < 4, "id < 4"}});         \
    }
PLB3D_MATRIX_SELECT(set_tcl_matrix_select0, SE_TCL_MATRIX_SEL_0)
PLB3D_MATRIX_SELECT(set_tcl_matrix_select1, SE_TCL_MATRIX_SEL_1)
PLB3D_MATRIX_SELECT(set_tcl_matrix_select2, SE_TCL_MATRIX_SEL_2)
#undef PLB3D_MATRIX_SELECT

// Selections 4 and 5 stand in the first two bytes of SE_TCL_MATRIX_SEL_4.
void Primlib_3d::set_tcl_matrix_select3(u8 id, u8 matrix) {
    set_fields(id < 4 ? SE_TCL_MATRIX_SEL_3 : SE_TCL_MATRIX_SEL_4, {{8u * (id % 4), 8, matrix}}, Family3d::all,
               {{id < 6, "id < 6"}});
}

// ---------------------------------------------------------------------------
// User clip planes, vertex blending and culling
// ---------------------------------------------------------------------------

// The whole register from the flags word; only the blend-operation count
// has values it refuses.
void Primlib_3d::set_tcl_ucp_blend_b0_b1(u32 flags) {
    const u32 ops = flags >> BLEND_OP_SHIFT & 7;
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{0, 32, flags}}, Family3d::all, {{ops < BLEND_OPS, "0"}});
}

void Primlib_3d::set_tcl_user_clip_plane_enable(u8 plane, bool on) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{CLIP_PLANE_SHIFT + plane % 8, 1, flag(on)}}, Family3d::all,
               {{plane < CLIP_PLANES, "0"}});
}

void Primlib_3d::set_tcl_blend_op_count(u8 blend_op_cnt) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{BLEND_OP_SHIFT, BLEND_OP_WIDTH, blend_op_cnt}}, Family3d::all,
               {{blend_op_cnt < BLEND_OPS, "blend_op_cnt < 5"}});
}

void Primlib_3d::set_tcl_ucp_blend_b18(u8 id, bool on) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{UCP_B18_SHIFT + id % 8, 1, flag(on)}}, Family3d::all,
               {{id < UCP_B18_FLAGS, "id < 4"}});
}

void Primlib_3d::set_tcl_cull_method(u8 cull_method) {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{CULL_SHIFT, CULL_WIDTH, cull_method}}, Family3d::all,
               {{cull_method < CULL_METHODS, "cull_method < 3"}});
}

// ---------------------------------------------------------------------------
// Blend-control modes: bits 8-9 the mode, bit 10 where the parameters
// stand in vector 93 (x negated)
// ---------------------------------------------------------------------------

void Primlib_3d::set_tcl_blend_mode0() {
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{BLEND_MODE_SHIFT, BLEND_MODE_WIDTH, 0}});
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
    set_fields(SE_TCL_UCP_VTX_BLEND_CNTL, {{BLEND_MODE_SHIFT, BLEND_MODE_WIDTH, mode}, {BLEND_SELECT_SHIFT, 1, select}},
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

void Primlib_3d::set_tex_proc_field(u32 reg, u8 cs, u32 shift, u32 width, u32 value, int line) {
    check_initialized(line);
    plb3d_expect(cs < CHECKED_SETS, "cs < 8", line);
    if (cs < TEXTURE_SETS) reg3d_insert(reg, {{shift, width, value}});
    reg3d_write(reg);
}

void Primlib_3d::set_tcl_tex_proc_0a(u8 cs, bool on) {
    set_tex_proc_field(SE_TCL_TEX_PROC_CNTL_0, cs, cs, 1, flag(on), __LINE__);
}
void Primlib_3d::set_tcl_tex_proc_0b(u8 cs, bool on) {
    set_tex_proc_field(SE_TCL_TEX_PROC_CNTL_0, cs, 8u + cs, 1, flag(on), __LINE__);
}
void Primlib_3d::set_tcl_tex_proc_1(u8 cs, u8 value) {
    set_tex_proc_field(SE_TCL_TEX_PROC_CNTL_1, cs, 4u * cs, 4, value, __LINE__);
}
void Primlib_3d::set_tcl_tex_proc_2(u8 cs, u8 value) {
    set_tex_proc_field(SE_TCL_TEX_PROC_CNTL_2, cs, 4u * cs, 4, value, __LINE__);
}
void Primlib_3d::set_tcl_tex_proc_3(u8 cs, u8 processing_source) {
    check_initialized(__LINE__);
    plb3d_expect(cs < CHECKED_SETS, "cs < 8");
    plb3d_expect(processing_source < 8, "processing_source < 8");
    set_tex_proc_field(SE_TCL_TEX_PROC_CNTL_3, cs, 4u * cs, 4, processing_source, __LINE__);
}

// ---------------------------------------------------------------------------
// Light model and colour sources
// ---------------------------------------------------------------------------

// Face 0 takes bits 11-12, face 1 bits 13-14; another face changes nothing.
void Primlib_3d::set_tcl_light_model_b11(u8 value, u8 face) {
    check_initialized(__LINE__);
    plb3d_expect(value <= 3, "0");
    if (face <= 1)
        reg3d_insert(SE_TCL_LIGHT_MODEL_CNTL_0,
                     {{LIGHT_MODEL_B11_SHIFT + LIGHT_MODEL_B11_WIDTH * face, LIGHT_MODEL_B11_WIDTH, value}});
    reg3d_write(SE_TCL_LIGHT_MODEL_CNTL_0);
}

namespace {
bool legal_source(u8 source) { return source <= LAST_SOURCE || source == TRANSPARENT_SOURCE; }
u32 source_shift(u32 which, bool back) { return SOURCE_WIDTH * which + (back ? BACK_SOURCES_SHIFT : 0); }
}  // namespace

#define PLB3D_COLOUR_SOURCE(name, which)                                                          \
    void Primlib_3d::name(u8 source, bool back) {                                                 \
        set_fields(SE_TCL_LIGHT_MODEL_CNTL_1, {{source_shift(which, back), SOURCE_WIDTH, source}}, \
                   Family3d::all, {{legal_source(source), "0"}});                                  \
    }
PLB3D_COLOUR_SOURCE(set_tcl_emissive_source, EMISSIVE)
PLB3D_COLOUR_SOURCE(set_tcl_ambient_source, AMBIENT)
PLB3D_COLOUR_SOURCE(set_tcl_diffuse_source, DIFFUSE)
PLB3D_COLOUR_SOURCE(set_tcl_specular_source, SPECULAR)
#undef PLB3D_COLOUR_SOURCE

// ---------------------------------------------------------------------------
// Per-light flags: light n in register n / 2, flag k at bit k (even n) or
// 16 + k (odd n)
// ---------------------------------------------------------------------------

#define PLB3D_LIGHT_FLAG(name, k)                                                                         \
    void Primlib_3d::name(u8 light_id, bool on) {                                                         \
        set_fields(SE_TCL_PER_LIGHT_CNTL_0 + 4u * (light_id / 2 % 4), {{k + ODD_LIGHT_SHIFT * (light_id & 1u), 1, flag(on)}}, \
                   Family3d::all, {{light_id < LIGHTS, "light_id < 8"}});                                 \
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
// SE_HOS_CNTL_0 field by field: (shift, width, highest value copied, what a
// higher value does).
enum class Above { keep, fail };
struct HosField {
    u32 shift, width, highest;
    Above above;
};
constexpr HosField HOS_CNTL_0_FIELDS[] = {
    {0, 2, 3, Above::keep},   {2, 4, 7, Above::keep},    {6, 4, 15, Above::keep}, {10, 4, 15, Above::keep},
    {14, 4, 15, Above::keep}, {18, 4, 15, Above::keep},  {22, 2, 3, Above::keep}, {24, 3, 4, Above::fail},
    {27, 2, 1, Above::fail},  {29, 3, 5, Above::keep},
};
}  // namespace

void Primlib_3d::set_hos_control(u32 flags) {
    if (on_hesper_ilmar()) return;
    check_initialized(__LINE__);
    for (const HosField& f : HOS_CNTL_0_FIELDS) {
        const u32 value = flags >> f.shift & ((1u << f.width) - 1);
        if (value <= f.highest)
            reg3d_insert(SE_HOS_CNTL_0, {{f.shift, f.width, value}});
        else
            plb3d_expect(f.above == Above::keep, "0");
    }
    reg3d_write(SE_HOS_CNTL_0);
}

void Primlib_3d::set_hos_cntl_1_low(u8 a, u8 b) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_HOS_CNTL_1, {{0, 8, a}, {8, 8, b}});
}

void Primlib_3d::set_hos_level_16(u8 level) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_HOS_CNTL_1, {{16, 4, level}}, Family3d::all, {{level < HOS_LEVELS, "level < 12"}});
}

void Primlib_3d::set_hos_level_20(u8 level) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_HOS_CNTL_1, {{20, 4, level}}, Family3d::all, {{level < HOS_LEVELS, "level < 12"}});
}

// Three bits at the start of the vector's four-bit slot; the fourth stays.
void Primlib_3d::set_hos_interp_order(u8 vector_id, u8 interp_order) {
    if (on_hesper_ilmar()) return;
    set_fields(vector_id < 8 ? SE_HOS_VEC_INTERP_0 : SE_HOS_VEC_INTERP_1,
               {{HOS_ORDER_SLOT * (vector_id % 8), HOS_ORDER_WIDTH, interp_order}}, Family3d::all,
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
