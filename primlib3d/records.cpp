// The draw record's constructor: the arrays a draw call of that many
// vertices and that walk needs, all of them owned by the record.
#include "inc/primlib_3d.h"
#include "qrl/debug.h"

namespace {
constexpr u8 INDEXED_WALK = 1, LAST_WALK = 3;
constexpr u8 TRIANGLES_WITH_FLAGS = 7;
// Where the library's own report of a walk it does not know stands.
constexpr int UNKNOWN_WALK_LINE = 587;
}  // namespace

ZEL_Primitive::ZEL_Primitive(u16 num_verts, u8 prim_walk, u8 prim_type) {
    if (num_verts != 0) {
        if (prim_walk > LAST_WALK) QRL_assert_failed("0", "primlib_3d", UNKNOWN_WALK_LINE);
        vertices.resize(num_verts);
        for (u32 s = 0; s < STREAMS; ++s) {
            stream_data_[s].assign(STREAM_DWORDS * num_verts, 0);
            streams[s].data = stream_data_[s].data();
        }
        if (prim_walk == INDEXED_WALK) {
            indx_list.assign(num_verts, 0);
            if (prim_type == TRIANGLES_WITH_FLAGS) tri_values.assign(num_verts / 3, 0);
        }
    }
    se_vf_cntl = {num_verts, static_cast<i8>(prim_walk), static_cast<i8>(prim_type)};
}
