// The colour buffer the render back end draws into and the six texture units
// of the pixel pipe: each unit's format, size and pitch with its mipmap
// levels, its filter, clamps, level-of-detail bias, offset, border colour and
// control bits, and the eight texture factors.  A unit's registers are found
// by its number once the number has been checked; they all have unit 0's
// layout, whose fields the register rows name.
#include <algorithm>
#include <iterator>

#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace {

constexpr u32 UNITS = 6, FACTORS = 8;

struct UnitRegisters {
    u32 filter, format, offset, size, pitch, format_x, multi_ctl, border;
};
constexpr UnitRegisters UNIT[UNITS] = {
    {PP_TXFILTER_0, PP_TXFORMAT_0, PP_TXOFFSET_0, PP_TEX_SIZE_0, PP_TXPITCH_0, PP_TXFORMAT_X_0, PP_TXMULTI_CTL_0,
     PP_BORDER_COLOR_0},
    {PP_TXFILTER_1, PP_TXFORMAT_1, PP_TXOFFSET_1, PP_TEX_SIZE_1, PP_TXPITCH_1, PP_TXFORMAT_X_1, PP_TXMULTI_CTL_1,
     PP_BORDER_COLOR_1},
    {PP_TXFILTER_2, PP_TXFORMAT_2, PP_TXOFFSET_2, PP_TEX_SIZE_2, PP_TXPITCH_2, PP_TXFORMAT_X_2, PP_TXMULTI_CTL_2,
     PP_BORDER_COLOR_2},
    {PP_TXFILTER_3, PP_TXFORMAT_3, PP_TXOFFSET_3, PP_TEX_SIZE_3, PP_TXPITCH_3, PP_TXFORMAT_X_3, PP_TXMULTI_CTL_3,
     PP_BORDER_COLOR_3},
    {PP_TXFILTER_4, PP_TXFORMAT_4, PP_TXOFFSET_4, PP_TEX_SIZE_4, PP_TXPITCH_4, PP_TXFORMAT_X_4, PP_TXMULTI_CTL_4,
     PP_BORDER_COLOR_4},
    {PP_TXFILTER_5, PP_TXFORMAT_5, PP_TXOFFSET_5, PP_TEX_SIZE_5, PP_TXPITCH_5, PP_TXFORMAT_X_5, PP_TXMULTI_CTL_5,
     PP_BORDER_COLOR_5},
};
constexpr u32 TFACTOR[FACTORS] = {PP_TFACTOR_0, PP_TFACTOR_1, PP_TFACTOR_2, PP_TFACTOR_3,
                                  PP_TFACTOR_4, PP_TFACTOR_5, PP_TFACTOR_6, PP_TFACTOR_7};

// PP_CNTL: one texture enable a unit.
constexpr RegField TEXTURE_ENABLE[UNITS] = {PP_CNTL_TEX_0_ENABLE, PP_CNTL_TEX_1_ENABLE, PP_CNTL_TEX_2_ENABLE,
                                            PP_CNTL_TEX_3_ENABLE, PP_CNTL_TEX_4_ENABLE, PP_CNTL_TEX_5_ENABLE};

constexpr float MIN_LOD_BIAS = -16.0f, MAX_LOD_BIAS = 15.99f, LOD_BIAS_UNITS = 256.0f;
constexpr u32 MAX_TEXTURE_SIZE = 2048, MIP_LEVELS = 16, PITCH_ALIGN = 32;

// The unit's registers, the unit checked with the operation's own text; the
// guarded operations check the initialised state before it.
const UnitRegisters& unit(Primlib_3d& lib, bool guarded, u32 texture, const char* check, int line = __builtin_LINE()) {
    if (guarded) plb3d_expect(lib.getInitialized(), "this->getInitialized()", line);
    plb3d_expect(texture < UNITS, check, line);
    return UNIT[texture];
}
const UnitRegisters& unit(Primlib_3d& lib, u32 texture, const char* check, int line = __builtin_LINE()) {
    return unit(lib, true, texture, check, line);
}

// A byte argument with its sign carried into the bits above it.
u32 byte(i8 v) { return static_cast<u32>(static_cast<i32>(v)); }

// Clamp modes 0-3 stand as they are, 4 and 5 become 6 and 7; the mode is
// compared by its low byte and callers pass no more than 5.
u32 clamp(u32 mode) {
    constexpr u32 FIELD[] = {0, 1, 2, 3, 6, 7};
    const u8 m = static_cast<u8>(mode);
    return m < std::size(FIELD) ? FIELD[m] : m;
}

