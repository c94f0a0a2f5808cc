// The rasteriser and setup-engine setters: the polygon stipple, the
// hierarchical Z of the chips that have one, the line pattern and state, the
// anti-aliasing jitter table and the single bits and 2-bit fields of
// RE_CNTL; culling, rounding and shading in SE_CNTL; the viewport-transform
// enables; the fog colour and the fog and specular enables of PP_CNTL.
#include <iterator>

#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

// RE_CNTL: a flag a texture unit 0-4.
constexpr RegField RE_CNTL_TEX_FLAG[] = {RE_CNTL_TEX_0_FLAG, RE_CNTL_TEX_1_FLAG, RE_CNTL_TEX_2_FLAG,
                                         RE_CNTL_TEX_3_FLAG, RE_CNTL_TEX_4_FLAG};
// The stipple offsets are refused from this value on.
constexpr u32 STIPPLE_OFFSETS = 32;
// The jitter table: four rows of four entries.  A register holds two
// columns, the first in its entries 0-3 row by row, the second in 4-7.
constexpr u32 JITTER_ROWS = 4;
constexpr RegField JITTER_ENTRY[] = {RE_JITTER_TABLE0_ENTRY_0, RE_JITTER_TABLE0_ENTRY_1, RE_JITTER_TABLE0_ENTRY_2,
                                     RE_JITTER_TABLE0_ENTRY_3, RE_JITTER_TABLE0_ENTRY_4, RE_JITTER_TABLE0_ENTRY_5,
                                     RE_JITTER_TABLE0_ENTRY_6, RE_JITTER_TABLE0_ENTRY_7};

// An enum-like mode is compared by its low byte; the value itself goes in.
bool mode_at_most(u32 mode, u32 last) { return static_cast<u8>(mode) <= last; }

// Columns c and c + 1 of the table into a register of the jitter table
// (both registers have the first one's layout), written once.
void set_jitter_columns(u32 reg, const u32* table, u32 c) {
    for (u32 e = 0; e < std::size(JITTER_ENTRY); ++e)
        reg3d_insert(reg, {{JITTER_ENTRY[e], table[JITTER_ROWS * (e % JITTER_ROWS) + c + e / JITTER_ROWS]}});
    reg3d_write(reg);
}

// The hierarchical Z is not on the Hesper and Ilmar families.
bool has_hiz() { return !on_hesper_ilmar(); }

}  // namespace

// The start address and the enable, stipple on, then the pattern words one
// by one into the single data register.
void Primlib_3d::set_stipple_pattern(const u32* pattern, bool enable, u16 start, u16 count) {
    set_fields(RE_STIPPLE_ADDR, {{RE_STIPPLE_ADDR_START, start}});
    set_fields(RE_MISC, {{RE_MISC_STIPPLE_ENABLE, enable}});
    set_fields(RE_CNTL, {{RE_CNTL_STIPPLE_ON, 1}});
    for (u32 i = 0; i < count; ++i) set_word(RE_STIPPLE_DATA, pattern[i]);
}

void Primlib_3d::set_stipple_offset(u8 xoffset, u8 yoffset) {
    plb3d_expect(xoffset < STIPPLE_OFFSETS, "xoffset < 32");
    plb3d_expect(yoffset < STIPPLE_OFFSETS, "yoffset < 32");
    reg3d_set(RE_MISC, {{RE_MISC_STIPPLE_X_OFFSET, xoffset}, {RE_MISC_STIPPLE_Y_OFFSET, yoffset}});
}

void Primlib_3d::set_hiz_offset(u32 offset) {
    if (has_hiz()) reg3d_set(RE_HIZOFFSET, {{RE_HIZOFFSET_OFFSET, offset >> 4}});
}
void Primlib_3d::set_hiz_read_index(u32 index) {
    if (has_hiz()) reg3d_set(RE_HIZ_RDINDEX, {{RE_HIZ_RDINDEX_INDEX, index >> 2}});
}
void Primlib_3d::set_hiz_write_index(u32 index) {
    if (has_hiz()) reg3d_set(RE_HIZ_WRINDEX, {{RE_HIZ_WRINDEX_INDEX, index >> 2}});
}
void Primlib_3d::write_hiz_dword(u32 value) {
    if (has_hiz()) reg3d_set_word(RE_HIZ_DWORD, value);
}

