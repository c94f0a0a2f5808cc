// The transform-and-lighting unit's two memories, reached through index/data
// register pairs: the vector memory of octwords (four 32-bit components)
// and the scalar memory of dwords.  The access primitives set an index and
// write or read runs from it; the loaders place matrices, lights,
// materials, clip planes, the global ambient colour, the eye vector and the
// per-light scalars at their fixed places; the fills and the reset clear
// both memories.
//
// The chip moves its position on with every access, so a run of writes
// after one index setting fills consecutive octwords.  The range checks of
// the writes and reads test the index that was last set (or read), never
// the position the chip has reached.  Loaders call the primitives through
// the object's table, so that a derived object sees every call.
#include <bit>

#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

constexpr u32 COMPONENTS = 4;
// Every run in the library moves on one octword or dword at a time.
constexpr u32 STRIDE = 1;

constexpr const char* VECTOR_RANGE =
    "octword_offset < 108 || (octword_offset >= 128 && octword_offset < (128 + (128/2))) || (octword_offset >= "
    "256 && octword_offset < (256 + 108)) || (octword_offset >= 384 && octword_offset < (384 + (128/2)))";
constexpr const char* SCALAR_RANGE =
    "dword_offset <= 55 || (dword_offset >= 128 && dword_offset <= 131) || (dword_offset >= 256 && dword_offset "
    "<= 257)";

// A run of valid addresses: its first and how many.
struct Run {
    u32 first, count;
};
constexpr Run VECTOR_RUNS[] = {{0, 108}, {128, 64}, {256, 108}, {384, 64}};
constexpr Run SCALAR_RUNS[] = {{0, 56}, {128, 4}, {256, 2}};
template <class Runs>
bool inside(const Runs& runs, u32 a) {
    for (const Run& r : runs)
        if (a >= r.first && a - r.first < r.count) return true;
    return false;
}

// The vector-memory layout.
constexpr u32 LIGHTS = 8, CLIP_PLANES = 6, MATRICES = 64, FACES = 2;
constexpr u32 LIGHT_AMBIENT = 40, LIGHT_DIFFUSE = 48, LIGHT_SPECULAR = 56, LIGHT_POSITION = 64, LIGHT_DIRECTION = 72,
              LIGHT_ATTENUATION = 80, GLOBAL_AMBIENT = 92, EYE_VECTOR = 94, USER_CLIP_PLANE = 96, KEPT_VECTOR = 102,
              MATRIX_184 = 184;
// A face's material colours: emissive, ambient, diffuse, specular from
// here, face 1's four after face 0's.
constexpr u32 MATERIAL_EMISSIVE = 176, MATERIAL_AMBIENT = 177, MATERIAL_DIFFUSE = 178, MATERIAL_SPECULAR = 179;
// The scalar-memory bases of the per-light scalars.
constexpr u32 SCALAR_0 = 0, SCALAR_16 = 16, SCALAR_24 = 24, SCALAR_32 = 32;

// Matrix m's first octword: 0-11 from 128, 12-21 from 0, 22-47 from 256,
// 48-63 from 384, four octwords each.
u32 matrix_octword(u32 m) {
    if (m < 12) return 4 * m + 128;
    if (m < 22) return 4 * m - 48;
    if (m < 48) return 4 * m + 168;
    return 4 * m + 192;
}

// The offset an index register's shadow holds.
u32 index_offset(RegField offset) { return offset.get(reg3d_shadow(offset.reg).word); }

// The loaders take floats and pass their bit patterns.
struct Octword {
    u32 v[COMPONENTS];
};
Octword bits_of(const float* p) { return {{std::bit_cast<u32>(p[0]), std::bit_cast<u32>(p[1]),
                                            std::bit_cast<u32>(p[2]), std::bit_cast<u32>(p[3])}}; }

// One octword at the index shadow's octword, the copies of 94 and 102 kept.
void write_octword(Primlib_3d& lib, const u32* v, int line) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    const u32 octword = index_offset(SE_TCL_VECTOR_INDX_REG_OFFSET);
    plb3d_expect(inside(VECTOR_RUNS, octword), VECTOR_RANGE, line);
    u32* copy = octword == EYE_VECTOR ? lib.tclVector94 : octword == KEPT_VECTOR ? lib.tclVector102 : nullptr;
    if (copy != nullptr)
        for (u32 c = 0; c < COMPONENTS; ++c) copy[c] = v[c];
    for (u32 c = 0; c < COMPONENTS; ++c) reg3d_set_word(SE_TCL_VECTOR_DATA_REG, v[c]);
}

