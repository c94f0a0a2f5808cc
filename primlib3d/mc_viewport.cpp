// The Z mask, the depth clear value, the rasteriser's performance counters,
// the pixel pipe's source offsets, the motion-compensation registers
// (SE_MC_*), the solid colour, the cylindrical texture wrap, the viewport
// transform and the vertex processor's control SE_VAP_CNTL.
//
// SE_MC_CNTL_START starts an operation of the motion-compensation unit when
// it is written, so its fields are only composed in the shadow until
// start_mc sends the word.
#include <bit>

#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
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

// The source offsets 0-10 and 11-17 are two runs of registers with a gap
// between them.
constexpr u32 SOURCE_OFFSETS = 18, FIRST_RUN = 11;
u32 source_offset_register(u32 index) {
    return index < FIRST_RUN ? PP_SRC_OFFSET_0 + 4 * index : PP_SRC_OFFSET_11 + 4 * (index - FIRST_RUN);
}

// RE_PERF_CNTL: bit 4 turns the counters on for the pixel pipe's bit 31;
// the three counter selections are 5-bit fields at bits 8, 16 and 24.
constexpr u32 PERF_ON = 4, COUNTERS = 3;

// A 13-bit field at bit 4 taking bits 0-12 of a 16-bit value whose bit 15 is
// refused; bits 13 and 14 are dropped.
void set_zmask_field(u32 reg, u16 value, const char* check, int line) {
    plb3d_expect((value & 0x8000) == 0, check, line);
    reg3d_set(reg, {{4, 13, value}});
}

void select_perf_counter(u32 counter, u8 value, int line) {
    plb3d_expect(counter < COUNTERS, "counter < 3", line);
    reg3d_set(RE_PERF_CNTL, {{8 + 8 * counter, 5, value}});
}

void pixel_pipe_bit31(bool counters_on, bool on) {
    reg3d_set(RE_PERF_CNTL, {{PERF_ON, 1, counters_on}});
    reg3d_set(PP_CNTL, {{31, 1, on}});
}

// A source of the motion-compensation unit in half units: x in bits 0-12,
// y in bits 16-27, both twice the argument truncated; the byte in 30-31.
void set_mc_source(u32 reg, float x, float y, u8 value, int line) {
    plb3d_expect(x >= 0 && x <= 4095.5, "x>=0 && x <= 4095.5", line);
    plb3d_expect(y >= 0 && y <= 2047.5, "y>=0 && y <= 2047.5", line);
    reg3d_set(reg, {{0, 13, static_cast<u32>(x * 2)}, {16, 12, static_cast<u32>(y * 2)}, {30, 2, value}});
}

void set_float(u32 reg, float value) { reg3d_set(reg, {{0, 32, std::bit_cast<u32>(value)}}); }

// The offsets of the source pictures and of the motion-compensation buffer
// lie 32-byte aligned below 32 MB.
constexpr u32 BUFFER_OFFSET_OUTSIDE = 0xFE00001F;

}  // namespace

void Primlib_3d::set_zmask_offset(u16 offset) {
    check_initialized(__LINE__);
    set_zmask_field(RB3D_ZMASKOFFSET, offset, "(offset & 0x8000) == 0", __LINE__);
}
void Primlib_3d::set_zmask_write_index(u16 index) {
    check_initialized(__LINE__);
    set_zmask_field(RB3D_ZMASK_WRINDEX, index, "(index & 0x8000) == 0", __LINE__);
}
void Primlib_3d::write_zmask_dword(u32 value) { set_fields(RB3D_ZMASK_DWORD, {{0, 32, value}}); }
void Primlib_3d::set_depth_clear_value(u32 value) { set_fields(RB3D_DEPTHCLEARVALUE, {{0, 32, value}}); }

void Primlib_3d::set_perf_cntl_b2(bool on) { set_fields(RE_PERF_CNTL, {{2, 1, on}}); }
void Primlib_3d::set_perf_cntl_b3(bool on) { set_fields(RE_PERF_CNTL, {{3, 1, on}}); }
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
    reg3d_set(source_offset_register(index), {{5, 20, offset >> 5}});
}