// Switched off, the pattern register is left as it was.
void Primlib_3d::set_line_pattern(bool enable, u16 pattern, u8 repeat, u8 value) {
    if (enable)
        set_fields(RE_LINE_PATTERN, {{RE_LINE_PATTERN_PATTERN, pattern},
                                     {RE_LINE_PATTERN_REPEAT, repeat},
                                     {RE_LINE_PATTERN_BITS_24_27, value},
                                     {RE_LINE_PATTERN_BIT_29, 0}});
    set_fields(RE_CNTL, {{RE_CNTL_LINE_PATTERN_ON, enable}});
}

void Primlib_3d::set_line_pattern_flags(u16 pattern, u8 repeat, u8 value, u8 flag0, u8 flag1) {
    set_fields(RE_CNTL, {{RE_CNTL_LINE_PATTERN_ON, 1}});
    set_fields(RE_LINE_PATTERN, {{RE_LINE_PATTERN_PATTERN, pattern},
                                 {RE_LINE_PATTERN_REPEAT, repeat},
                                 {RE_LINE_PATTERN_BITS_24_27, value},
                                 {RE_LINE_PATTERN_BIT_28, flag0 != 0},
                                 {RE_LINE_PATTERN_BIT_29, flag1 != 0}});
}

void Primlib_3d::set_line_state(u32 a, u32 b) {
    set_fields(RE_LINE_STATE, {{RE_LINE_STATE_BITS_0_3, a & 0xF}, {RE_LINE_STATE_BITS_8_15, b & 0xFF}});
}

void Primlib_3d::set_jitter_table(const u32* table) {
    set_jitter_columns(RE_JITTER_TABLE0, table, 0);
    set_jitter_columns(RE_JITTER_TABLE1, table, 2);
}

void Primlib_3d::set_re_cntl_b3(bool on) { set_fields(RE_CNTL, {{RE_CNTL_BIT_3, on}}); }
void Primlib_3d::set_re_cntl_b4(bool on) { set_fields(RE_CNTL, {{RE_CNTL_BIT_4, on}}); }
void Primlib_3d::set_re_cntl_b5(bool on) { set_fields(RE_CNTL, {{RE_CNTL_BIT_5, on}}); }

void Primlib_3d::set_re_cntl_texture_flag(u32 texture, bool on) {
    set_fields(RE_CNTL, {{field_at(RE_CNTL_TEX_FLAG, texture), on}}, Family3d::all,
               {{texture < std::size(RE_CNTL_TEX_FLAG), "texture <5"}});
}

// The six 2-bit fields of RE_CNTL at bits 17-16 to 27-26.
void Primlib_3d::set_re_cntl_pair(u32 index, u8 value) {
    set_fields(RE_CNTL, {{field_at(RE_CNTL_PAIRS, index), value}}, Family3d::all,
               {{index < std::size(RE_CNTL_PAIRS), "0"}});
}
void Primlib_3d::set_re_cntl_b16(u8 value) { set_fields(RE_CNTL, {{RE_CNTL_BITS_16_17, value}}); }
void Primlib_3d::set_re_cntl_b18(u8 value) { set_fields(RE_CNTL, {{RE_CNTL_BITS_18_19, value}}); }
void Primlib_3d::set_re_cntl_b20(u8 value) { set_fields(RE_CNTL, {{RE_CNTL_BITS_20_21, value}}); }
void Primlib_3d::set_re_cntl_b22(u8 value) { set_fields(RE_CNTL, {{RE_CNTL_BITS_22_23, value}}); }
void Primlib_3d::set_re_cntl_b24(u8 value) { set_fields(RE_CNTL, {{RE_CNTL_BITS_24_25, value}}); }
void Primlib_3d::set_re_cntl_b26(u8 value) { set_fields(RE_CNTL, {{RE_CNTL_BITS_26_27, value}}); }

