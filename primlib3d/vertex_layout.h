// A ZEL_Vertex in the hardware vertex layout that SE_VTX_FMT_0 and
// SE_VTX_FMT_1 describe, shared by the array upload and the back ends'
// data-port path.
#pragma once
#include "inc/primlib_3d.h"

// Word positions in a ZEL_Vertex.
namespace vw {
constexpr u32 X = 0, Y = 1, Z = 2, W = 3, BLEND = 4, PVMS = 8, NORMAL = 9, POINT_SIZE = 12, FOG = 13,
              SHININESS_0 = 14, SHININESS_1 = 15, COLOUR = 16, COLOUR_WORDS = 5, TEX = 56, TEX_WORDS = 4, POS2 = 88,
              NORMAL2 = 92;
}  // namespace vw

// The format words in the layouts of SE_VTX_FMT_0 (F0) and SE_VTX_FMT_1
// (F1): the one-bit parts of a vertex that F0 names, with the dwords each
// takes; the code of each colour in F0; the coordinate count of each
// texture set in F1.
struct F0Part {
    RegField field;
    u32 dwords;
};
inline constexpr F0Part F0_PARTS[] = {
    {qrl_field::SE_VTX_FMT_0_POS_0_Z, 1},     {qrl_field::SE_VTX_FMT_0_POS_0_W, 1},
    {qrl_field::SE_VTX_FMT_0_PVMS, 1},        {qrl_field::SE_VTX_FMT_0_NORM_0, 3},
    {qrl_field::SE_VTX_FMT_0_PNT_SPRT_SZ, 1}, {qrl_field::SE_VTX_FMT_0_DISC_FOG, 1},
    {qrl_field::SE_VTX_FMT_0_SHININESS_0, 1}, {qrl_field::SE_VTX_FMT_0_SHININESS_1, 1},
    {qrl_field::SE_VTX_FMT_0_POS_1_XY, 2},    {qrl_field::SE_VTX_FMT_0_POS_1_Z, 1},
    {qrl_field::SE_VTX_FMT_0_POS_1_W, 1},     {qrl_field::SE_VTX_FMT_0_NORM_1, 3}};
inline constexpr RegField F0_COLOURS[] = {qrl_field::SE_VTX_FMT_0_COLOR_0, qrl_field::SE_VTX_FMT_0_COLOR_1,
                                          qrl_field::SE_VTX_FMT_0_COLOR_2, qrl_field::SE_VTX_FMT_0_COLOR_3,
                                          qrl_field::SE_VTX_FMT_0_COLOR_4, qrl_field::SE_VTX_FMT_0_COLOR_5,
                                          qrl_field::SE_VTX_FMT_0_COLOR_6, qrl_field::SE_VTX_FMT_0_COLOR_7};
inline constexpr RegField F1_COUNTS[] = {qrl_field::SE_VTX_FMT_1_TEX_0_COUNT, qrl_field::SE_VTX_FMT_1_TEX_1_COUNT,
                                         qrl_field::SE_VTX_FMT_1_TEX_2_COUNT, qrl_field::SE_VTX_FMT_1_TEX_3_COUNT,
                                         qrl_field::SE_VTX_FMT_1_TEX_4_COUNT, qrl_field::SE_VTX_FMT_1_TEX_5_COUNT,
                                         qrl_field::SE_VTX_FMT_1_TEX_6_COUNT, qrl_field::SE_VTX_FMT_1_TEX_7_COUNT};

u32 vertex_word(const ZEL_Vertex& v, u32 at);

// Appends dwords, or only counts them while it has no buffer.
struct VertexSink {
    u32* out;
    u32 n = 0;
    void put(u32 v) {
        if (out) out[n] = v;
        ++n;
    }
};

// The vertex's dwords in the hardware order (x and y only `with_xy`): z,
// w, the blend weights (none for a count of 5-7), PVMS, normal, point size,
// fog, shininess 0 and 1, colours 0-7, texture sets 0-7, second position,
// second normal.  With the colour-order bit, colour components go third,
// second, first and packed colours have bytes 0 and 2 exchanged.
void hardware_vertex_layout(const ZEL_Vertex& v, bool with_xy, u32 f0, u32 f1, bool colour_order, VertexSink& s);
