// Vertex formats and programmable streams: the four format-word setters,
// which return the dwords the described part of a vertex takes, the
// stream-enable bit of SE_VF_CNTL and the stream-control registers.
#include "primlib3d/vertex_layout.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_field;

namespace {

// F0 words (SE_VTX_FMT_0 and SE_TCL_OUTPUT_VTX_FMT_0): x and y always, the
// blend-weight counts kept, and the dwords of a colour by its code.
constexpr u32 XY_DWORDS = 2, MAX_BLEND_WEIGHTS = 4;
constexpr u32 COLOUR_DWORDS[4] = {0, 1, 3, 4};
// F1 words: texture sets 0-5 are kept.
constexpr u32 TEXTURE_SETS = 6, MAX_COORDINATES = 4;
// The stream-control registers, two streams each (the odd one in the high
// half), all of SE_PROG_STREAM_CNTL_0's layout.
constexpr u32 STREAMS = 16, MAX_STREAM_TYPE = 9;
struct StreamFields {
    RegField data_type, skip_dwords, dst_vec_loc, last_stream, signed_value, normalize;
};
constexpr StreamFields STREAM_HALF[2] = {
    {SE_PROG_STREAM_CNTL_0_STREAM_0_DATA_TYPE, SE_PROG_STREAM_CNTL_0_STREAM_0_SKIP_DWORDS,
     SE_PROG_STREAM_CNTL_0_STREAM_0_DST_VEC_LOC, SE_PROG_STREAM_CNTL_0_STREAM_0_LAST_STREAM,
     SE_PROG_STREAM_CNTL_0_STREAM_0_SIGNED_VALUE, SE_PROG_STREAM_CNTL_0_STREAM_0_NORMALIZE},
    {SE_PROG_STREAM_CNTL_0_STREAM_1_DATA_TYPE, SE_PROG_STREAM_CNTL_0_STREAM_1_SKIP_DWORDS,
     SE_PROG_STREAM_CNTL_0_STREAM_1_DST_VEC_LOC, SE_PROG_STREAM_CNTL_0_STREAM_1_LAST_STREAM,
     SE_PROG_STREAM_CNTL_0_STREAM_1_SIGNED_VALUE, SE_PROG_STREAM_CNTL_0_STREAM_1_NORMALIZE}};

// The fields an F0 word copies into its register's shadow, and the dwords it describes.
u32 set_f0(u32 reg, u32 f0) {
    const u32 weights = SE_VTX_FMT_0_BLEND_WEIGHTS.get(f0);
    if (weights <= MAX_BLEND_WEIGHTS) reg3d_insert(reg, {{SE_VTX_FMT_0_BLEND_WEIGHTS, weights}});
    for (const F0Part& p : F0_PARTS) reg3d_insert(reg, {{p.field, p.field.get(f0)}});
    for (const RegField& f : F0_COLOURS) reg3d_insert(reg, {{f, f.get(f0)}});
    reg3d_write(reg);
    u32 n = XY_DWORDS + (weights <= MAX_BLEND_WEIGHTS ? weights : 0);
    for (const F0Part& p : F0_PARTS) n += p.dwords * p.field.get(f0);
    for (const RegField& f : F0_COLOURS) n += COLOUR_DWORDS[f.get(f0)];
    return n;
}

// Texture sets 0-5 of an F1 word: a count of 5-7 leaves its field and counts nothing.
u32 set_f1(u32 reg, u32 f1) {
    u32 n = 0;
    for (u32 t = 0; t < TEXTURE_SETS; ++t) {
        const u32 count = F1_COUNTS[t].get(f1);
        if (count > MAX_COORDINATES) continue;
        reg3d_insert(reg, {{F1_COUNTS[t], count}});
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
    set_fields_shadow_only(qrl_3d::SE_VF_CNTL, {{SE_VF_CNTL_PROG_STREAM_ENABLE, on ? 1u : 0u}});
}

// Stream s lives in the half s mod 2 of register s / 2: data type, skip
// dwords, destination vector, last-stream, signed and normalize flags.
void Primlib_3d::set_prog_stream(u32 stream, u8 data_type, u8 skip_dwords, u8 dst_vec_loc, u8 last_stream,
                                 u8 flag0, u8 flag1) {
    const StreamFields& half = STREAM_HALF[stream % 2];
    set_fields(qrl_3d::SE_PROG_STREAM_CNTL_0 + 4 * (stream / 2),
               {{half.data_type, data_type},
                {half.skip_dwords, skip_dwords},
                {half.dst_vec_loc, dst_vec_loc},
                {half.last_stream, last_stream != 0 ? 1u : 0u},
                {half.signed_value, flag0 != 0 ? 1u : 0u},
                {half.normalize, flag1 != 0 ? 1u : 0u}},
               Family3d::all,
               {{skip_dwords < 16, "skip_dwords < 16"},
                {dst_vec_loc < 32, "dst_vec_loc < 32"},
                {data_type <= MAX_STREAM_TYPE, "0"},
                {stream < STREAMS, "0"}});
}