// The colour format codes of the render back end by surface format.
struct ColourFormat {
    u8 surface, code;
};
constexpr ColourFormat COLOUR_FORMATS[] = {{2, 7}, {3, 9},  {4, 15},  {5, 4},   {6, 3},
                                           {8, 6}, {13, 8}, {15, 12}, {16, 11}, {17, 14}};

// The texture formats by surface format, with whether each is YUV and
// whether it holds alpha.
struct TextureFormat {
    u8 surface, code;
    bool yuv, alpha;
};
constexpr TextureFormat TEXTURE_FORMATS[] = {
    {2, 2, false, false},   {3, 0, false, false},   {4, 5, false, true},    {5, 4, false, false},
    {6, 3, false, true},    {8, 6, false, true},    {9, 7, false, true},    {13, 8, true, false},
    {15, 11, true, false},  {16, 10, true, false},  {17, 9, true, false},   {18, 1, false, true},
    {19, 12, false, false}, {20, 14, false, true},  {21, 15, false, true},  {22, 16, false, false},
    {23, 17, false, false}, {24, 18, false, false}, {26, 19, false, false}, {27, 20, false, false},
    {31, 21, false, false}, {32, 22, false, true},  {33, 23, false, false}, {34, 26, false, false},
    {35, 27, false, false}, {41, 24, false, false}, {43, 25, false, true},
};

const TextureFormat& texture_format(u8 surface) {
    for (const TextureFormat& f : TEXTURE_FORMATS)
        if (f.surface == surface) return f;
    QRL_assert_failed("0", "plb3d", __LINE__);
}

// What the colour buffer in RB3D_CNTL's shadow makes of a texture's YUV
// flag: RGB buffers keep it, a YUV buffer takes only YUV textures and
// converts nothing; any other code is no colour buffer the texture can go to.
bool yuv_conversion(bool yuv) {
    switch (RB3D_CNTL_COLOR_FORMAT.get(reg3d_shadow(RB3D_CNTL).word)) {
        case 3:
        case 4:
        case 6:
        case 7:
        case 9:
        case 15:
            return yuv;
        case 11:
        case 12:
        case 14:
            plb3d_expect(yuv, "yuv");
            return false;
        default:
            plb3d_expect(false, "0");
            return false;
    }
}

// A texture whose size is not two powers of two is read by rows of the
// pitch, in bytes rounded up to 32; the register holds that less 32.
struct Pitch {
    u32 bytes, value;
};
Pitch texture_pitch(u8 format, u32 width, u32 tex_pitch) {
    const u32 bytes = (tex_pitch != 0 ? tex_pitch : width) * (Primlib::format_bpp(format) / 8);
    return {bytes, (bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN - PITCH_ALIGN};
}

}  // namespace

// Offset and pitch lose their low bits with a warning; the surface format
// is checked before anything is written.
void Primlib_3d::set_color_buffer(u32 offset, u32 pitch, u8 format) {
    check_initialized(__LINE__);
    const ColourFormat* colour = nullptr;
    for (const ColourFormat& c : COLOUR_FORMATS)
        if (c.surface == format) colour = &c;
    plb3d_expect(colour != nullptr, "0");
    if ((offset & 0xF) != 0)
        Primlib::print("\nWARNING: Destination is not on a 16-byte boundary. Lsbs will be truncated\n");
    if ((pitch & 7) != 0)
        Primlib::print("\nWARNING: Destination is not on an 8-byte boundary. Lsbs will be truncated\n");
    reg3d_set(qrl_idct::RB3D_COLOROFFSET, {{RB3D_COLOROFFSET_OFFSET, offset >> 4}});
    reg3d_set(qrl_idct::RB3D_COLORPITCH, {{RB3D_COLORPITCH_PITCH, pitch >> 3}});
    reg3d_set(RB3D_CNTL, {{RB3D_CNTL_COLOR_FORMAT, colour->code}});
}

void Primlib_3d::set_texture_stroute(u32 texture, i8 stroute) {
    const UnitRegisters& u = unit(*this, texture, "texture < 6");
    plb3d_expect(stroute < 6, "stroute < 6");
    reg3d_set(u.format, {{PP_TXFORMAT_0_STROUTE, byte(stroute)}});
}