void Primlib_3d::set_front_face_dir(bool on) { set_fields(SE_CNTL, {{SE_CNTL_FRONT_FACE_DIR, on}}); }
void Primlib_3d::set_vertex_pixel_center(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_VERTEX_PIXEL_CENTER, mode}}, Family3d::all, {{mode_at_most(mode, 1), "0"}});
}
void Primlib_3d::set_round_mode(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_ROUND_MODE, mode}}, Family3d::all, {{mode_at_most(mode, 3), "0"}});
}
void Primlib_3d::set_se_cntl_b30(u8 value) { set_fields(SE_CNTL, {{SE_CNTL_BITS_30_31, value}}); }
void Primlib_3d::set_back_face_mode(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_BACK_FACE_MODE, mode}}, Family3d::all, {{mode_at_most(mode, 3), "0"}});
}
void Primlib_3d::set_front_face_mode(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_FRONT_FACE_MODE, mode}}, Family3d::all, {{mode_at_most(mode, 3), "0"}});
}
void Primlib_3d::set_flat_shade_vertex(u32 vtx) {
    set_fields(SE_CNTL, {{SE_CNTL_FLAT_SHADE_VERTEX, vtx}}, Family3d::all, {{vtx < 4, "vtx<4"}});
}
void Primlib_3d::set_diffuse_shade(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_DIFFUSE_SHADE, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_alpha_shade(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_ALPHA_SHADE, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_specular_shade(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_SPECULAR_SHADE, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_fog_shade(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_FOG_SHADE, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_se_cntl_b24(u32 mode) {
    set_fields(SE_CNTL, {{SE_CNTL_BITS_24_25, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}

// The x pair is bits 0 and 1, the y pair bits 2 and 3, the z pair 4 and 5.
void Primlib_3d::set_viewport_xy_enable(bool on) {
    set_fields(SE_VTE_CNTL, {{SE_VTE_CNTL_BIT_0, on}, {SE_VTE_CNTL_BIT_1, on}, {SE_VTE_CNTL_BIT_2, on},
                             {SE_VTE_CNTL_BIT_3, on}});
}
void Primlib_3d::set_viewport_x_enable(bool on) {
    set_fields(SE_VTE_CNTL, {{SE_VTE_CNTL_BIT_0, on}, {SE_VTE_CNTL_BIT_1, on}});
}
void Primlib_3d::set_viewport_y_enable(bool on) {
    set_fields(SE_VTE_CNTL, {{SE_VTE_CNTL_BIT_2, on}, {SE_VTE_CNTL_BIT_3, on}});
}
void Primlib_3d::set_viewport_z_enable(bool on) {
    set_fields(SE_VTE_CNTL, {{SE_VTE_CNTL_BIT_4, on}, {SE_VTE_CNTL_BIT_5, on}});
}

// Through the object's table, so that a variant's fog colour takes it.
void Primlib_3d::set_fog_color_rgb(u8 red, u8 green, u8 blue) {
    check_initialized(__LINE__);
    this->set_fog_color(static_cast<u32>(red) << 16 | static_cast<u32>(green) << 8 | blue);
}
// Bits 31-24 keep what the shadow holds.
void Primlib_3d::set_fog_color(u32 colour) { set_fields(PP_FOG_COLOR, {{PP_FOG_COLOR_COLOR, colour}}); }
void Primlib_3d::set_fog_enable(bool on) { set_fields(PP_CNTL, {{PP_CNTL_FOG_ENABLE, on}}); }
void Primlib_3d::set_specular_enable(bool on) { set_fields(PP_CNTL, {{PP_CNTL_SPECULAR_ENABLE, on}}); }
