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
using namespace qrl_field;

namespace {

constexpr u32 UPLOAD_UNITS = 6, FACES = 6;

struct UploadUnitRegisters {
    u32 filter, format, format_x, offset, cubic_faces;
};
constexpr UploadUnitRegisters UPLOAD_UNIT[UPLOAD_UNITS] = {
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

// Every face offset register has PP_TXOFFSET_0's layout: control bits
// 0-1, 2 and 3-4, the offset in 32-byte units above them.
constexpr u32 OFFSET_UNIT_BITS = 5;
// The PP_MISC codes it takes.
constexpr u32 MISC_CODES = 8;

// A face's size: log2 of width and height, in the unit's PP_TXFORMAT or
// its PP_CUBIC_FACES (unit 0's layouts).
struct FaceSize {
    bool in_format;  // PP_TXFORMAT of the unit, else PP_CUBIC_FACES
    RegField log2_width, log2_height;
};
constexpr FaceSize FACE_SIZE[FACES] = {
    {true, PP_TXFORMAT_0_LOG2_WIDTH, PP_TXFORMAT_0_LOG2_HEIGHT},
    {false, PP_CUBIC_FACES_0_FACE_1_LOG2_WIDTH, PP_CUBIC_FACES_0_FACE_1_LOG2_HEIGHT},
    {false, PP_CUBIC_FACES_0_FACE_2_LOG2_WIDTH, PP_CUBIC_FACES_0_FACE_2_LOG2_HEIGHT},
    {false, PP_CUBIC_FACES_0_FACE_3_LOG2_WIDTH, PP_CUBIC_FACES_0_FACE_3_LOG2_HEIGHT},
    {false, PP_CUBIC_FACES_0_FACE_4_LOG2_WIDTH, PP_CUBIC_FACES_0_FACE_4_LOG2_HEIGHT},
    {true, PP_TXFORMAT_0_FACE_5_LOG2_WIDTH, PP_TXFORMAT_0_FACE_5_LOG2_HEIGHT}};
constexpr u32 MAX_LOG2 = 12;

constexpr u32 UPLOAD_MAX_TEXTURE_SIZE = 2048;
// Mip levels keep their rows at least 32 bytes apart.
constexpr u32 MIN_ROW_BYTES = 32;

const UploadUnitRegisters& unit(u32 texture, int line) {
    plb3d_expect(texture < UPLOAD_UNITS, "texture<6", line);
    return UPLOAD_UNIT[texture];
}

// The face's offset register: the unit's own for face 0.  The initialised
// state is asked first, then the face, then the texture.
u32 face_register(Primlib_3d& lib, u32 texture, u32 face, int line) {
    plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    plb3d_expect(face < FACES, "face < 6", line);
    plb3d_expect(texture < UPLOAD_UNITS, "texture<6", line);
    if (face == 0) return UPLOAD_UNIT[texture].offset;
    return PP_CUBIC_OFFSET_F1_0 + 4 * (face - 1) + CUBIC_OFFSET_UNIT_STEP * texture;
}

void expect_texture_size(u32 width, u32 height, int line) {
    plb3d_expect((width & -(int)width) == width, "(width & -(int)width) == width", line);
    plb3d_expect((height & -(int)height) == height, "(height & -(int)height) == height", line);
    plb3d_expect((width >= 1) && (width <= UPLOAD_MAX_TEXTURE_SIZE), "(width >= 1) && (width <= 2048)", line);
    plb3d_expect((height >= 1) && (height <= UPLOAD_MAX_TEXTURE_SIZE), "(height >= 1) && (height <= 2048)", line);
}

// The next mip level is half as wide and high, never below 1.
void halve(u32& width, u32& height) {
    if (width >= 2) width /= 2;
    if (height >= 2) height /= 2;
}

}  // namespace

void Primlib_3d::set_txfilter0_b21(bool on) { reg3d_set(PP_TXFILTER_0, {{PP_TXFILTER_0_BIT_21, on}}); }
// The texture is checked before the initialised state.
void Primlib_3d::set_txfilter_b21(u32 texture, bool on) {
    const UploadUnitRegisters& u = unit(texture, __LINE__);
    check_initialized(__LINE__);
    reg3d_set(u.filter, {{PP_TXFILTER_0_BIT_21, on}});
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
void Primlib_3d::set_pp_cntl_b10(u8) { reg3d_set(PP_CNTL, {{PP_CNTL_BIT_10, 1}}); }

// They keep their places among the operations and do nothing.
void Primlib_3d::set_noop_flag197(bool) {}
void Primlib_3d::set_noop_flag198(bool) {}
void Primlib_3d::set_noop_flag200(bool) {}
void Primlib_3d::set_noop_flag201(bool) {}
void Primlib_3d::check_id(u32 id) { plb3d_expect(id < 0x1000000, "id < 0x1000000"); }

void Primlib_3d::set_txformat_b29(u32 texture, bool on) {
    reg3d_set(unit(texture, __LINE__).format, {{PP_TXFORMAT_0_BIT_29, on}});
}
void Primlib_3d::set_pp_misc_b16(bool on, u8 value) {
    reg3d_set(PP_MISC, {{PP_MISC_BIT_18, on}, {PP_MISC_BITS_16_17, value}});
}
void Primlib_3d::set_chroma_color(u32 value) { reg3d_set_word(PP_CHROMA_COLOR, value); }
// Written whole; it keeps no shadow.
void Primlib_3d::set_chroma_mask(u32 value) { Primlib::write_register(PP_CHROMA_MASK, value, false); }
void Primlib_3d::set_txoffset_b0(u32 texture, u8 value) {
    reg3d_set(unit(texture, __LINE__).offset, {{PP_TXOFFSET_0_BITS_0_1, value}});
}
void Primlib_3d::set_txoffset_b3(u32 texture, u8 value) {
    reg3d_set(unit(texture, __LINE__).offset, {{PP_TXOFFSET_0_BITS_3_4, value}});
}
void Primlib_3d::set_txoffset_b2(u32 texture, bool on) {
    reg3d_set(unit(texture, __LINE__).offset, {{PP_TXOFFSET_0_BIT_2, on}});
}
void Primlib_3d::set_fog_mode(bool on, u8 mode) {
    reg3d_set(PP_FOG_COLOR, {{PP_FOG_COLOR_FOG_ON, on}, {PP_FOG_COLOR_FOG_MODE, mode}});
}
void Primlib_3d::set_fog_table_index(u8 index) { reg3d_set(PP_FOG_TABLE_INDEX, {{PP_FOG_TABLE_INDEX_INDEX, index}}); }
void Primlib_3d::write_fog_table_data(u8 value) { reg3d_set(PP_FOG_TABLE_DATA, {{PP_FOG_TABLE_DATA_DATA, value}}); }
// The value first, then the code; a code above 7 writes nothing.
void Primlib_3d::set_pp_misc_b0(u8 value, u8 code) {
    reg3d_insert(PP_MISC, {{PP_MISC_VALUE, value}});
    plb3d_expect(code < MISC_CODES, "0");
    reg3d_set(PP_MISC, {{PP_MISC_CODE, code}});
}
void Primlib_3d::set_pp_cntl_b23(bool on) { reg3d_set(PP_CNTL, {{PP_CNTL_BIT_23, on}}); }
void Primlib_3d::set_txformat_b28(u32 texture, bool on) {
    reg3d_set(unit(texture, __LINE__).format, {{PP_TXFORMAT_0_BIT_28, on}});
}
// Any non-zero flag stores 1 in the three bits.
void Primlib_3d::set_txformat_x_b16(u32 texture, u8 flag) {
    reg3d_set(unit(texture, __LINE__).format_x, {{PP_TXFORMAT_X_0_BITS_16_18, flag != 0 ? 1u : 0u}});
}

void Primlib_3d::set_cube_face_size(u32 texture, u32 face, u32 log2_w, u32 log2_h) {
    const UploadUnitRegisters& u = unit(texture, __LINE__);
    plb3d_expect(face < FACES, "face < 6");
    plb3d_expect(log2_h < MAX_LOG2, "log2_h < 12");
    plb3d_expect(log2_w < MAX_LOG2, "log2_w < 12");
    const FaceSize& f = FACE_SIZE[face];
    reg3d_set(f.in_format ? u.format : u.cubic_faces, {{f.log2_width, log2_w}, {f.log2_height, log2_h}});
}
void Primlib_3d::set_pp_misc_b24(bool on) { reg3d_set(PP_MISC, {{PP_MISC_BIT_24, on}}); }

void Primlib_3d::set_cube_face_offset(u32 texture, u32 face, u32 offset) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{PP_TXOFFSET_0_OFFSET, offset >> OFFSET_UNIT_BITS}});
}
void Primlib_3d::set_cube_face_offset_b0(u32 texture, u32 face, u8 value) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{PP_TXOFFSET_0_BITS_0_1, value}});
}
void Primlib_3d::set_cube_face_offset_b3(u32 texture, u32 face, u8 value) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{PP_TXOFFSET_0_BITS_3_4, value}});
}
void Primlib_3d::set_cube_face_offset_b2(u32 texture, u32 face, bool on) {
    reg3d_set(face_register(*this, texture, face, __LINE__), {{PP_TXOFFSET_0_BIT_2, on}});
}

void Primlib_3d::set_pp_cntl_b19(bool on) { set_fields(PP_CNTL, {{PP_CNTL_BIT_19, on}}); }