// Four reads of the data register from the position the chip holds.
void read_octword(u32* out[COMPONENTS]) {
    for (u32 c = 0; c < COMPONENTS; ++c) {
        const u32 v = QRL_regr32(SE_TCL_VECTOR_DATA_REG);
        reg3d_shadow(SE_TCL_VECTOR_DATA_REG).word = v;
        *out[c] = v;
    }
}

// One vector at `octword`, the light or clip-plane number checked first.
void load_vector(Primlib_3d& lib, u32 octword, const float* values) {
    const Octword o = bits_of(values);
    lib.set_tcl_vector_index(octword, STRIDE);
    lib.write_tcl_vector_ptr(o.v);
}
void load_light(Primlib_3d& lib, u8 lgt_id, u32 base, const float* values, int line) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    plb3d_expect(lgt_id < LIGHTS, "lgt_id < 8", line);
    load_vector(lib, base + lgt_id, values);
}
void load_material(Primlib_3d& lib, u32 face0_octword, const float* values, u8 face, int line) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    plb3d_expect(face < FACES, "0", line);
    load_vector(lib, face0_octword + 4 * face, values);
}
void load_matrix(Primlib_3d& lib, u32 octword, const float* values) {
    lib.set_tcl_vector_index(octword, STRIDE);
    for (u32 row = 0; row < 4; ++row) {
        const Octword o = bits_of(values + COMPONENTS * row);
        lib.write_tcl_vector_ptr(o.v);
    }
}

// The four-float forms: the initialised check, then their arguments in
// argument order to their pointer form.
template <class PointerForm>
void four_floats(Primlib_3d& lib, int line, const float (&v)[COMPONENTS], PointerForm pointer_form) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    pointer_form(v);
}

void fill_scalars(Primlib_3d& lib, float value) {
    for (const Run& r : SCALAR_RUNS) {
        lib.set_tcl_scalar_index(r.first, STRIDE);
        for (u32 i = 0; i < r.count; ++i) lib.write_tcl_scalar(value);
    }
}

void load_light_scalar(Primlib_3d& lib, u32 base, u8 light, float value, int line) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    lib.set_tcl_scalar_index(base + light, STRIDE);
    lib.write_tcl_scalar(value);
}

// The registers the reset writes 0 to directly, their shadows untouched.
constexpr u32 RESET_TO_ZERO[] = {
    SE_TCL_OUTPUT_VTX_COMP_SEL, SE_TCL_MATRIX_SEL_0,       SE_TCL_MATRIX_SEL_1,       SE_TCL_MATRIX_SEL_2,
    SE_TCL_MATRIX_SEL_3,        SE_TCL_MATRIX_SEL_4,       SE_TCL_UCP_VTX_BLEND_CNTL, SE_TCL_TEX_PROC_CNTL_0,
    SE_TCL_TEX_PROC_CNTL_1,     SE_TCL_TEX_PROC_CNTL_2,    SE_TCL_TEX_PROC_CNTL_3,    SE_TCL_TEX_CYL_WRAP_CNTL,
    SE_TCL_LIGHT_MODEL_CNTL_0,  SE_TCL_LIGHT_MODEL_CNTL_1, SE_TCL_PER_LIGHT_CNTL_0,   SE_TCL_PER_LIGHT_CNTL_1,
    SE_TCL_PER_LIGHT_CNTL_2,    SE_TCL_PER_LIGHT_CNTL_3,   SE_VTE_CNTL,
};
void stop_vertex_processor() { reg3d_set(SE_VAP_CNTL_STATUS, {{SE_VAP_CNTL_STATUS_BIT_8, 0}}); }
void zero_transform_controls() {
    for (u32 reg : RESET_TO_ZERO) Primlib::write_register(reg, 0, false);
}
}  // namespace

void reg3d_set_input_vector_addresses() {
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_0, {{SE_TCL_INPUT_VTX_VECTOR_ADDR_0_ADDR_0, 0}});
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_1,
              {{SE_TCL_INPUT_VTX_VECTOR_ADDR_1_ADDR_0, 2}, {SE_TCL_INPUT_VTX_VECTOR_ADDR_1_ADDR_1, 3}});
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_2,
              {{SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_0, 6},
               {SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_1, 7},
               {SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_2, 8},
               {SE_TCL_INPUT_VTX_VECTOR_ADDR_2_ADDR_3, 9}});
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_3,
              {{SE_TCL_INPUT_VTX_VECTOR_ADDR_3_ADDR_0, 10}, {SE_TCL_INPUT_VTX_VECTOR_ADDR_3_ADDR_1, 11}});
}

void Primlib_3d::reset_tcl_state() {
    check_initialized(__LINE__);
    stop_vertex_processor();
    zero_transform_controls();
    reg3d_set_input_vector_addresses();
    fill_tcl_memory(0.0f);
    fill_tcl_scalar_memory(0.0f);
}

