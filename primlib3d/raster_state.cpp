// The rasteriser and setup-engine setters: the polygon stipple, the
// hierarchical Z of the chips that have one, the line pattern and state, the
// anti-aliasing jitter table and the single bits and 2-bit fields of
// RE_CNTL; culling, rounding and shading in SE_CNTL; the viewport-transform
// enables; the fog colour and the fog and specular enables of PP_CNTL.
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;

namespace {

// RE_CNTL.
constexpr u32 STIPPLE_ON = 0, LINE_PATTERN_ON = 2, TEXTURE_FLAG_0 = 8, PAIR_0 = 16;
constexpr u32 TEXTURE_FLAG_UNITS = 5, PAIR_COUNT = 6;
// RE_MISC.
constexpr u32 STIPPLE_X = 0, STIPPLE_Y = 8, STIPPLE_ENABLE = 16, STIPPLE_OFFSETS = 32;
// RE_LINE_PATTERN.
constexpr Field3d LINE_PATTERN{0, 16, 0}, LINE_REPEAT{16, 8, 0}, LINE_VALUE{24, 4, 0};
constexpr u32 LINE_FLAG_0 = 28, LINE_FLAG_1 = 29;
// SE_CNTL: the 2-bit mode fields.
constexpr u32 BACK_FACE = 1, FRONT_FACE = 3, FLAT_SHADE_VERTEX = 6, DIFFUSE_SHADE = 8, ALPHA_SHADE = 10,
              SPECULAR_SHADE = 12, FOG_SHADE = 14, MODE_B24 = 24, ROUND_MODE = 28, MODE_B30 = 30;
constexpr u32 FRONT_FACE_DIR = 0, VERTEX_PIXEL_CENTER = 27;
// PP_CNTL.
constexpr u32 SPECULAR_ENABLE = 21, FOG_ENABLE = 22;
// The jitter table: four rows of four 4-bit entries, two columns a register.
constexpr u32 JITTER_ROWS = 4, JITTER_BITS = 4;

Field3d at(Field3d f, u32 value) { return {f.shift, f.width, value}; }

// An enum-like mode is compared by its low byte; the value itself goes in.
bool mode_at_most(u32 mode, u32 last) { return static_cast<u8>(mode) <= last; }

// Columns c and c + 1 of the table: the first in bits 15-0, row by row from
// bit 0, the second in bits 31-16.
u32 jitter_word(const u32* table, u32 c) {
    u32 word = 0;
    for (u32 r = 0; r < JITTER_ROWS; ++r) {
        word |= (table[JITTER_ROWS * r + c] & 0xF) << (JITTER_BITS * r);
        word |= (table[JITTER_ROWS * r + c + 1] & 0xF) << (16 + JITTER_BITS * r);
    }
    return word;
}

// The hierarchical Z is not on the Hesper and Ilmar families.
void hiz_set(u32 reg, Field3d field) {
    if (!on_hesper_ilmar()) reg3d_set(reg, {field});
}

}  // namespace

// The start address and the enable, stipple on, then the pattern words one
// by one into the single data register.
void Primlib_3d::set_stipple_pattern(const u32* pattern, bool enable, u16 start, u16 count) {
    set_fields(RE_STIPPLE_ADDR, {{0, 5, start}});
    set_fields(RE_MISC, {{STIPPLE_ENABLE, 1, enable}});
    set_fields(RE_CNTL, {{STIPPLE_ON, 1, 1}});
    for (u32 i = 0; i < count; ++i) set_fields(RE_STIPPLE_DATA, {{0, 32, pattern[i]}});
}

void Primlib_3d::set_stipple_offset(u8 xoffset, u8 yoffset) {
    plb3d_expect(xoffset < STIPPLE_OFFSETS, "xoffset < 32");
    plb3d_expect(yoffset < STIPPLE_OFFSETS, "yoffset < 32");
    reg3d_set(RE_MISC, {{STIPPLE_X, 5, xoffset}, {STIPPLE_Y, 5, yoffset}});
}

void Primlib_3d::set_hiz_offset(u32 offset) { hiz_set(RE_HIZOFFSET, {4, 13, offset >> 4}); }
void Primlib_3d::set_hiz_read_index(u32 index) { hiz_set(RE_HIZ_RDINDEX, {2, 15, index >> 2}); }
void Primlib_3d::set_hiz_write_index(u32 index) { hiz_set(RE_HIZ_WRINDEX, {2, 15, index >> 2}); }
void Primlib_3d::write_hiz_dword(u32 value) { hiz_set(RE_HIZ_DWORD, {0, 32, value}); }

// Switched off, the pattern register is left as it was.
void Primlib_3d::set_line_pattern(bool enable, u16 pattern, u8 repeat, u8 value) {
    if (enable)
        set_fields(RE_LINE_PATTERN,
                   {at(LINE_PATTERN, pattern), at(LINE_REPEAT, repeat), at(LINE_VALUE, value), {LINE_FLAG_1, 1, 0}});
    set_fields(RE_CNTL, {{LINE_PATTERN_ON, 1, enable}});
}

void Primlib_3d::set_line_pattern_flags(u16 pattern, u8 repeat, u8 value, u8 flag0, u8 flag1) {
    set_fields(RE_CNTL, {{LINE_PATTERN_ON, 1, 1}});
    set_fields(RE_LINE_PATTERN, {at(LINE_PATTERN, pattern),
                                 at(LINE_REPEAT, repeat),
                                 at(LINE_VALUE, value),
                                 {LINE_FLAG_0, 1, flag0 != 0},
                                 {LINE_FLAG_1, 1, flag1 != 0}});
}

