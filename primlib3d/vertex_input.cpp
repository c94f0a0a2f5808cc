// The vertex-input side of the transform-and-lighting engine: per-vertex
// matrix control, input vector addresses, point sprites, point size and
// line width, the fixed TCL vectors 104 and 188-190, and the TCL state flush.
#include <bit>
#include <cmath>
#include <iterator>

#include "inc/primlib_3d.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

u32 float_bits(float f) { return std::bit_cast<u32>(f); }
u32 flag(bool on) { return on ? 1u : 0u; }

// Input vector addresses below 16, one byte each.
constexpr u32 INPUT_VECTORS = 16;
// SE_TCL_POINT_SPRITE_CNTL: the values its modes take, and a flag a texture.
constexpr u32 SPRITE_MODES = 5, SPRITE_E_VALUES = 4, SPRITE_CHECKED_TEXTURES = 8;
constexpr RegField SPRITE_TEXTURE[] = {SE_TCL_POINT_SPRITE_CNTL_TEX_0_FLAG, SE_TCL_POINT_SPRITE_CNTL_TEX_1_FLAG,
                                       SE_TCL_POINT_SPRITE_CNTL_TEX_2_FLAG, SE_TCL_POINT_SPRITE_CNTL_TEX_3_FLAG,
                                       SE_TCL_POINT_SPRITE_CNTL_TEX_4_FLAG, SE_TCL_POINT_SPRITE_CNTL_TEX_5_FLAG};
// The largest point size, a float compared in double precision.
constexpr double MAX_POINT_SIZE = static_cast<double>(2047.9f);

// trunc(value x 16) modulo 2^16, the 12.4 fixed point of sizes and widths;
// a value beyond any integer (or not a number) gives 0.
u32 sixteenths(float value) {
    const double t = std::fmod(std::trunc(static_cast<double>(value) * 16.0), 65536.0);
    if (std::isnan(t)) return 0;
    return static_cast<u32>(static_cast<i64>(t)) & 0xFFFF;
}

}  // namespace

// ---------------------------------------------------------------------------
// One byte of one register: (setter, register, field of the register)
// ---------------------------------------------------------------------------

#define PLB3D_PER_VTX_MTX(name, field) \
    void Primlib_3d::name(u8 value) { set_fields(SE_TCL_PER_VTX_MTX_CNTL, {{SE_TCL_PER_VTX_MTX_CNTL_##field, value}}); }
PLB3D_PER_VTX_MTX(set_per_vtx_mtx_0, BYTE_0)
PLB3D_PER_VTX_MTX(set_per_vtx_mtx_1, BYTE_1)
PLB3D_PER_VTX_MTX(set_per_vtx_mtx_2, BYTE_2)
#undef PLB3D_PER_VTX_MTX

#define PLB3D_INPUT_VECTOR_ADDR(name, reg, field)                                  \
    void Primlib_3d::name(u8 address) {                                            \
        set_fields(reg, {{reg##_##field, address}}, Family3d::all,                 \
                   {{address < INPUT_VECTORS, "address < 16"}});                   \
    }
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_0_0, SE_TCL_INPUT_VTX_VECTOR_ADDR_0, ADDR_0)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_1_0, SE_TCL_INPUT_VTX_VECTOR_ADDR_1, ADDR_0)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_1_8, SE_TCL_INPUT_VTX_VECTOR_ADDR_1, ADDR_1)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_2_0, SE_TCL_INPUT_VTX_VECTOR_ADDR_2, ADDR_0)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_2_8, SE_TCL_INPUT_VTX_VECTOR_ADDR_2, ADDR_1)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_2_16, SE_TCL_INPUT_VTX_VECTOR_ADDR_2, ADDR_2)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_2_24, SE_TCL_INPUT_VTX_VECTOR_ADDR_2, ADDR_3)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_3_0, SE_TCL_INPUT_VTX_VECTOR_ADDR_3, ADDR_0)
PLB3D_INPUT_VECTOR_ADDR(set_input_vector_addr_3_8, SE_TCL_INPUT_VTX_VECTOR_ADDR_3, ADDR_1)
#undef PLB3D_INPUT_VECTOR_ADDR

