// The 3D register defaults: the known state of the 3D engine from which
// every 3D test starts, and the one operation that makes a library object
// usable.  Registers are written three ways: with a fixed value (the shadow
// keeps what it held), composed from fields in the shadow and written whole,
// or only composed in the shadow, to reach the adapter with the register's
// next write.  Every write but ISYNC_CNTL's goes through the register-write
// path, so both library types run the same sequence.
#include "primlib/primlib.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "primlib3d/shadow_write.h"

using namespace qrl_3d;

namespace {

void fixed(u32 reg, u32 value) { Primlib::write_register(reg, value, false); }

constexpr u32 PP_TXFORMAT[] = {PP_TXFORMAT_0, PP_TXFORMAT_1, PP_TXFORMAT_2,
                               PP_TXFORMAT_3, PP_TXFORMAT_4, PP_TXFORMAT_5};
constexpr u32 PP_TXOFFSET[] = {PP_TXOFFSET_0, PP_TXOFFSET_1, PP_TXOFFSET_2,
                               PP_TXOFFSET_3, PP_TXOFFSET_4, PP_TXOFFSET_5};

// ISYNC_CNTL goes straight to the adapter through the current register
// access routine, whichever library type is selected.
void isync() {
    reg3d_insert(qrl_2d::ISYNC_CNTL, {{2, 1, 1}, {3, 1, 1}});
    FIFO_waitforfifo(1);
    QRL_regw32(qrl_2d::ISYNC_CNTL, reg3d_shadow(qrl_2d::ISYNC_CNTL).word);
}

// Colour and depth buffers, blending, the surface size and the texture
// stroutes; the plane mask goes twice, round the colour buffer.
void render_setup_and_pixel_pipe() {
    fixed(SE_CNTL, 0);
    reg3d_set(RB3D_DSTCACHE_MODE, {{2, 2, 0}, {0, 2, 0}, {8, 2, 3}, {10, 2, 3}, {16, 1, 0}, {24, 1, 0}, {25, 1, 0}});
    reg3d_set(RE_WIDTH_HEIGHT, {{0, 11, 2047}, {16, 11, 2047}});
    reg3d_set(RB3D_BLENDCNTL, {{12, 3, 0}, {16, 6, 2}, {24, 6, 1}});
    fixed(RB3D_PLANEMASK, 0xFFFFFFFF);
    fixed(qrl_idct::RB3D_COLOROFFSET, 0);
    fixed(qrl_idct::RB3D_COLORPITCH, 0xF0);
    fixed(RB3D_PLANEMASK, 0xFFFFFFFF);
    fixed(RB3D_CNTL, 0x1800);
    fixed(RB3D_ZSTENCILCNTL, 0x40000055);
    fixed(RB3D_DEPTHOFFSET, 0x400000);
    fixed(RB3D_DEPTHPITCH, 0x78);
    fixed(RB3D_DEPTHXY_OFFSET, 0);
    for (u32 reg : PP_TXFORMAT) reg3d_set(reg, {{24, 3, 0}});
}

void texture_offsets_in_the_shadow() {
    for (u32 reg : PP_TXOFFSET) reg3d_insert(reg, {{0, 2, 0}, {2, 1, 0}, {3, 2, 0}, {5, 27, 0}});
}

void blend_units_off() {
    fixed(PP_CNTL, 0);
    fixed(PP_CNTL_X, 0);
}

// The back ends write SE_VF_CNTL when they draw.
void vertex_fetch_in_the_shadow() {
    reg3d_insert(SE_VF_CNTL, {{6, 1, 0}, {0, 4, 0}, {4, 2, 3}, {10, 1, 0}, {9, 1, 0}, {11, 1, 0}, {16, 16, 0}});
}

void vertex_state_and_arrays() {
    fixed(SE_VTX_STATE_CNTL, 0);
    fixed(SE_VTX_NUM_ARRAYS, 0);
}

// Bit 1 keeps its shadow value on the Hesper and Ilmar families.
void vertex_processor(bool hesper_ilmar) {
    reg3d_insert(SE_VAP_CNTL, {{0, 1, 0}});
    if (!hesper_ilmar) reg3d_insert(SE_VAP_CNTL, {{1, 1, 0}});
    reg3d_set(SE_VAP_CNTL, {{2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {16, 1, 0}, {17, 1, 0}, {18, 4, 9}, {22, 1, 0}});
    reg3d_set(SE_VAP_CNTL_STATUS, {{8, 1, 0}});
}

constexpr u32 TCL_CLEARED[] = {SE_TCL_OUTPUT_VTX_COMP_SEL, SE_TCL_MATRIX_SEL_0,     SE_TCL_MATRIX_SEL_1,
                               SE_TCL_MATRIX_SEL_2,        SE_TCL_MATRIX_SEL_3,     SE_TCL_MATRIX_SEL_4,
                               SE_TCL_UCP_VTX_BLEND_CNTL,  SE_TCL_TEX_PROC_CNTL_0,  SE_TCL_TEX_PROC_CNTL_1,
                               SE_TCL_TEX_PROC_CNTL_2,     SE_TCL_TEX_PROC_CNTL_3,  SE_TCL_LIGHT_MODEL_CNTL_0,
                               SE_TCL_LIGHT_MODEL_CNTL_1,  SE_TCL_PER_LIGHT_CNTL_0, SE_TCL_PER_LIGHT_CNTL_1,
                               SE_TCL_PER_LIGHT_CNTL_2,    SE_TCL_PER_LIGHT_CNTL_3, SE_VTE_CNTL};

void transform_and_lighting_off() {
    for (u32 reg : TCL_CLEARED) fixed(reg, 0);
}

void input_vector_addresses() {
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_0, {{0, 8, 0}});
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_1, {{0, 8, 2}, {8, 8, 3}});
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_2, {{0, 8, 6}, {8, 8, 7}, {16, 8, 8}, {24, 8, 9}});
    reg3d_set(SE_TCL_INPUT_VTX_VECTOR_ADDR_3, {{0, 8, 10}, {8, 8, 11}});
}

