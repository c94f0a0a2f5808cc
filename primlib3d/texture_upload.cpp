// Mip-mapped textures into card memory, plain and tiled; the six faces of
// cube textures (their offsets, the offsets' control bits and their sizes);
// single control bits of the texture units; the fog mode and fog table; the
// chroma key; single bits of PP_CNTL and PP_MISC; and the operations that
// keep their places in the slot order and do nothing.
//
// Most of these work before the library is initialised; those that ask say
// so.  Texture uploads write card memory at once and wait for nothing.
#include <cstdlib>

#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;

namespace {

constexpr u32 UNITS = 6, FACES = 6;

struct UnitRegisters {
    u32 filter, format, format_x, offset, cubic_faces;
};
constexpr UnitRegisters UNIT[UNITS] = {
    {PP_TXFILTER_0, PP_TXFORMAT_0, PP_TXFORMAT_X_0, PP_TXOFFSET_0, PP_CUBIC_FACES_0},
    {PP_TXFILTER_1, PP_TXFORMAT_1, PP_TXFORMAT_X_1, PP_TXOFFSET_1, PP_CUBIC_FACES_1},
    {PP_TXFILTER_2, PP_TXFORMAT_2, PP_TXFORMAT_X_2, PP_TXOFFSET_2, PP_CUBIC_FACES_2},
    {PP_TXFILTER_3, PP_TXFORMAT_3, PP_TXFORMAT_X_3, PP_TXOFFSET_3, PP_CUBIC_FACES_3},
    {PP_TXFILTER_4, PP_TXFORMAT_4, PP_TXFORMAT_X_4, PP_TXOFFSET_4, PP_CUBIC_FACES_4},
    {PP_TXFILTER_5, PP_TXFORMAT_5, PP_TXFORMAT_X_5, PP_TXOFFSET_5, PP_CUBIC_FACES_5},
};
// Faces 1-5 of unit n: PP_CUBIC_OFFSET_Fk_n, four bytes a face, 0x18 a unit.
constexpr u32 CUBIC_OFFSET_UNIT_STEP = 0x18;
static_assert(PP_CUBIC_OFFSET_F1_0 + 4 * 4 + 5 * CUBIC_OFFSET_UNIT_STEP == 0x2D8C);
static_assert(PP_CUBIC_OFFSET_F1_0 - 4 + 3 * CUBIC_OFFSET_UNIT_STEP == PP_TXOFFSET_3, "face 0 sits before face 1");

// A face offset register: control bits 0-1, 2 and 3-4, the offset in 32-byte units from bit 5.
constexpr u32 FACE_B0 = 0, FACE_B2 = 2, FACE_B3 = 3, FACE_OFFSET = 5, OFFSET_UNIT_BITS = 5;
// PP_TXFILTER_n, PP_TXFORMAT_n, PP_TXFORMAT_X_n bits.
constexpr u32 FILTER_B21 = 21, FORMAT_B28 = 28, FORMAT_B29 = 29, FORMAT_X_B16 = 16;
// PP_CNTL (PIPE_*), PP_MISC and PP_FOG_COLOR bits.
constexpr u32 PIPE_B10 = 10, PIPE_B19 = 19, PIPE_B23 = 23;
constexpr u32 MISC_VALUE = 0, MISC_CODE = 8, MISC_B16 = 16, MISC_B18 = 18, MISC_B24 = 24, MISC_CODES = 8;
constexpr u32 FOG_ON = 24, FOG_MODE = 25;

// A face's size: log2 of width and height, a nibble each, width below.
struct FaceSize {
    bool in_format;  // PP_TXFORMAT of the unit, else PP_CUBIC_FACES
    u32 width_shift;
};
constexpr FaceSize FACE_SIZE[FACES] = {{true, 8}, {false, 0}, {false, 8}, {false, 16}, {false, 24}, {true, 16}};
constexpr u32 MAX_LOG2 = 12;

constexpr u32 MAX_TEXTURE_SIZE = 2048;
// Mip levels keep their rows at least 32 bytes apart.
constexpr u32 MIN_ROW_BYTES = 32;

const UnitRegisters& unit(u32 texture, int line) {
    plb3d_expect(texture < UNITS, "texture<6", line);
    return UNIT[texture];
}

// The face's offset register: the unit's own for face 0.  The initialised
// state is asked first, then the face, then the texture.
u32 face_register(Primlib_3d& lib, u32 texture, u32 face, int line) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    plb3d_expect(face < FACES, "face < 6", line);
    plb3d_expect(texture < UNITS, "texture<6", line);
    if (face == 0) return UNIT[texture].offset;
    return PP_CUBIC_OFFSET_F1_0 + 4 * (face - 1) + CUBIC_OFFSET_UNIT_STEP * texture;
}

