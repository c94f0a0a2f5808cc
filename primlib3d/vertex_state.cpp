// Immediate-mode vertex submission: the bank of 104 vertex-state registers
// written through their shadows, the state-index registers, and the
// begin / attribute / end protocol kept in openGLStaticData, in which a
// vertex counts when its first position is written.
#include <bit>
#include <initializer_list>
#include <iterator>

#include "primlib/primlib.h"
#include "inc/primlib_3d.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/engine.h"
#include "qrl/regmap.h"

namespace {

// State indices of the bank: register offset = SE_VTX_ST_POS_0_X_4 + 4 x index.
namespace st {
// The gaps between these indices are block sizes the emit functions rely on: eight colours of four
// words fill 8 to 39, six texture sets of four words fill 40 to 63, and eight packed colours fill
// 88 to 95.
constexpr u32 POS_0_X_4 = 0, NORM_0_X = 4, PVMS = 7, CLR_0_R = 8, TEX_0_S = 40, PNT_SPRT_SZ = 64, DISC_FOG = 65,
              SHININESS_0 = 66, BLND_WT_0 = 68, POS_1_X = 72, NORM_1_X = 76, USR_CLR_0_R = 80, CLR_0_PKD = 88,
              POS_0_X_2 = 96, USR_CLR_PKD = 99, POS_0_X_3 = 100, END_OF_PKT = 103, BANK = 104;
}  // namespace st

constexpr u32 state_register(u32 index) { return qrl_3d::SE_VTX_ST_POS_0_X_4 + 4 * index; }
// Pins index 103 and index 7 to the register map at compile time, so a wrong stride or base stops
// the build instead of sending values to a neighbouring register.
static_assert(state_register(st::END_OF_PKT) == qrl_3d::SE_VTX_ST_END_OF_PKT &&
              state_register(st::PVMS) == qrl_3d::SE_VTX_ST_PVMS);

// The state-index registers: four 7-bit entries each, all of
// SE_VTX_STATE_IND_REG_0's layout.
constexpr u32 IND_ENTRIES = 64, IND_REGISTERS = 16;
constexpr RegField IND_ENTRY[] = {qrl_field::SE_VTX_STATE_IND_REG_0_ENTRY_0, qrl_field::SE_VTX_STATE_IND_REG_0_ENTRY_1,
                                  qrl_field::SE_VTX_STATE_IND_REG_0_ENTRY_2, qrl_field::SE_VTX_STATE_IND_REG_0_ENTRY_3};
constexpr u32 index_register(u32 r) { return qrl_3d::SE_VTX_STATE_IND_REG_0 + 4 * r; }
// The four matrix selections of SE_VTX_ST_PVMS.
constexpr RegField PVMS_MATRIX[] = {qrl_field::SE_VTX_ST_PVMS_MATRIX_0, qrl_field::SE_VTX_ST_PVMS_MATRIX_1,
                                    qrl_field::SE_VTX_ST_PVMS_MATRIX_2, qrl_field::SE_VTX_ST_PVMS_MATRIX_3};

// USER_COLOUR equals COLOURS so that one argument can pick either kind: 0 to 7 a numbered colour,
// 8 the user colour.
constexpr u32 COLOURS = 8, USER_COLOUR = 8, VERTEX_TEXTURE_SETS = 6, BLEND_WEIGHTS = 4, MATRIX_SELECTS = 64;

// The line is a parameter so that helpers such as colour_base and texture_set report the line of
// the emit function that called them.
[[noreturn]] void vertex_fail(const char* text, int line) { QRL_assert_failed(text, "plb3d", line); }

// Consecutive state registers written straight, their shadows untouched.
void emit(u32 first, std::initializer_list<float> values) {
    // Values land in consecutive registers as raw float bits: emit(st::POS_0_X_3, {x, y, z})
    // writes indices 100, 101 and 102. There is no range check here, so the caller must keep the
    // run inside its block.
    u32 index = first;
    for (float v : values) Primlib::write_register(state_register(index++), std::bit_cast<u32>(v), false);
}

// The first state index of colour 0-7, or of the user colour (8).
u32 colour_base(u8 colour, u32 per_colour, u32 first, u32 user, int line) {
    // Colour 3 with four registers per colour starts at 8 + 4 x 3 = 20; in the packed form, with
    // one register per colour, it is 88 + 3 = 91.
    if (colour < COLOURS) return first + per_colour * colour;
    if (colour == USER_COLOUR) return user;
    // Reached for 9 and above; vertex_fail does not return, so no index is needed here.
    vertex_fail("0", line);
}

}  // namespace

