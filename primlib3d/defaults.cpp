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
using namespace qrl_field;

namespace {

void fixed(u32 reg, u32 value) { Primlib::write_register(reg, value, false); }

constexpr u32 PP_TXFORMAT[] = {PP_TXFORMAT_0, PP_TXFORMAT_1, PP_TXFORMAT_2,
                               PP_TXFORMAT_3, PP_TXFORMAT_4, PP_TXFORMAT_5};
constexpr u32 PP_TXOFFSET[] = {PP_TXOFFSET_0, PP_TXOFFSET_1, PP_TXOFFSET_2,
                               PP_TXOFFSET_3, PP_TXOFFSET_4, PP_TXOFFSET_5};

// ISYNC_CNTL goes straight to the adapter through the current register
// access routine, whichever library type is selected.
void isync() {
    reg3d_insert(qrl_2d::ISYNC_CNTL, {{ISYNC_CNTL_BIT_2, 1}, {ISYNC_CNTL_BIT_3, 1}});
    FIFO_waitforfifo(1);
    QRL_regw32(qrl_2d::ISYNC_CNTL, reg3d_shadow(qrl_2d::ISYNC_CNTL).word);
}

// Colour and depth buffers, blending, the surface size and the texture
// stroutes; the plane mask goes twice, round the colour buffer.
void render_setup_and_pixel_pipe() {
    fixed(SE_CNTL, 0);
    reg3d_set(RB3D_DSTCACHE_MODE, {{RB3D_DSTCACHE_MODE_BITS_2_3, 0},
                                   {RB3D_DSTCACHE_MODE_BITS_0_1, 0},
                                   {RB3D_DSTCACHE_MODE_BITS_8_9, 3},
                                   {RB3D_DSTCACHE_MODE_BITS_10_11, 3},
                                   {RB3D_DSTCACHE_MODE_BIT_16, 0},
                                   {RB3D_DSTCACHE_MODE_BIT_24, 0},
                                   {RB3D_DSTCACHE_MODE_BIT_25, 0}});
    reg3d_set(RE_WIDTH_HEIGHT, {{RE_WIDTH_HEIGHT_WIDTH, 2047}, {RE_WIDTH_HEIGHT_HEIGHT, 2047}});
    reg3d_set(RB3D_BLENDCNTL,
              {{RB3D_BLENDCNTL_COMBINE_FUNC, 0}, {RB3D_BLENDCNTL_SRC_FACTOR, 2}, {RB3D_BLENDCNTL_DST_FACTOR, 1}});
    fixed(RB3D_PLANEMASK, 0xFFFFFFFF);
    fixed(qrl_idct::RB3D_COLOROFFSET, 0);
    fixed(qrl_idct::RB3D_COLORPITCH, 0xF0);
    fixed(RB3D_PLANEMASK, 0xFFFFFFFF);
    fixed(RB3D_CNTL, 0x1800);
    fixed(RB3D_ZSTENCILCNTL, 0x40000055);
    fixed(RB3D_DEPTHOFFSET, 0x400000);
    fixed(RB3D_DEPTHPITCH, 0x78);
    fixed(RB3D_DEPTHXY_OFFSET, 0);
    for (u32 reg : PP_TXFORMAT) reg3d_set(reg, {{PP_TXFORMAT_0_STROUTE, 0}});
}

void texture_offsets_in_the_shadow() {
    for (u32 reg : PP_TXOFFSET)
        reg3d_insert(reg, {{PP_TXOFFSET_0_BITS_0_1, 0}, {PP_TXOFFSET_0_BIT_2, 0}, {PP_TXOFFSET_0_BITS_3_4, 0},
                           {PP_TXOFFSET_0_OFFSET, 0}});
}

void blend_units_off() {
    fixed(PP_CNTL, 0);
    fixed(PP_CNTL_X, 0);
}

// The back ends write SE_VF_CNTL when they draw.
void vertex_fetch_in_the_shadow() {
    reg3d_insert(SE_VF_CNTL, {{SE_VF_CNTL_COLOR_ORDER, 0},
                              {SE_VF_CNTL_PRIM_TYPE, 0},
                              {SE_VF_CNTL_PRIM_WALK, 3},
                              {SE_VF_CNTL_PROG_STREAM_ENABLE, 0},
                              {SE_VF_CNTL_BIT_9, 0},
                              {SE_VF_CNTL_BIT_11, 0},
                              {SE_VF_CNTL_NUM_VERTS, 0}});
}

void vertex_state_and_arrays() {
    fixed(SE_VTX_STATE_CNTL, 0);
    fixed(SE_VTX_NUM_ARRAYS, 0);
}

// Bit 1 keeps its shadow value on the Hesper and Ilmar families.
void vertex_processor(bool hesper_ilmar) {
    reg3d_insert(SE_VAP_CNTL, {{SE_VAP_CNTL_TCL_ENABLE, 0}});
    if (!hesper_ilmar) reg3d_insert(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_1, 0}});
    reg3d_set(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_2, 0},
                            {SE_VAP_CNTL_BIT_3, 0},
                            {SE_VAP_CNTL_BIT_4, 0},
                            {SE_VAP_CNTL_BIT_16, 0},
                            {SE_VAP_CNTL_BIT_17, 0},
                            {SE_VAP_CNTL_NUM, 9},
                            {SE_VAP_CNTL_BIT_22, 0}});
    reg3d_set(SE_VAP_CNTL_STATUS, {{SE_VAP_CNTL_STATUS_BIT_8, 0}});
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

void input_vector_addresses() { reg3d_set_input_vector_addresses(); }

void point_sprites_and_vertex_shader_constants() {
    reg3d_set(SE_TCL_POINT_SPRITE_CNTL, {{SE_TCL_POINT_SPRITE_CNTL_TEX_0_FLAG, 0},
                                         {SE_TCL_POINT_SPRITE_CNTL_TEX_1_FLAG, 0},
                                         {SE_TCL_POINT_SPRITE_CNTL_TEX_2_FLAG, 0},
                                         {SE_TCL_POINT_SPRITE_CNTL_TEX_3_FLAG, 0},
                                         {SE_TCL_POINT_SPRITE_CNTL_TEX_4_FLAG, 0},
                                         {SE_TCL_POINT_SPRITE_CNTL_TEX_5_FLAG, 0}});
    reg3d_set(SE_PVS_CONST_CNTL, {{SE_PVS_CONST_CNTL_CONST_BASE, 0}, {SE_PVS_CONST_CNTL_CONST_LAST, 191}});
}

// The Hesper and Ilmar families have no higher-order surfaces.
void higher_order_surfaces(bool hesper_ilmar) {
    if (hesper_ilmar) return;
    fixed(SE_HOS_CNTL_0, 0);
    reg3d_set(SE_HOS_CNTL_1, {{SE_HOS_CNTL_1_BITS_0_7, 0},
                              {SE_HOS_CNTL_1_BITS_8_15, 0},
                              {SE_HOS_CNTL_1_BITS_16_19, 11},
                              {SE_HOS_CNTL_1_BITS_20_23, 11}});
}

void rasteriser_debug(bool hesper_ilmar) {
    if (!hesper_ilmar) reg3d_insert(RE_DEBUG7, {{RE_DEBUG7_BITS_0_3, 2}, {RE_DEBUG7_BIT_4, 1}});
    reg3d_set(RE_DEBUG7, {{RE_DEBUG7_BITS_5_31, 8}});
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
    if (hesper_ilmar) reg3d_set(SE_VTX_NUM_ARRAYS, {{SE_VTX_NUM_ARRAYS_BIT_4, 0}});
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
