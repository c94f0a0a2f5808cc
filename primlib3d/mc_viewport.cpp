// The Z mask, the depth clear value, the rasteriser's performance counters,
// the pixel pipe's source offsets, the motion-compensation registers
// (SE_MC_*), the solid colour, the cylindrical texture wrap, the viewport
// transform and the vertex processor's control SE_VAP_CNTL.
//
// SE_MC_CNTL_START starts an operation of the motion-compensation unit when
// it is written, so its fields are only composed in the shadow until
// start_mc sends the word.
#include <bit>
#include <iterator>

#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;
using namespace qrl_idct;
using namespace qrl_reg;

namespace {

constexpr u32 TEXTURE_UNITS = 6;
constexpr u32 PP_TXFILTER[TEXTURE_UNITS] = {PP_TXFILTER_0, PP_TXFILTER_1, PP_TXFILTER_2,
                                            PP_TXFILTER_3, PP_TXFILTER_4, PP_TXFILTER_5};
// PP_TXFORMAT_X_n follow each other 0x20 apart.
constexpr u32 TXFORMAT_X_STEP = 0x20;
static_assert(PP_TXFORMAT_X_1 == PP_TXFORMAT_X_0 + TXFORMAT_X_STEP &&
              PP_TXFORMAT_X_2 == PP_TXFORMAT_X_0 + 2 * TXFORMAT_X_STEP);
// SE_TCL_TEX_CYL_WRAP_CNTL: a nibble a texture unit.
constexpr RegField CYL_WRAP[TEXTURE_UNITS] = {
    SE_TCL_TEX_CYL_WRAP_CNTL_TEX_0_WRAP, SE_TCL_TEX_CYL_WRAP_CNTL_TEX_1_WRAP, SE_TCL_TEX_CYL_WRAP_CNTL_TEX_2_WRAP,
    SE_TCL_TEX_CYL_WRAP_CNTL_TEX_3_WRAP, SE_TCL_TEX_CYL_WRAP_CNTL_TEX_4_WRAP, SE_TCL_TEX_CYL_WRAP_CNTL_TEX_5_WRAP};

// The source offsets 0-10 and 11-17 are two runs of registers with a gap
// between them, all of PP_SRC_OFFSET_0's layout.
constexpr u32 SOURCE_OFFSETS = 18, FIRST_RUN = 11;
u32 source_offset_register(u32 index) {
    return index < FIRST_RUN ? PP_SRC_OFFSET_0 + 4 * index : PP_SRC_OFFSET_11 + 4 * (index - FIRST_RUN);
}

// RE_PERF_CNTL: bit 4 turns the counters on for the pixel pipe's bit 31;
// the three counter selections.
constexpr RegField COUNTER_SEL[] = {RE_PERF_CNTL_COUNTER_0_SEL, RE_PERF_CNTL_COUNTER_1_SEL,
                                    RE_PERF_CNTL_COUNTER_2_SEL};

// The 13-bit field taking bits 0-12 of a 16-bit value whose bit 15 is
// refused; bits 13 and 14 are dropped.
void set_zmask_field(u32 reg, RegField field, u16 value, const char* check, int line) {
    plb3d_expect((value & 0x8000) == 0, check, line);
    reg3d_set(reg, {{field, value}});
}

void select_perf_counter(u32 counter, u8 value, int line) {
    plb3d_expect(counter < std::size(COUNTER_SEL), "counter < 3", line);
    reg3d_set(RE_PERF_CNTL, {{COUNTER_SEL[counter], value}});
}

void pixel_pipe_bit31(bool counters_on, bool on) {
    reg3d_set(RE_PERF_CNTL, {{RE_PERF_CNTL_BIT_4, counters_on}});
    reg3d_set(PP_CNTL, {{PP_CNTL_BIT_31, on}});
}

// A source of the motion-compensation unit and its fields: x and y in half
// units, both twice the argument truncated, and a 2-bit value.
struct McSource {
    u32 reg;
    RegField x, y, value;
};
constexpr McSource MC_SRC1{SE_MC_SRC1_CNTL, SE_MC_SRC1_CNTL_X, SE_MC_SRC1_CNTL_Y, SE_MC_SRC1_CNTL_BITS_30_31};
constexpr McSource MC_SRC2{SE_MC_SRC2_CNTL, SE_MC_SRC2_CNTL_X, SE_MC_SRC2_CNTL_Y, SE_MC_SRC2_CNTL_BITS_30_31};

void set_mc_source(const McSource& src, float x, float y, u8 value, int line) {
    plb3d_expect(x >= 0 && x <= 4095.5, "x>=0 && x <= 4095.5", line);
    plb3d_expect(y >= 0 && y <= 2047.5, "y>=0 && y <= 2047.5", line);
    reg3d_set(src.reg, {{src.x, static_cast<u32>(x * 2)}, {src.y, static_cast<u32>(y * 2)}, {src.value, value}});
}

void set_float(u32 reg, float value) { reg3d_set_word(reg, std::bit_cast<u32>(value)); }

// The offsets of the source pictures and of the motion-compensation buffer
// lie 32-byte aligned below 32 MB.
constexpr u32 BUFFER_OFFSET_OUTSIDE = 0xFE00001F;

}  // namespace