void Primlib_3d::write_vertex_state(i8 start, u32 count, const u32* values) {
    check_initialized(__LINE__);
    for (u32 i = 0; i < count; ++i) {
        // A negative start is sign-extended and becomes a huge unsigned index, -1 giving
        // 0xFFFFFFFF, so the bank check below stops it on the first pass.
        const u32 index = static_cast<u32>(static_cast<i32>(start)) + i;
        // The check runs per value, just before its write: start 100 with count 5 writes indices
        // 100 to 103 and then fails on 104.
        if (index >= st::BANK) vertex_fail("0", __LINE__);
        reg3d_set_word(state_register(index), values[i]);
    }
}

// Entry e is entry e mod 4 of register e / 4; the registers are written
// once each after all entries are in their shadows.
void Primlib_3d::set_vertex_state_indices(u32 offset, u32 num_indices, const u32* data_ptr) {
    check_initialized(__LINE__);
    if (offset + num_indices > IND_ENTRIES) vertex_fail("(offset + num_indices) <= 64", __LINE__);
    // An empty call must leave before the last loop: with offset 0 its bound, offset + num_indices
    // - 1, would wrap to 0xFFFFFFFF.
    if (num_indices == 0) return;
    for (u32 i = 0; i < num_indices; ++i) {
        const u32 e = offset + i;
        if (data_ptr[i] >= 128) vertex_fail("data_ptr[indx] < 128", __LINE__);
        // Values from 64 to 127 fit the 7-bit field, so they draw a warning but are still stored.
        if (data_ptr[i] >= IND_ENTRIES)
            Primlib::print("\nWARNING: SE_VTX_STATE_IND_REG_%d.ADDR_%d is being set to %d\n", static_cast<int>(e / 4),
                           static_cast<int>(e), static_cast<int>(data_ptr[i]));
        if (e >= IND_ENTRIES || e / 4 >= IND_REGISTERS) vertex_fail("0", __LINE__);
        // Entry 13 goes to field 1 of register 3. The insert replaces only that field, so
        // neighbouring entries outside the given range keep their shadow values.
        reg3d_insert(index_register(e / 4), {{IND_ENTRY[e % std::size(IND_ENTRY)], data_ptr[i]}});
    }
    // Visits only the registers the range touches: offset 6 with 5 entries covers entries 6 to 10,
    // so registers 1 and 2 are written.
    for (u32 r = offset / 4; r <= (offset + num_indices - 1) / 4; ++r) reg3d_write(index_register(r));
}

void Primlib_3d::begin_primitive(u8 type) {
    check_initialized(__LINE__);
    // The count restarts at zero even if a primitive is already open; begin does not refuse that
    // case, so one left open without vertices is simply replaced.
    openGLStaticData.num_verts = 0;
    openGLStaticData.walk = 0;
    openGLStaticData.prim_type = type;
    set_fields(qrl_3d::SE_VF_CNTL, {{qrl_field::SE_VF_CNTL_NUM_VERTS, 0},
                                    {qrl_field::SE_VF_CNTL_PRIM_WALK, 0},
                                    {qrl_field::SE_VF_CNTL_PRIM_TYPE, type}});
    openGLStaticData.flag = 0;
    openGLStaticData.begun = true;
}

// A primitive without a completed vertex stays open and sends nothing.
void Primlib_3d::end_primitive() {
    check_initialized(__LINE__);
    if (!openGLStaticData.begun) vertex_fail("openGLStaticData.begin", __LINE__);
    // begun stays true on this path: the caller can still add vertices and end again, and
    // set_immediate_flag keeps failing meanwhile.
    if (openGLStaticData.num_verts == 0) return;
    openGLStaticData.begun = false;
    Primlib::write_register(qrl_3d::SE_VTX_ST_END_OF_PKT, reg3d_shadow(qrl_3d::SE_VTX_ST_END_OF_PKT).word, false);
}

void Primlib_3d::set_immediate_flag(bool on) {
    check_initialized(__LINE__);
    // The flag may change only between primitives, and begin_primitive sets it back to 0.
    if (openGLStaticData.begun) vertex_fail("!openGLStaticData.begin", __LINE__);
    openGLStaticData.flag = on ? 1 : 0;
}

// The positions: the first one completes a vertex, the second does not.
void Primlib_3d::emit_position2(bool second, float x, float y) {
    check_initialized(__LINE__);
    if (!openGLStaticData.begun) vertex_fail("openGLStaticData.begin", __LINE__);
    // The first position has a separate start index for each width, 96 for two values, 100 for
    // three and 0 for four, while the second position starts at 72 for all three widths.
    emit(second ? st::POS_1_X : st::POS_0_X_2, {x, y});
    // end_primitive tests this count, so a primitive given only second positions still counts as
    // empty.
    if (!second) ++openGLStaticData.num_verts;
}

void Primlib_3d::emit_position3(bool second, float x, float y, float z) {
    check_initialized(__LINE__);
    if (!openGLStaticData.begun) vertex_fail("openGLStaticData.begin", __LINE__);
    emit(second ? st::POS_1_X : st::POS_0_X_3, {x, y, z});
    if (!second) ++openGLStaticData.num_verts;
}