void Primlib_3d::fill_tcl_memory(float value) {
    check_initialized(__LINE__);
    const u32 v = std::bit_cast<u32>(value);
    for (const Run& r : VECTOR_RUNS) {
        set_tcl_vector_index(r.first, STRIDE);
        for (u32 i = 0; i < r.count; ++i) write_tcl_vector(v, v, v, v);
    }
    fill_scalars(*this, value);
}

void Primlib_3d::fill_tcl_scalar_memory(float value) {
    check_initialized(__LINE__);
    fill_scalars(*this, value);
}

// Relies on the checks of the loaders it calls.
void Primlib_3d::set_tcl_material_all(float r, float g, float b, float a) {
    for (u8 face = 0; face < FACES; ++face) {
        set_tcl_material_emissive(r, g, b, a, face);
        set_tcl_material_ambient(r, g, b, a, face);
        set_tcl_material_diffuse(r, g, b, a, face);
        set_tcl_material_specular(r, g, b, a, face);
    }
}

void Primlib_3d::set_tcl_vector_index(u32 octword_offset, u32 stride) {
    check_initialized(__LINE__);
    plb3d_expect(inside(VECTOR_RUNS, octword_offset), VECTOR_RANGE);
    reg3d_set(SE_TCL_VECTOR_INDX_REG,
              {{SE_TCL_VECTOR_INDX_REG_OFFSET, octword_offset}, {SE_TCL_VECTOR_INDX_REG_STRIDE, stride}});
}

void Primlib_3d::write_tcl_vector(u32 x, u32 y, u32 z, u32 w) {
    const u32 v[COMPONENTS] = {x, y, z, w};
    write_octword(*this, v, __LINE__);
}
void Primlib_3d::write_tcl_vector_ptr(const u32* values) { write_octword(*this, values, __LINE__); }

// The index as the chip holds it comes into the shadow first.
void Primlib_3d::read_tcl_vector(u32* x, u32* y, u32* z, u32* w) {
    check_initialized(__LINE__);
    reg3d_shadow(SE_TCL_VECTOR_INDX_REG).word = QRL_regr32(SE_TCL_VECTOR_INDX_REG);
    plb3d_expect(inside(VECTOR_RUNS, index_offset(SE_TCL_VECTOR_INDX_REG_OFFSET)), VECTOR_RANGE);
    u32* out[COMPONENTS] = {x, y, z, w};
    read_octword(out);
}
void Primlib_3d::read_tcl_vector_ptr(u32* values) {
    check_initialized(__LINE__);
    plb3d_expect(inside(VECTOR_RUNS, index_offset(SE_TCL_VECTOR_INDX_REG_OFFSET)), VECTOR_RANGE);
    for (u32 c = 0; c < COMPONENTS; ++c) values[c] = QRL_regr32(SE_TCL_VECTOR_DATA_REG);
}

void Primlib_3d::load_tcl_matrix(u8 mat_id, const float* values) {
    check_initialized(__LINE__);
    plb3d_expect(mat_id < MATRICES, "mat_id < 64");
    load_matrix(*this, matrix_octword(mat_id), values);
}
void Primlib_3d::load_tcl_matrix184(const float* values) {
    check_initialized(__LINE__);
    load_matrix(*this, MATRIX_184, values);
}

void Primlib_3d::set_tcl_light_ambient(u8 lgt_id, float r, float g, float b, float a) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_light_ambient_ptr(lgt_id, v); });
}
void Primlib_3d::set_tcl_light_ambient_ptr(u8 lgt_id, const float* values) {
    load_light(*this, lgt_id, LIGHT_AMBIENT, values, __LINE__);
}
void Primlib_3d::set_tcl_light_diffuse(u8 lgt_id, float r, float g, float b, float a) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_light_diffuse_ptr(lgt_id, v); });
}
void Primlib_3d::set_tcl_light_diffuse_ptr(u8 lgt_id, const float* values) {
    load_light(*this, lgt_id, LIGHT_DIFFUSE, values, __LINE__);
}
void Primlib_3d::set_tcl_light_specular(u8 lgt_id, float r, float g, float b, float a) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_light_specular_ptr(lgt_id, v); });
}
void Primlib_3d::set_tcl_light_specular_ptr(u8 lgt_id, const float* values) {
    load_light(*this, lgt_id, LIGHT_SPECULAR, values, __LINE__);
}
void Primlib_3d::set_tcl_light_position(u8 lgt_id, const float* values) {
    load_light(*this, lgt_id, LIGHT_POSITION, values, __LINE__);
}
void Primlib_3d::set_tcl_light_direction(u8 lgt_id, const float* values) {
    load_light(*this, lgt_id, LIGHT_DIRECTION, values, __LINE__);
}
void Primlib_3d::set_tcl_light_attenuation(u8 lgt_id, const float* values) {
    load_light(*this, lgt_id, LIGHT_ATTENUATION, values, __LINE__);
}