void expect_texture_size(u32 width, u32 height, int line) {
    plb3d_expect((width & -(int)width) == width, "(width & -(int)width) == width", line);
    plb3d_expect((height & -(int)height) == height, "(height & -(int)height) == height", line);
    plb3d_expect((width >= 1) && (width <= MAX_TEXTURE_SIZE), "(width >= 1) && (width <= 2048)", line);
    plb3d_expect((height >= 1) && (height <= MAX_TEXTURE_SIZE), "(height >= 1) && (height <= 2048)", line);
}

// The next mip level is half as wide and high, never below 1.
void halve(u32& width, u32& height) {
    if (width >= 2) width /= 2;
    if (height >= 2) height /= 2;
}

}  // namespace

void Primlib_3d::set_txfilter0_b21(bool on) { reg3d_set(PP_TXFILTER_0, {{FILTER_B21, 1, on}}); }
// The texture is checked before the initialised state.
void Primlib_3d::set_txfilter_b21(u32 texture, bool on) {
    const UnitRegisters& u = unit(texture, __LINE__);
    check_initialized(__LINE__);
    reg3d_set(u.filter, {{FILTER_B21, 1, on}});
}

u32 Primlib_3d::upload_texture(u32 address, u8 format, u32 width, u32 height, u32 count, ...) {
    va_list images;
    va_start(images, count);
    const u32 next = upload_texture_va(address, format, width, height, count, images);
    va_end(images);
    return next;
}

// Each level at a pitch of at least 32 bytes, the pitch halving with the
// level while a row takes more than that.
u32 Primlib_3d::upload_texture_va(u32 address, u8 format, u32 width, u32 height, u32 count, va_list images) {
    expect_texture_size(width, height, __LINE__);
    const u32 bytes = Primlib::format_bpp(format) / 8;
    u32 pitch = MIN_ROW_BYTES / bytes;
    if (width > pitch) pitch = width;
    for (u32 level = 0; level < count; ++level) {
        const void* image = va_arg(images, const void*);
        Primlib::write_block(address, pitch, 0u, 0u, width, height, format, image, width * height, 1);
        address += pitch * bytes * height;
        halve(width, height);
        if (pitch * bytes > MIN_ROW_BYTES) pitch /= 2;
    }
    return address;
}

// Each level as the tiling gives it back; the address that follows the
// last level is not returned.
u32 Primlib_3d::upload_tiled_texture(u32 address, u8 format, u32 width, u32 height, u32 count,
                                      const void* const* images, u8 utile_mode, u8 macro) {
    expect_texture_size(width, height, __LINE__);
    plb3d_expect(utile_mode != Primlib::MICRO_OPTIMIZED, "utile_mode != Primlib::MICRO_OPTIMIZED");
    for (u32 level = 0; level < count; ++level) {
        TiledData t{};
        Primlib::tile_data(images[level], width, width, height, t, format, macro != 0, utile_mode != 0, utile_mode);
        Primlib::write_block(address, t.pitch, 0u, 0u, t.width, t.height, format, t.data, t.height * t.pitch, 1);
        std::free(t.data);
        address += Primlib::format_bpp(format) / 8 * t.pitch * t.height;
        halve(width, height);
    }
    return count;
}

// Bit 10 is set whatever the byte says.
void Primlib_3d::set_pp_cntl_b10(u8) { reg3d_set(PP_CNTL, {{PIPE_B10, 1, 1}}); }

// They keep their places among the operations and do nothing.
void Primlib_3d::set_noop_flag197(bool) {}
void Primlib_3d::set_noop_flag198(bool) {}
void Primlib_3d::set_noop_flag200(bool) {}
void Primlib_3d::set_noop_flag201(bool) {}
void Primlib_3d::check_id(u32 id) { plb3d_expect(id < 0x1000000, "id < 0x1000000"); }