void Primlib_3d::set_txfilter_b30(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture<6").filter, {{PP_TXFILTER_0_BIT_30, on}});
}
void Primlib_3d::set_txformat_b27(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture<6").format, {{PP_TXFORMAT_0_BIT_27, on}});
}
void Primlib_3d::set_txmulti_ctl_b0(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture<6").multi_ctl, {{PP_TXMULTI_CTL_0_BIT_0, on}});
}
void Primlib_3d::set_txformat_x_bits16_18(u32 texture, u8 value) {
    reg3d_set(unit(*this, texture, "texture<6").format_x, {{PP_TXFORMAT_X_0_BITS_16_18, value}});
}
// The same bit as slot 77; both stay in the table.
void Primlib_3d::set_txmulti_ctl_b0_dup(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture<6").multi_ctl, {{PP_TXMULTI_CTL_0_BIT_0, on}});
}
void Primlib_3d::set_txmulti_ctl_b1(u32 texture, u8 value) {
    reg3d_set(unit(*this, texture, "texture<6").multi_ctl, {{PP_TXMULTI_CTL_0_BITS_1_3, value}});
}
void Primlib_3d::set_txmulti_stroute(u32 texture, i8 stroute) {
    const UnitRegisters& u = unit(*this, texture, "texture < 6");
    plb3d_expect(stroute < 6, "stroute < 6");
    reg3d_set(u.multi_ctl, {{PP_TXMULTI_CTL_0_STROUTE, byte(stroute)}});
}
void Primlib_3d::set_txmulti_ctl_b24(u32 texture, u8 value) {
    reg3d_set(unit(*this, texture, "texture < 6").multi_ctl, {{PP_TXMULTI_CTL_0_BITS_24_26, value}});
}

// The bias in 1/256 units, truncated toward zero, as a 13-bit two's
// complement number.
void Primlib_3d::set_texture_lod_bias(u32 texture, float bias) {
    const UnitRegisters& u = unit(*this, texture, "texture<6");
    const float minval = MIN_LOD_BIAS, maxval = MAX_LOD_BIAS;
    plb3d_expect(bias >= minval && bias <= maxval, "bias >= minval && bias <= maxval");
    const i32 units = static_cast<i32>(bias * LOD_BIAS_UNITS);
    reg3d_set(u.format_x, {{PP_TXFORMAT_X_0_LOD_BIAS, static_cast<u32>(units)}});
}

void Primlib_3d::set_tex_size_b30(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture < 6").size, {{PP_TEX_SIZE_0_BIT_30, on}});
}
void Primlib_3d::set_tex_size_b31(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture < 6").size, {{PP_TEX_SIZE_0_BIT_31, on}});
}

void Primlib_3d::set_texture_filter(u32 texture, u8 enable, u8 code) {
    reg3d_set(unit(*this, texture, "texture<6").filter,
              {{PP_TXFILTER_0_FILTER_ENABLE, enable != 0}, {PP_TXFILTER_0_FILTER_CODE, code}});
}

void Primlib_3d::set_texture_clamp(u32 texture, u32 s_mode, u32 t_mode) {
    reg3d_set(unit(*this, texture, "texture<6").filter,
              {{PP_TXFILTER_0_CLAMP_S, clamp(s_mode)}, {PP_TXFILTER_0_CLAMP_T, clamp(t_mode)}});
}
void Primlib_3d::set_texture_clamp_str(u32 texture, u32 s_mode, u32 t_mode, u32 r_mode) {
    const UnitRegisters& u = unit(*this, texture, "texture<6");
    reg3d_set(u.filter, {{PP_TXFILTER_0_CLAMP_S, clamp(s_mode)}, {PP_TXFILTER_0_CLAMP_T, clamp(t_mode)}});
    reg3d_set(u.format_x, {{PP_TXFORMAT_X_0_CLAMP_R, clamp(r_mode)}});
}