void Primlib_3d::set_zmask_offset(u16 offset) {
    check_initialized(__LINE__);
    set_zmask_field(RB3D_ZMASKOFFSET, RB3D_ZMASKOFFSET_OFFSET, offset, "(offset & 0x8000) == 0", __LINE__);
}
void Primlib_3d::set_zmask_write_index(u16 index) {
    check_initialized(__LINE__);
    set_zmask_field(RB3D_ZMASK_WRINDEX, RB3D_ZMASK_WRINDEX_INDEX, index, "(index & 0x8000) == 0", __LINE__);
}
void Primlib_3d::write_zmask_dword(u32 value) { set_word(RB3D_ZMASK_DWORD, value); }
void Primlib_3d::set_depth_clear_value(u32 value) { set_word(RB3D_DEPTHCLEARVALUE, value); }

void Primlib_3d::set_perf_cntl_b2(bool on) { set_fields(RE_PERF_CNTL, {{RE_PERF_CNTL_BIT_2, on}}); }
void Primlib_3d::set_perf_cntl_b3(bool on) { set_fields(RE_PERF_CNTL, {{RE_PERF_CNTL_BIT_3, on}}); }
// Three identical operations, without the initialised check.
void Primlib_3d::set_perf_counter_sel(u32 counter, u8 value) { select_perf_counter(counter, value, __LINE__); }
void Primlib_3d::set_perf_counter_sel2(u32 counter, u8 value) { select_perf_counter(counter, value, __LINE__); }
void Primlib_3d::set_perf_counter_sel3(u32 counter, u8 value) { select_perf_counter(counter, value, __LINE__); }
void Primlib_3d::set_pp_cntl_b31_perf_on(bool on) {
    check_initialized(__LINE__);
    pixel_pipe_bit31(true, on);
}
void Primlib_3d::set_pp_cntl_b31_perf_off(bool on) {
    check_initialized(__LINE__);
    pixel_pipe_bit31(false, on);
}

// The offset is checked before the index; the register holds the offset itself.
void Primlib_3d::set_pp_src_offset(u8 index, u32 offset) {
    check_initialized(__LINE__);
    plb3d_expect((offset & BUFFER_OFFSET_OUTSIDE) == 0, "(offset & 0xFE00001F) == 0");
    plb3d_expect(index < SOURCE_OFFSETS, "index < 18");
    reg3d_set(source_offset_register(index), {{PP_SRC_OFFSET_0_OFFSET, offset >> 5}});
}