void Primlib_3d::set_mc_buf_offset(u32 offset) {
    set_fields_shadow_only(SE_MC_CNTL_START, {{4, 21, offset >> 4}},
                           {{(offset & BUFFER_OFFSET_OUTSIDE) == 0, "(offset & 0xFE00001F) == 0"}});
}
void Primlib_3d::set_mc_buf_base(u8 value) { set_fields(SE_MC_BUF_BASE, {{24, 8, value}}); }
void Primlib_3d::set_mc_src_indices(u8 src1Indx, u8 src2Indx) {
    set_fields_shadow_only(SE_MC_CNTL_START, {{0, 4, src1Indx}, {26, 3, src2Indx}},
                           {{src1Indx < 12, "src1Indx < 12"}, {src2Indx < 7, "src2Indx < 7"}});
}
// Flags bit 0 is SE_MC_SRC1_CNTL bit 29, bit 1 its bit 28; bit 2 waits in
// SE_MC_CNTL_START bit 25.
void Primlib_3d::set_mc_flags(u8 flags) {
    set_fields(SE_MC_SRC1_CNTL, {{28, 1, (flags >> 1) & 1u}, {29, 1, flags & 1u}});
    reg3d_insert(SE_MC_CNTL_START, {{25, 1, (flags >> 2) & 1u}});
}
void Primlib_3d::set_mc_cntl_b29(u8 value) { set_fields_shadow_only(SE_MC_CNTL_START, {{29, 3, value}}); }
void Primlib_3d::set_mc_src1(float x, float y, u8 value) {
    check_initialized(__LINE__);
    set_mc_source(SE_MC_SRC1_CNTL, x, y, value, __LINE__);
}
void Primlib_3d::set_mc_src2(float x, float y, u8 value) {
    check_initialized(__LINE__);
    set_mc_source(SE_MC_SRC2_CNTL, x, y, value, __LINE__);
}
// x in bits 16-29, y in bits 0-13.
void Primlib_3d::set_mc_dst(u16 x, u16 y, u8 value) {
    set_fields(SE_MC_DST_CNTL, {{16, 14, x}, {0, 14, y}, {30, 2, value}},
               Family3d::all, {{(x & 0xC000) == 0, "(x & 0xC000) == 0"}, {(y & 0xC000) == 0, "(y & 0xC000) == 0"}});
}
void Primlib_3d::start_mc() { set_fields(SE_MC_CNTL_START, {}); }

void Primlib_3d::set_solid_color(u32 value) { set_fields(RE_SOLID_COLOR, {{0, 32, value}}); }

// Texture n wraps cylindrically in s (a), t (b), r (c) and q (d): the
// filter takes a and b, the extended format c or d, and the transform
// engine's nibble n all four.
void Primlib_3d::set_texture_cyl_wrap(u32 texture, bool a, bool b, bool c, bool d) {
    check_initialized(__LINE__);
    plb3d_expect(texture < TEXTURE_UNITS, "texture<6");
    reg3d_set(PP_TXFILTER[texture], {{22, 1, a}, {26, 1, b}});
    reg3d_set(PP_TXFORMAT_X_0 + TXFORMAT_X_STEP * texture, {{8, 1, (c | d) & 1u}});
    const u32 nibble = (a ? 8u : 0u) | (b ? 4u : 0u) | (c ? 2u : 0u) | (d ? 1u : 0u);
    reg3d_set(SE_TCL_TEX_CYL_WRAP_CNTL, {{4 * texture, 4, nibble}});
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

void Primlib_3d::set_tcl_enable(bool on) { set_fields(SE_VAP_CNTL, {{0, 1, on}}); }
// The Hesper and Ilmar families have no bit 1: nothing is checked or written there.
void Primlib_3d::set_vap_cntl_b1(bool on) {
    if (on_hesper_ilmar()) return;
    set_fields(SE_VAP_CNTL, {{1, 1, on}});
}
void Primlib_3d::set_vap_cntl_b2(bool on) { set_fields(SE_VAP_CNTL, {{2, 1, on}}); }
void Primlib_3d::set_vap_cntl_b3(bool on) { set_fields(SE_VAP_CNTL, {{3, 1, on}}); }
void Primlib_3d::set_vap_cntl_b4(bool on) { set_fields(SE_VAP_CNTL, {{4, 1, on}}); }
void Primlib_3d::set_vap_cntl_b17(bool on) { set_fields(SE_VAP_CNTL, {{17, 1, on != 0}}); }
void Primlib_3d::set_vap_cntl_num(u8 num) {
    set_fields(SE_VAP_CNTL, {{18, 4, num}}, Family3d::all, {{num > 2 && num < 10, "num > 2 && num < 10"}});
}
void Primlib_3d::set_vap_cntl_b22(bool on) { set_fields(SE_VAP_CNTL, {{22, 1, on != 0}}); }
void Primlib_3d::set_vap_cntl_b16(bool on) { set_fields(SE_VAP_CNTL, {{16, 1, on}}); }