void Primlib_3d::set_line_state(u32 a, u32 b) { set_fields(RE_LINE_STATE, {{0, 4, a & 0xF}, {8, 8, b & 0xFF}}); }

void Primlib_3d::set_jitter_table(const u32* table) {
    reg3d_set(RE_JITTER_TABLE0, {{0, 32, jitter_word(table, 0)}});
    reg3d_set(RE_JITTER_TABLE1, {{0, 32, jitter_word(table, 2)}});
}

void Primlib_3d::set_re_cntl_b3(bool on) { set_fields(RE_CNTL, {{3, 1, on}}); }
void Primlib_3d::set_re_cntl_b4(bool on) { set_fields(RE_CNTL, {{4, 1, on}}); }
void Primlib_3d::set_re_cntl_b5(bool on) { set_fields(RE_CNTL, {{5, 1, on}}); }

void Primlib_3d::set_re_cntl_texture_flag(u32 texture, bool on) {
    set_fields(RE_CNTL, {{TEXTURE_FLAG_0 + texture, 1, on}}, Family3d::all,
               {{texture < TEXTURE_FLAG_UNITS, "texture <5"}});
}

// The six 2-bit fields of RE_CNTL at bits 17-16 to 27-26.
void Primlib_3d::set_re_cntl_pair(u32 index, u8 value) {
    set_fields(RE_CNTL, {{PAIR_0 + 2 * index, 2, value}}, Family3d::all, {{index < PAIR_COUNT, "0"}});
}
void Primlib_3d::set_re_cntl_b16(u8 value) { set_fields(RE_CNTL, {{16, 2, value}}); }
void Primlib_3d::set_re_cntl_b18(u8 value) { set_fields(RE_CNTL, {{18, 2, value}}); }
void Primlib_3d::set_re_cntl_b20(u8 value) { set_fields(RE_CNTL, {{20, 2, value}}); }
void Primlib_3d::set_re_cntl_b22(u8 value) { set_fields(RE_CNTL, {{22, 2, value}}); }
void Primlib_3d::set_re_cntl_b24(u8 value) { set_fields(RE_CNTL, {{24, 2, value}}); }
void Primlib_3d::set_re_cntl_b26(u8 value) { set_fields(RE_CNTL, {{26, 2, value}}); }

void Primlib_3d::set_front_face_dir(bool on) { set_fields(SE_CNTL, {{FRONT_FACE_DIR, 1, on}}); }
void Primlib_3d::set_vertex_pixel_center(u32 mode) {
    set_fields(SE_CNTL, {{VERTEX_PIXEL_CENTER, 1, mode}}, Family3d::all, {{mode_at_most(mode, 1), "0"}});
}
void Primlib_3d::set_round_mode(u32 mode) {
    set_fields(SE_CNTL, {{ROUND_MODE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 3), "0"}});
}
void Primlib_3d::set_se_cntl_b30(u8 value) { set_fields(SE_CNTL, {{MODE_B30, 2, value}}); }
void Primlib_3d::set_back_face_mode(u32 mode) {
    set_fields(SE_CNTL, {{BACK_FACE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 3), "0"}});
}
void Primlib_3d::set_front_face_mode(u32 mode) {
    set_fields(SE_CNTL, {{FRONT_FACE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 3), "0"}});
}
void Primlib_3d::set_flat_shade_vertex(u32 vtx) {
    set_fields(SE_CNTL, {{FLAT_SHADE_VERTEX, 2, vtx}}, Family3d::all, {{vtx < 4, "vtx<4"}});
}
void Primlib_3d::set_diffuse_shade(u32 mode) {
    set_fields(SE_CNTL, {{DIFFUSE_SHADE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_alpha_shade(u32 mode) {
    set_fields(SE_CNTL, {{ALPHA_SHADE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_specular_shade(u32 mode) {
    set_fields(SE_CNTL, {{SPECULAR_SHADE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_fog_shade(u32 mode) {
    set_fields(SE_CNTL, {{FOG_SHADE, 2, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}
void Primlib_3d::set_se_cntl_b24(u32 mode) {
    set_fields(SE_CNTL, {{MODE_B24, 2, mode}}, Family3d::all, {{mode_at_most(mode, 2), "0"}});
}

// The x pair is bits 0 and 1, the y pair bits 2 and 3, the z pair 4 and 5.
void Primlib_3d::set_viewport_xy_enable(bool on) {
    set_fields(SE_VTE_CNTL, {{0, 1, on}, {1, 1, on}, {2, 1, on}, {3, 1, on}});
}
void Primlib_3d::set_viewport_x_enable(bool on) { set_fields(SE_VTE_CNTL, {{0, 1, on}, {1, 1, on}}); }
void Primlib_3d::set_viewport_y_enable(bool on) { set_fields(SE_VTE_CNTL, {{2, 1, on}, {3, 1, on}}); }
void Primlib_3d::set_viewport_z_enable(bool on) { set_fields(SE_VTE_CNTL, {{4, 1, on}, {5, 1, on}}); }

// Through the object's table, so that a variant's fog colour takes it.
void Primlib_3d::set_fog_color_rgb(u8 red, u8 green, u8 blue) {
    check_initialized(__LINE__);
    this->set_fog_color(static_cast<u32>(red) << 16 | static_cast<u32>(green) << 8 | blue);
}
// Bits 31-24 keep what the shadow holds.
void Primlib_3d::set_fog_color(u32 colour) { set_fields(PP_FOG_COLOR, {{0, 24, colour}}); }
void Primlib_3d::set_fog_enable(bool on) { set_fields(PP_CNTL, {{FOG_ENABLE, 1, on}}); }
void Primlib_3d::set_specular_enable(bool on) { set_fields(PP_CNTL, {{SPECULAR_ENABLE, 1, on}}); }