void Primlib_3d::emit_position4(bool second, float x, float y, float z, float w) {
    check_initialized(__LINE__);
    if (!openGLStaticData.begun) vertex_fail("openGLStaticData.begin", __LINE__);
    emit(second ? st::POS_1_X : st::POS_0_X_4, {x, y, z, w});
    if (!second) ++openGLStaticData.num_verts;
}

void Primlib_3d::emit_normal(bool second, float x, float y, float z) {
    check_initialized(__LINE__);
    // Unlike the positions, a normal needs no open primitive and leaves the vertex count alone;
    // the same holds for the other attributes below.
    emit(second ? st::NORM_1_X : st::NORM_0_X, {x, y, z});
}

void Primlib_3d::emit_matrix_select(u8 ms0, u8 ms1, u8 ms2, u8 ms3) {
    check_initialized(__LINE__);
    if (!(ms0 < MATRIX_SELECTS && ms1 < MATRIX_SELECTS && ms2 < MATRIX_SELECTS && ms3 < MATRIX_SELECTS))
        vertex_fail("(ms0 < 64) && (ms1 < 64) && (ms2 < 64) && (ms3 < 64)", __LINE__);
    const u8 selects[std::size(PVMS_MATRIX)] = {ms0, ms1, ms2, ms3};
    u32 word = 0;
    // The word is built from zero and sent in one write, since the four selections share a
    // register; all four must therefore be given even if one changes.
    for (u32 k = 0; k < std::size(PVMS_MATRIX); ++k) word = PVMS_MATRIX[k].put(word, selects[k]);
    Primlib::write_register(qrl_3d::SE_VTX_ST_PVMS, word, false);
}

void Primlib_3d::emit_color3(u8 colour, float r, float g, float b) {
    check_initialized(__LINE__);
    // Only three registers are written: colour 2 fills 16, 17 and 18, and the fourth component at
    // 19 keeps its earlier value.
    emit(colour_base(colour, 4, st::CLR_0_R, st::USR_CLR_0_R, __LINE__), {r, g, b});
}

void Primlib_3d::emit_color4(u8 colour, float r, float g, float b, float a) {
    check_initialized(__LINE__);
    emit(colour_base(colour, 4, st::CLR_0_R, st::USR_CLR_0_R, __LINE__), {r, g, b, a});
}

void Primlib_3d::emit_color_packed(u8 colour, u32 packed) {
    check_initialized(__LINE__);
    const u32 index = colour_base(colour, 1, st::CLR_0_PKD, st::USR_CLR_PKD, __LINE__);
    Primlib::write_register(state_register(index), packed, false);
}

namespace {
u32 texture_set(u8 tex_id, int line) {
    if (tex_id >= VERTEX_TEXTURE_SETS) vertex_fail("tex_id < 6", line);
    // Set 5, the last, starts at 60 and ends at 63, just below the point size at 64; a sixth set
    // would run into it. The shorter texcoord forms write only the leading registers of the four.
    return st::TEX_0_S + 4 * tex_id;
}
}  // namespace

void Primlib_3d::emit_texcoord1(u8 tex_id, float s) {
    check_initialized(__LINE__);
    emit(texture_set(tex_id, __LINE__), {s});
}

void Primlib_3d::emit_texcoord2(u8 tex_id, float s, float t) {
    check_initialized(__LINE__);
    emit(texture_set(tex_id, __LINE__), {s, t});
}

void Primlib_3d::emit_texcoord3(u8 tex_id, float s, float t, float r) {
    check_initialized(__LINE__);
    emit(texture_set(tex_id, __LINE__), {s, t, r});
}

void Primlib_3d::emit_texcoord4(u8 tex_id, float s, float t, float r, float q) {
    check_initialized(__LINE__);
    emit(texture_set(tex_id, __LINE__), {s, t, r, q});
}

void Primlib_3d::emit_point_size(float size) {
    check_initialized(__LINE__);
    emit(st::PNT_SPRT_SZ, {size});
}

void Primlib_3d::emit_fog(float fog) {
    check_initialized(__LINE__);
    emit(st::DISC_FOG, {fog});
}

void Primlib_3d::emit_shininess(bool second, float value) {
    check_initialized(__LINE__);
    emit(st::SHININESS_0 + (second ? 1 : 0), {value});
}

void Primlib_3d::emit_blend_weight(u8 bw_id, float weight) {
    check_initialized(__LINE__);
    // Weights occupy 68 to 71, so an id of 4 would land on the second position at 72.
    if (bw_id >= BLEND_WEIGHTS) vertex_fail("bw_id < 4", __LINE__);
    emit(st::BLND_WT_0 + bw_id, {weight});
}