// ---------------------------------------------------------------------------
// Point sprites, point size and line width
// ---------------------------------------------------------------------------

void Primlib_3d::set_point_sprite_mode(u8 a, bool b, bool c, bool d, u8 e, bool f, bool g) {
    set_fields(SE_TCL_POINT_SPRITE_CNTL,
               {{SE_TCL_POINT_SPRITE_CNTL_BITS_0_2, a},
                {SE_TCL_POINT_SPRITE_CNTL_BIT_3, flag(b)},
                {SE_TCL_POINT_SPRITE_CNTL_BIT_4, flag(c)},
                {SE_TCL_POINT_SPRITE_CNTL_BIT_5, flag(d)},
                {SE_TCL_POINT_SPRITE_CNTL_BITS_6_7, e},
                {SE_TCL_POINT_SPRITE_CNTL_BIT_16, flag(f)},
                {SE_TCL_POINT_SPRITE_CNTL_BIT_17, flag(g)}},
               Family3d::all, {{a < SPRITE_MODES && e < SPRITE_E_VALUES, "0"}});
}

// Textures 6 and 7 have no bit: the register is written as it is.
void Primlib_3d::set_point_sprite_flags(u8 texture, u8 on) {
    check_initialized(__LINE__);
    plb3d_expect(texture < SPRITE_CHECKED_TEXTURES && on <= 1, "0");
    if (texture < std::size(SPRITE_TEXTURE)) reg3d_insert(SE_TCL_POINT_SPRITE_CNTL, {{SPRITE_TEXTURE[texture], on}});
    reg3d_write(SE_TCL_POINT_SPRITE_CNTL);
}

void Primlib_3d::set_point_sprite_b17(bool on) {
    set_fields(SE_TCL_POINT_SPRITE_CNTL, {{SE_TCL_POINT_SPRITE_CNTL_BIT_17, flag(on)}});
}

// The size in RE_POINTSIZE first, then the enable of SE_TCL_POINT_SPRITE_CNTL.
void Primlib_3d::set_point_size(bool on, float size) {
    const double minval = 0.0, maxval = MAX_POINT_SIZE;
    const double s = size;
    set_fields(RE_POINTSIZE, {{RE_POINTSIZE_SIZE, sixteenths(size)}}, Family3d::all,
               {{s >= minval && maxval >= s, "size >= minval && maxval >= size"}});
    set_fields(SE_TCL_POINT_SPRITE_CNTL, {{SE_TCL_POINT_SPRITE_CNTL_BIT_16, flag(on)}});
}

void Primlib_3d::set_point_size_max(float value) {
    set_fields(RE_POINTSIZE, {{RE_POINTSIZE_MAX_SIZE, sixteenths(value)}});
}

void Primlib_3d::set_line_width(float value) { set_fields(SE_LINE_WIDTH, {{SE_LINE_WIDTH_BITS_16_31, sixteenths(value)}}); }

// ---------------------------------------------------------------------------
// Fixed TCL vectors and the state flush
// ---------------------------------------------------------------------------

void Primlib_3d::write_fixed_tcl_vector(u32 octword, float x, float y, float z, float w, int line) {
    check_initialized(line);
    set_tcl_vector_index(octword, 1);
    write_tcl_vector(float_bits(x), float_bits(y), float_bits(z), float_bits(w));
}
void Primlib_3d::set_tcl_vector_458(float x, float y, float z, float w) {
    write_fixed_tcl_vector(104, x, y, z, w, __LINE__);
}
void Primlib_3d::set_tcl_vector_459(float x, float y, float z) { write_fixed_tcl_vector(188, x, y, z, 0, __LINE__); }
void Primlib_3d::set_tcl_vector_460(float x, float y, float z, float w) {
    write_fixed_tcl_vector(189, x, y, z, w, __LINE__);
}
void Primlib_3d::set_tcl_vector_461(float x, float y) { write_fixed_tcl_vector(190, x, y, 0, 0, __LINE__); }

void Primlib_3d::flush_tcl_state(u32 value) { set_word(SE_TCL_STATE_FLUSH_REG, value); }
