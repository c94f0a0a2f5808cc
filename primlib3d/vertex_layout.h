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