void point_sprites_and_vertex_shader_constants() {
    reg3d_set(SE_TCL_POINT_SPRITE_CNTL, {{8, 1, 0}, {9, 1, 0}, {10, 1, 0}, {11, 1, 0}, {12, 1, 0}, {13, 1, 0}});
    reg3d_set(SE_PVS_CONST_CNTL, {{0, 8, 0}, {16, 8, 191}});
}

// The Hesper and Ilmar families have no higher-order surfaces.
void higher_order_surfaces(bool hesper_ilmar) {
    if (hesper_ilmar) return;
    fixed(SE_HOS_CNTL_0, 0);
    reg3d_set(SE_HOS_CNTL_1, {{0, 8, 0}, {8, 8, 0}, {16, 4, 11}, {20, 4, 11}});
}

void rasteriser_debug(bool hesper_ilmar) {
    if (!hesper_ilmar) reg3d_insert(RE_DEBUG7, {{0, 4, 2}, {4, 1, 1}});
    reg3d_set(RE_DEBUG7, {{5, 27, 8}});
}

// Unit 0 passes the diffuse colour and alpha through, on the current
// library object.
void blend_unit_0_passes_diffuse() {
    Primlib_3d& current = *plb_3d_current();
    current.set_blend_unit_color(0, "D", 1, 1);
    current.set_blend_c1_select(0, 1);
    current.set_blend_unit_alpha(0, "Da", 1, 1);
    current.set_blend_a1_select(0, 1);
}

void vertex_arrays_count(bool hesper_ilmar) {
    if (hesper_ilmar) reg3d_set(SE_VTX_NUM_ARRAYS, {{4, 1, 0}});
}

}  // namespace

void Primlib_3d::init_3d_defaults() {
    const bool hesper_ilmar = on_hesper_ilmar();
    isync();
    render_setup_and_pixel_pipe();
    texture_offsets_in_the_shadow();
    blend_units_off();
    vertex_fetch_in_the_shadow();
    vertex_state_and_arrays();
    vertex_processor(hesper_ilmar);
    transform_and_lighting_off();
    input_vector_addresses();
    point_sprites_and_vertex_shader_constants();
    higher_order_surfaces(hesper_ilmar);
    for (u32& w : tclVector94) w = 0;
    for (u32& w : tclVector102) w = 0;
    vfCntlBit9Override = false;
    rasteriser_debug(hesper_ilmar);
    initialized = true;
    blend_unit_0_passes_diffuse();
    vertex_arrays_count(hesper_ilmar);
}