void Primlib_3d::set_mc_buf_offset(u32 offset) {
    set_fields_shadow_only(SE_MC_CNTL_START, {{SE_MC_CNTL_START_BUF_OFFSET, offset >> 4}},
                           {{(offset & BUFFER_OFFSET_OUTSIDE) == 0, "(offset & 0xFE00001F) == 0"}});
}
void Primlib_3d::set_mc_buf_base(u8 value) { set_fields(SE_MC_BUF_BASE, {{SE_MC_BUF_BASE_BITS_24_31, value}}); }
void Primlib_3d::set_mc_src_indices(u8 src1Indx, u8 src2Indx) {
    set_fields_shadow_only(SE_MC_CNTL_START, {{SE_MC_CNTL_START_SRC1_INDEX, src1Indx}, {SE_MC_CNTL_START_SRC2_INDEX, src2Indx}},
                           {{src1Indx < 12, "src1Indx < 12"}, {src2Indx < 7, "src2Indx < 7"}});
}
// Flags bit 0 is SE_MC_SRC1_CNTL bit 29, bit 1 its bit 28; bit 2 waits in
// SE_MC_CNTL_START bit 25.
void Primlib_3d::set_mc_flags(u8 flags) {
    set_fields(SE_MC_SRC1_CNTL, {{SE_MC_SRC1_CNTL_BIT_28, (flags >> 1) & 1u}, {SE_MC_SRC1_CNTL_BIT_29, flags & 1u}});
    reg3d_insert(SE_MC_CNTL_START, {{SE_MC_CNTL_START_BIT_25, (flags >> 2) & 1u}});
}
void Primlib_3d::set_mc_cntl_b29(u8 value) {
    set_fields_shadow_only(SE_MC_CNTL_START, {{SE_MC_CNTL_START_BITS_29_31, value}});
}
void Primlib_3d::set_mc_src1(float x, float y, u8 value) {
    check_initialized(__LINE__);
    set_mc_source(MC_SRC1, x, y, value, __LINE__);
}
void Primlib_3d::set_mc_src2(float x, float y, u8 value) {
    check_initialized(__LINE__);
    set_mc_source(MC_SRC2, x, y, value, __LINE__);
}
void Primlib_3d::set_mc_dst(u16 x, u16 y, u8 value) {
    set_fields(SE_MC_DST_CNTL, {{SE_MC_DST_CNTL_X, x}, {SE_MC_DST_CNTL_Y, y}, {SE_MC_DST_CNTL_BITS_30_31, value}},
               Family3d::all, {{(x & 0xC000) == 0, "(x & 0xC000) == 0"}, {(y & 0xC000) == 0, "(y & 0xC000) == 0"}});
}
void Primlib_3d::start_mc() { set_fields(SE_MC_CNTL_START, {}); }

void Primlib_3d::set_solid_color(u32 value) { set_word(RE_SOLID_COLOR, value); }

// Texture n wraps cylindrically in s (a), t (b), r (c) and q (d): the
// filter takes a and b, the extended format c or d, and the transform
// engine's nibble n all four.
void Primlib_3d::set_texture_cyl_wrap(u32 texture, bool a, bool b, bool c, bool d) {
    check_initialized(__LINE__);
    plb3d_expect(texture < TEXTURE_UNITS, "texture<6");
    reg3d_set(PP_TXFILTER[texture], {{PP_TXFILTER_0_CYL_WRAP_S, a}, {PP_TXFILTER_0_CYL_WRAP_T, b}});
    reg3d_set(PP_TXFORMAT_X_0 + TXFORMAT_X_STEP * texture, {{PP_TXFORMAT_X_0_BIT_8, (c | d) & 1u}});
    const u32 nibble = (a ? 8u : 0u) | (b ? 4u : 0u) | (c ? 2u : 0u) | (d ? 1u : 0u);
    reg3d_set(SE_TCL_TEX_CYL_WRAP_CNTL, {{CYL_WRAP[texture], nibble}});
}

// It keeps its place among the operations and does nothing.
void Primlib_3d::set_noop_flag298(bool) {}

void Primlib_3d::set_viewport_offset(float x, float y, float z) {
    check_initialized(__LINE__);
    set_float(SE_VPORT_XOFFSET, x);
    set_float(SE_VPORT_YOFFSET, y);
    set_float(SE_VPORT_ZOFFSET, z);
}
void Primlib_3d::set_viewport_scale(float x, float y, float z) {
    check_initialized(__LINE__);
    set_float(SE_VPORT_XSCALE, x);
    set_float(SE_VPORT_YSCALE, y);
    set_float(SE_VPORT_ZSCALE, z);
}
void Primlib_3d::set_w0_range(float value) { set_float(SE_W0_RANGE, value); }

void Primlib_3d::set_tcl_enable(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_TCL_ENABLE, on}}); }
// The Hesper and Ilmar families have no bit 1: nothing is checked or written there.
void Primlib_3d::set_vap_cntl_b1(bool on) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_1, on}});
}
void Primlib_3d::set_vap_cntl_b2(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_2, on}}); }
void Primlib_3d::set_vap_cntl_b3(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_3, on}}); }
void Primlib_3d::set_vap_cntl_b4(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_4, on}}); }
void Primlib_3d::set_vap_cntl_b17(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_17, on != 0}}); }
void Primlib_3d::set_vap_cntl_num(u8 num) {
    set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_NUM, num}}, Family3d::all, {{num > 2 && num < 10, "num > 2 && num < 10"}});
}
void Primlib_3d::set_vap_cntl_b22(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_22, on != 0}}); }
void Primlib_3d::set_vap_cntl_b16(bool on) { set_fields(SE_VAP_CNTL, {{SE_VAP_CNTL_BIT_16, on}}); }
