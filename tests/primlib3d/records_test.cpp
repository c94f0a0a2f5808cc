// The draw records: the start values of colours, vertices and streams, and
// the arrays a primitive owns by its vertex count and walk.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "tests/assertion_ending.h"
#include "inc/primlib_3d.h"
#include "tests/state_fixture.h"

namespace {

class DrawRecords : public StateTest {};

// A copy would give the same arrays back twice.
static_assert(!std::is_copy_constructible_v<ZEL_Primitive> && !std::is_copy_assignable_v<ZEL_Primitive>);
static_assert(std::is_nothrow_move_constructible_v<ZEL_Primitive> && std::is_nothrow_move_assignable_v<ZEL_Primitive>);

// Every stream has room for 4 dwords a vertex (AddressSanitizer sees a
// write past it).
void fill_streams(ZEL_Primitive& p, u32 vertices) {
    for (const ProgStreamCntl& s : p.streams) {
        u32* const data = s.data;  // the record is packed: read, never bound
        ASSERT_NE(data, nullptr);
        for (u32 k = 0; k < 4 * vertices; ++k) data[k] = k;
    }
}

TEST_F(DrawRecords, APrimitiveHoldsTheArraysOfItsWalk) {
    struct Case {
        const char* name;
        u16 verts;
        u8 walk, type;
        size_t indices, flags;
    };
    const Case cases[] = {
        {"immediate", 5, 0, 4, 0, 0},       {"indexed triangles", 6, 1, 4, 6, 0},
        {"indexed with flags", 7, 1, 7, 7, 2}, {"vertex list, type 7", 7, 2, 7, 0, 0},
        {"command stream", 2, 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEL_Primitive p(c.verts, c.walk, c.type);
        EXPECT_EQ(p.vertices.size(), c.verts);
        EXPECT_EQ(p.indx_list.size(), c.indices);
        EXPECT_EQ(p.tri_values, std::vector<u16>(c.flags, 0));
        fill_streams(p, c.verts);
        EXPECT_EQ(p.se_vf_cntl.num_verts, c.verts);
        EXPECT_EQ(p.se_vf_cntl.walk, c.walk);
        EXPECT_EQ(p.se_vf_cntl.prim_type, c.type);
        EXPECT_EQ(p.vtx_fmt_0 | p.vtx_fmt_1 | p.tcl_out_fmt_0 | p.tcl_out_fmt_1 | p.vte | p.psc | p.state_index, 0u);
        EXPECT_EQ(p.vtx_aos.base_addr, 0xFFFFFFFFu);
        EXPECT_EQ(p.num_arrays, 0);
    }
}

TEST_F(DrawRecords, NoVerticesNoArraysWhateverTheWalk) {
    for (u8 walk : {0, 1, 3, 4}) {
        ZEL_Primitive p(0, walk, 7);
        EXPECT_EQ(p.vertices.capacity() + p.indx_list.capacity() + p.tri_values.capacity(), 0u);
        for (const ProgStreamCntl& s : p.streams) {
            const u32* const data = s.data;
            EXPECT_EQ(data, nullptr);
        }
    }
}

TEST_F(DrawRecords, AnUnknownWalkEndsTheProgram) {
    EXPECT_ASSERTION(ZEL_Primitive(3, 4, 4),
                "Assertion failed: 0, file primlib_3d, line 587");
}

// A moved primitive takes its arrays along; the streams still point at them.
TEST_F(DrawRecords, AMovedPrimitiveKeepsItsArrays) {
    ZEL_Primitive a(4, 1, 7);
    a.streams[3].data[15] = 0xABCD;
    a.indx_list[3] = 3;
    const u32* const stream = a.streams[3].data;
    ZEL_Primitive b(std::move(a));
    const u32* const moved = b.streams[3].data;
    EXPECT_EQ(moved, stream);
    EXPECT_EQ(b.streams[3].data[15], 0xABCDu);
    ZEL_Primitive c(1, 0, 1);
    c = std::move(b);
    EXPECT_EQ(c.streams[3].data[15], 0xABCDu);
    EXPECT_EQ(c.indx_list[3], 3u);
    EXPECT_EQ(c.tri_values.size(), 1u);
    fill_streams(c, 4);
}

TEST_F(DrawRecords, NewRecordsReadAsUnused) {
    ProgStreamCntl s;
    const i8 type = s.type;
    const u32 others = s.skip_dst | s.flag0 | s.flag1 | s.aos_id;
    const u32* const data = s.data;
    EXPECT_EQ(type, -1);
    EXPECT_EQ(others, 0u);
    EXPECT_EQ(data, nullptr);
    const SeVfCntl vf;
    EXPECT_EQ(vf.num_verts, 0);
    EXPECT_EQ(vf.walk, 3);
    EXPECT_EQ(vf.prim_type, 0);
}

}  // namespace