void Primlib_3d::set_tcl_user_clip_plane(u8 vect_id, const float* values) {
    check_initialized(__LINE__);
    plb3d_expect(vect_id < CLIP_PLANES, "vect_id < 6");
    load_vector(*this, USER_CLIP_PLANE + vect_id, values);
}

void Primlib_3d::set_tcl_global_ambient(float r, float g, float b, float a) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_global_ambient_ptr(v); });
}
void Primlib_3d::set_tcl_global_ambient_ptr(const float* values) {
    check_initialized(__LINE__);
    load_vector(*this, GLOBAL_AMBIENT, values);
}

// The eye vector is rewritten whole from its copy.
void Primlib_3d::set_tcl_eye_vector_w(float w) {
    check_initialized(__LINE__);
    tclVector94[3] = std::bit_cast<u32>(w);
    set_tcl_vector_index(EYE_VECTOR, STRIDE);
    write_tcl_vector_ptr(tclVector94);
}
void Primlib_3d::set_tcl_eye_vector(const float* xyz) {
    check_initialized(__LINE__);
    for (u32 c = 0; c < 3; ++c) tclVector94[c] = std::bit_cast<u32>(xyz[c]);
    set_tcl_vector_index(EYE_VECTOR, STRIDE);
    write_tcl_vector_ptr(tclVector94);
}

void Primlib_3d::set_tcl_material_emissive(float r, float g, float b, float a, u8 face) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_material_emissive_ptr(v, face); });
}
void Primlib_3d::set_tcl_material_emissive_ptr(const float* values, u8 face) {
    load_material(*this, MATERIAL_EMISSIVE, values, face, __LINE__);
}
void Primlib_3d::set_tcl_material_ambient(float r, float g, float b, float a, u8 face) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_material_ambient_ptr(v, face); });
}
void Primlib_3d::set_tcl_material_ambient_ptr(const float* values, u8 face) {
    load_material(*this, MATERIAL_AMBIENT, values, face, __LINE__);
}
void Primlib_3d::set_tcl_material_diffuse(float r, float g, float b, float a, u8 face) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_material_diffuse_ptr(v, face); });
}
void Primlib_3d::set_tcl_material_diffuse_ptr(const float* values, u8 face) {
    load_material(*this, MATERIAL_DIFFUSE, values, face, __LINE__);
}
void Primlib_3d::set_tcl_material_specular(float r, float g, float b, float a, u8 face) {
    four_floats(*this, __LINE__, {r, g, b, a}, [&](const float* v) { set_tcl_material_specular_ptr(v, face); });
}
void Primlib_3d::set_tcl_material_specular_ptr(const float* values, u8 face) {
    load_material(*this, MATERIAL_SPECULAR, values, face, __LINE__);
}

void Primlib_3d::set_tcl_scalar_index(u32 dword_offset, u32 stride) {
    check_initialized(__LINE__);
    plb3d_expect(inside(SCALAR_RUNS, dword_offset), SCALAR_RANGE);
    reg3d_set(SE_TCL_SCALAR_INDX_REG,
              {{SE_TCL_SCALAR_INDX_REG_OFFSET, dword_offset}, {SE_TCL_SCALAR_INDX_REG_STRIDE, stride}});
}
void Primlib_3d::write_tcl_scalar(float value) {
    check_initialized(__LINE__);
    plb3d_expect(inside(SCALAR_RUNS, index_offset(SE_TCL_SCALAR_INDX_REG_OFFSET)), SCALAR_RANGE);
    reg3d_set_word(SE_TCL_SCALAR_DATA_REG, std::bit_cast<u32>(value));
}
float Primlib_3d::read_tcl_scalar() {
    check_initialized(__LINE__);
    plb3d_expect(inside(SCALAR_RUNS, index_offset(SE_TCL_SCALAR_INDX_REG_OFFSET)), SCALAR_RANGE);
    return std::bit_cast<float>(QRL_regr32(SE_TCL_SCALAR_DATA_REG));
}

void Primlib_3d::set_tcl_light_scalar16(u8 light, float value) { load_light_scalar(*this, SCALAR_16, light, value, __LINE__); }
void Primlib_3d::set_tcl_light_scalar0(u8 light, float value) { load_light_scalar(*this, SCALAR_0, light, value, __LINE__); }
void Primlib_3d::set_tcl_light_scalar24(u8 light, float value) { load_light_scalar(*this, SCALAR_24, light, value, __LINE__); }
void Primlib_3d::set_tcl_light_scalar32(u8 light, float value) { load_light_scalar(*this, SCALAR_32, light, value, __LINE__); }