// A texture of two powers of two is described by its log2 sizes; any other,
// or one whose pitch is forced, by its size and pitch, and with mipmaps by
// its log2 sizes rounded up.  The pitch register takes the value without
// its shadow.
void Primlib_3d::set_texture(u32 texture, i8 format, u32 width, u32 height, u8 mipmap, u32 maxmip_level, u8 force_pitch,
                             u32 tex_pitch) {
    const UnitRegisters& u = unit(*this, texture, "texture<6");
    plb3d_expect(width <= MAX_TEXTURE_SIZE, "width <= 2048");
    plb3d_expect(height <= MAX_TEXTURE_SIZE, "height <= 2048");
    if (mipmap == 1) {
        if (maxmip_level >= MIP_LEVELS) maxmip_level = std::max(this->floor_log2(width), this->floor_log2(height));
    } else {
        maxmip_level = 0;
    }
    plb3d_expect(maxmip_level < MIP_LEVELS, "maxmip_level < 16");
    const u8 surface = static_cast<u8>(format);
    const bool pow2 = is_pow2(width) && is_pow2(height) && force_pitch == 0;
    Pitch pitch{0, 0};
    if (!pow2) {
        pitch = texture_pitch(surface, width, tex_pitch);
        if (pitch.bytes % PITCH_ALIGN != 0) Primlib::print(" *** tex_pitch = %u ***\n", pitch.value);
    }
    const TextureFormat& f = texture_format(surface);
    const bool yuv = yuv_conversion(f.yuv);

    reg3d_insert(u.format, {{PP_TXFORMAT_0_FORMAT, f.code}});
    reg3d_insert(u.filter, {{PP_TXFILTER_0_YUV_CONVERSION, yuv}});
    reg3d_insert(u.format, {{PP_TXFORMAT_0_ALPHA_PRESENT, f.alpha}});
    if (pow2) {
        reg3d_insert(u.format, {{PP_TXFORMAT_0_LOG2_WIDTH, this->floor_log2(width)},
                                {PP_TXFORMAT_0_LOG2_HEIGHT, this->floor_log2(height)}});
        reg3d_insert(u.filter, {{PP_TXFILTER_0_MAX_MIP_LEVEL, maxmip_level}});
        reg3d_insert(u.format, {{PP_TXFORMAT_0_EXPLICIT_SIZE, 0}});
    } else {
        reg3d_insert(u.filter, {{PP_TXFILTER_0_MAX_MIP_LEVEL, maxmip_level}});
        reg3d_insert(u.format, {{PP_TXFORMAT_0_EXPLICIT_SIZE, 1}});
        reg3d_set(u.size, {{PP_TEX_SIZE_0_WIDTH, width - 1}, {PP_TEX_SIZE_0_HEIGHT, height - 1}});
        Primlib::write_register(u.pitch, pitch.value, false);
        if (mipmap == 1)
            reg3d_insert(u.format,
                         {{PP_TXFORMAT_0_LOG2_WIDTH, log2_ceil(width)}, {PP_TXFORMAT_0_LOG2_HEIGHT, log2_ceil(height)}});
    }
    reg3d_write(u.format);
    reg3d_write(u.filter);
}

void Primlib_3d::set_txformat_b5(u32 texture, bool on) {
    reg3d_set(unit(*this, texture, "texture<6").format, {{PP_TXFORMAT_0_BIT_5, on}});
}

void Primlib_3d::set_texture_enable(u32 texture, bool on) {
    unit(*this, texture, "texture <6");
    reg3d_set(PP_CNTL, {{TEXTURE_ENABLE[texture], on}});
}

// The offset in 32-byte units; its low five bits are dropped.
void Primlib_3d::set_texture_offset(u32 texture, u32 offset) {
    reg3d_set(unit(*this, texture, "texture < 6").offset, {{PP_TXOFFSET_0_OFFSET, offset >> 5}});
}

void Primlib_3d::set_txpitch_b30(u32 texture, u8 value) {
    reg3d_set(unit(*this, texture, "texture < 6").pitch, {{PP_TXPITCH_0_BITS_30_31, value}});
}

// The border-colour mode in the filter, then the colour itself.
void Primlib_3d::set_texture_border_color(u32 texture, u8 mode, u32 colour) {
    const UnitRegisters& u = unit(*this, false, texture, "texture<6");
    plb3d_expect(mode <= 1, "0");
    reg3d_set(u.filter, {{PP_TXFILTER_0_BORDER_MODE, mode}});
    Primlib::write_register(u.border, colour, false);
}

void Primlib_3d::set_txfilter_b5(u32 texture, u32 mode) {
    const UnitRegisters& u = unit(*this, texture, "texture<6");
    plb3d_expect(static_cast<u8>(mode) <= 4, "0");
    reg3d_set(u.filter, {{PP_TXFILTER_0_FILTER_MODE, mode}});
}

void Primlib_3d::set_texture_factor(u32 texture, u32 colour) {
    plb3d_expect(texture < FACTORS, "texture<8");
    Primlib::write_register(TFACTOR[texture], colour, false);
}

// The factor signs are only on the Hesper and Ilmar families.
void Primlib_3d::set_texture_factor_sign(u32 value) {
    if (on_hesper_ilmar()) Primlib::write_register(PP_TFACTOR_SIGN, value, false);
}