void Primlib_3d::set_txformat_b29(u32 texture, bool on) {
    reg3d_set(unit(texture, __LINE__).format, {{FORMAT_B29, 1, on}});
}
void Primlib_3d::set_pp_misc_b16(bool on, u8 value) { reg3d_set(PP_MISC, {{MISC_B18, 1, on}, {MISC_B16, 2, value}}); }
void Primlib_3d::set_chroma_color(u32 value) { reg3d_set(PP_CHROMA_COLOR, {{0, 32, value}}); }
// Written whole; it keeps no shadow.
void Primlib_3d::set_chroma_mask(u32 value) { Primlib::write_register(PP_CHROMA_MASK, value, false); }
void Primlib_3d::set_txoffset_b0(u32 texture, u8 value) {
    reg3d_set(unit(texture, __LINE__).offset, {{FACE_B0, 2, value}});
}
void Primlib_3d::set_txoffset_b3(u32 texture, u8 value) {
    reg3d_set(unit(texture, __LINE__).offset, {{FACE_B3, 2, value}});
}
void Primlib_3d::set_txoffset_b2(u32 texture, bool on) {
    reg3d_set(unit(texture, __LINE__).offset, {{FACE_B2, 1, on}});
}
void Primlib_3d::set_fog_mode(bool on, u8 mode) { reg3d_set(PP_FOG_COLOR, {{FOG_ON, 1, on}, {FOG_MODE, 3, mode}}); }
void Primlib_3d::set_fog_table_index(u8 index) { reg3d_set(PP_FOG_TABLE_INDEX, {{0, 8, index}}); }
void Primlib_3d::write_fog_table_data(u8 value) { reg3d_set(PP_FOG_TABLE_DATA, {{0, 8, value}}); }
// The value first, then the code; a code above 7 writes nothing.
void Primlib_3d::set_pp_misc_b0(u8 value, u8 code) {
    reg3d_insert(PP_MISC, {{MISC_VALUE, 8, value}});
    plb3d_expect(code < MISC_CODES, "0");
    reg3d_set(PP_MISC, {{MISC_CODE, 3, code}});
}
void Primlib_3d::set_pp_cntl_b23(bool on) { reg3d_set(PP_CNTL, {{PIPE_B23, 1, on}}); }
void Primlib_3d::set_txformat_b28(u32 texture, bool on) {
    reg3d_set(unit(texture, __LINE__).format, {{FORMAT_B28, 1, on}});
}
// Any non-zero flag stores 1 in the three bits.
void Primlib_3d::set_txformat_x_b16(u32 texture, u8 flag) {
    reg3d_set(unit(texture, __LINE__).format_x, {{FORMAT_X_B16, 3, flag != 0 ? 1u : 0u}});
}

void Primlib_3d::set_cube_face_size(u32 texture, u32 face, u32 log2_w, u32 log2_h) {
    const UnitRegisters& u = unit(texture, __LINE__);
    plb3d_expect(face < FACES, "face < 6");
    plb3d_expect(log2_h < MAX_LOG2, "log2_h < 12");
    plb3d_expect(log2_w < MAX_LOG2, "log2_w < 12");
    const FaceSize& f = FACE_SIZE[face];
    reg3d_set(f.in_format ? u.format : u.cubic_faces, {{f.width_shift, 4, log2_w}, {f.width_shift + 4, 4, log2_h}});
}
void Primlib_3d::set_pp_misc_b24(bool on) { reg3d_set(PP_MISC, {{MISC_B24, 1, on}}); }

void Primlib_3d::set_cube_face_offset(u32 texture, u32 face, u32 offset) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{FACE_OFFSET, 32 - FACE_OFFSET, offset >> OFFSET_UNIT_BITS}});
}
void Primlib_3d::set_cube_face_offset_b0(u32 texture, u32 face, u8 value) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{FACE_B0, 2, value}});
}
void Primlib_3d::set_cube_face_offset_b3(u32 texture, u32 face, u8 value) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{FACE_B3, 2, value}});
}
void Primlib_3d::set_cube_face_offset_b2(u32 texture, u32 face, bool on) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{FACE_B2, 1, on}});
}

void Primlib_3d::set_pp_cntl_b19(bool on) { set_fields(PP_CNTL, {{PIPE_B19, 1, on}}); }
