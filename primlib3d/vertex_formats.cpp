// Vertex formats and programmable streams: the four format-word setters,
// which return the dwords the described part of a vertex takes, the
// stream-enable bit of SE_VF_CNTL and the stream-control registers.
#include "inc/primlib_3d.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

namespace {

// F0 words (SE_VTX_FMT_0 and SE_TCL_OUTPUT_VTX_FMT_0).
constexpr u32 BLEND_WEIGHTS_SHIFT = 2, BLEND_WEIGHTS_WIDTH = 3, MAX_BLEND_WEIGHTS = 4;
constexpr u32 COLOURS = 8, COLOUR_SHIFT = 11, COLOUR_WIDTH = 2;
// F1 words: a 3-bit coordinate count per texture set; sets 0-5 are kept.
constexpr u32 TEXTURE_SETS = 6, TEXTURE_WIDTH = 3, MAX_COORDINATES = 4;
// SE_VF_CNTL's stream-enable bit; the stream-control registers, two
// streams each (the odd one in the high half).
constexpr u32 VF_STREAMS_BIT = 10;
constexpr u32 STREAMS = 16, STREAM_HALF = 16, MAX_STREAM_TYPE = 9;

u32 bit(u32 w, u32 b) { return w >> b & 1; }

// The fields an F0 word copies into its register's shadow, and the dwords it describes.
u32 set_f0(u32 reg, u32 f0) {
    const u32 weights = f0 >> BLEND_WEIGHTS_SHIFT & 7;
    if (weights <= MAX_BLEND_WEIGHTS) reg3d_insert(reg, {{BLEND_WEIGHTS_SHIFT, BLEND_WEIGHTS_WIDTH, weights}});
    reg3d_insert(reg, {{0, 2, f0}, {5, 6, f0 >> 5}, {COLOUR_SHIFT, COLOURS * COLOUR_WIDTH, f0 >> COLOUR_SHIFT},
                       {28, 4, f0 >> 28}});
    reg3d_write(reg);
    const u32 colour_dwords[4] = {0, 1, 3, 4};
    u32 n = 2 + bit(f0, 0) + bit(f0, 1) + (weights <= MAX_BLEND_WEIGHTS ? weights : 0) + bit(f0, 5) +
            3 * bit(f0, 6) + bit(f0, 7) + bit(f0, 8) + bit(f0, 9) + bit(f0, 10) + 2 * bit(f0, 28) + bit(f0, 29) +
            bit(f0, 30) + 3 * bit(f0, 31);
    for (u32 c = 0; c < COLOURS; ++c) n += colour_dwords[f0 >> (COLOUR_SHIFT + COLOUR_WIDTH * c) & 3];
    return n;
}

// Texture sets 0-5 of an F1 word: a count of 5-7 leaves its field and counts nothing.
u32 set_f1(u32 reg, u32 f1) {
    u32 n = 0;
    for (u32 t = 0; t < TEXTURE_SETS; ++t) {
        const u32 count = f1 >> (TEXTURE_WIDTH * t) & 7;
        if (count > MAX_COORDINATES) continue;
        reg3d_insert(reg, {{TEXTURE_WIDTH * t, TEXTURE_WIDTH, count}});
        n += count;
    }
    reg3d_write(reg);
    return n;
}

}  // namespace

u32 Primlib_3d::set_vertex_format(u32 format) {
    check_initialized(__LINE__);
    return set_f0(qrl_3d::SE_VTX_FMT_0, format);
}

u32 Primlib_3d::set_vertex_format_1(u32 format) {
    check_initialized(__LINE__);
    return set_f1(qrl_3d::SE_VTX_FMT_1, format);
}

void Primlib_3d::set_output_vertex_format_0(u32 format) {
    check_initialized(__LINE__);
    set_f0(qrl_3d::SE_TCL_OUTPUT_VTX_FMT_0, format);
}

void Primlib_3d::set_output_vertex_format_1(u32 format) {
    check_initialized(__LINE__);
    set_f1(qrl_3d::SE_TCL_OUTPUT_VTX_FMT_1, format);
}

// Takes effect with the next write of SE_VF_CNTL by a draw.
void Primlib_3d::set_prog_stream_enable(bool on) {
    set_fields_shadow_only(qrl_3d::SE_VF_CNTL, {{VF_STREAMS_BIT, 1, on ? 1u : 0u}});
}

// Stream s lives in the half s mod 2 of register s / 2: data type, skip
// dwords, destination vector, last-stream, signed and normalize flags.
void Primlib_3d::set_prog_stream(u32 stream, u8 data_type, u8 skip_dwords, u8 dst_vec_loc, u8 last_stream,
                                 u8 flag0, u8 flag1) {
    const u32 half = STREAM_HALF * (stream % 2);
    set_fields(qrl_3d::SE_PROG_STREAM_CNTL_0 + 4 * (stream / 2),
               {{half, 4, data_type},
                {half + 4, 4, skip_dwords},
                {half + 8, 5, dst_vec_loc},
                {half + 13, 1, last_stream != 0 ? 1u : 0u},
                {half + 14, 1, flag0 != 0 ? 1u : 0u},
                {half + 15, 1, flag1 != 0 ? 1u : 0u}},
               Family3d::all,
               {{skip_dwords < 16, "skip_dwords < 16"},
                {dst_vec_loc < 32, "dst_vec_loc < 32"},
                {data_type <= MAX_STREAM_TYPE, "0"},
                {stream < STREAMS, "0"}});
}
