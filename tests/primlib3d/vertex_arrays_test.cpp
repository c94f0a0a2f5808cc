// Vertex arrays: the array registers' setters, the data each array takes
// from a primitive's vertices by its format words or by the programmable
// streams, the registers programmed per array, the one-row upload into video
// memory, and the "mem.stm" dump switched by TclDump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/primlib3d/lib3d_fixture.h"
#include "qrl/csregion.h"

namespace {
using namespace qrl_3d;

constexpr u32 ARRAYS_AT = 0x8000;  // video-memory offset of the arrays

class VertexArrays : public Lib3dTest {
  protected:
    void TearDown() override {
        ::unsetenv("TclDump");
        Lib3dTest::TearDown();
    }
    // Three vertices whose every word tells vertex and position apart.
    void three_vertices() {
        for (u32 j = 0; j < 3; ++j) {
            u32 words[95];
            for (u32 k = 0; k < 95; ++k) words[k] = (j + 1) << 16 | k;
            std::memcpy(&prim_.vertices[j], words, sizeof words);
        }
        prim_.vtx_aos.base_addr = QRL_fb_rgn_start() + ARRAYS_AT;
    }
    static u32 w(u32 vertex, u32 at) { return (vertex + 1) << 16 | at; }
    std::vector<u32> uploaded(u32 dwords) const {
        std::vector<u32> v(dwords);
        std::memcpy(v.data(), board().vram() + ARRAYS_AT, dwords * 4);
        return v;
    }
    sim::Adapter& board() const { return *sim::current().boards()[0]; }
    // The programmable streams on, with entry 0 the only one.
    void one_stream(i8 type, u32 skip, u8 aos_id, std::initializer_list<u32> data) {
        prim_.psc = 1;
        prim_.last_stream = 0;
        prim_.streams[0].type = type;
        prim_.streams[0].skip_dst = skip;
        prim_.streams[0].aos_id = aos_id;
        std::copy(data.begin(), data.end(), prim_.streams[0].data);
    }
    // The upload of the primitive fails the check before any register write.
    void expect_refused_before_writes(const std::string& check) {
        EXPECT_ASSERTION_BEFORE_ANY_WRITE(lib.draw_aos_primitive(prim_), "Assertion failed: " + check);
    }
    u32 base() const { return prim_.vtx_aos.base_addr; }

    ZEL_Primitive prim_{3, 2, 0};
};

TEST_F(VertexArrays, OneArrayByItsFormatWordsIsProgrammedAndUploaded) {
    three_vertices();
    prim_.num_arrays = 1;
    prim_.aos_fmt_0[0] = 0x41;  // z and the normal
    prim_.aos_fmt_1[0] = 0x2;   // s and t of texture set 0
    record();
    lib.draw_aos_primitive(prim_);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VTX_NUM_ARRAYS, 1}, {SE_VTX_AOS_ATTR01, 0x0808}, {SE_VTX_AOS_ADDR0, base()}}));
    std::vector<u32> expected;
    for (u32 j = 0; j < 3; ++j)
        for (u32 at : {0u, 1u, 2u, 9u, 10u, 11u, 56u, 57u}) expected.push_back(w(j, at));
    EXPECT_EQ(uploaded(24), expected);
}

TEST_F(VertexArrays, PairedRegistersAreWrittenOnceAfterTheirSecondArrayOrTheLast) {
    three_vertices();
    lib.set_aos_attr(3, 5, 9);  // the odd half of ATTR23 stays as it is
    prim_.num_arrays = 3;
    prim_.aos_fmt_0[1] = 0x40;  // array 1: the normal only, no x and y
    prim_.aos_fmt_0[2] = 0x1;   // array 2: z only
    record();
    lib.draw_aos_primitive(prim_);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VTX_NUM_ARRAYS, 3},
                                            {SE_VTX_AOS_ADDR0, base()},
                                            {SE_VTX_AOS_ATTR01, 0x03030202},
                                            {SE_VTX_AOS_ADDR1, base() + 4 * 3 * 2},
                                            {SE_VTX_AOS_ATTR23, 0x09050101},
                                            {SE_VTX_AOS_ADDR2, base() + 4 * 3 * (2 + 3)}}));
    const std::vector<u32> data = uploaded(18);
    EXPECT_EQ(data[6], w(0, 9));   // array 1 starts with vertex 0's normal
    EXPECT_EQ(data[15], w(0, 2));  // array 2 with vertex 0's z
}

TEST_F(VertexArrays, ColoursFollowTheColourOrderBit) {
    three_vertices();
    prim_.vertices[0].color[0].packed = 0x11223344;
    reg3d_shadow(SE_VF_CNTL).word |= 1u << 6;
    prim_.num_arrays = 1;
    prim_.aos_fmt_0[0] = 1u << 11 | 3u << 13;  // colour 0 packed, colour 1 with four components
    lib.draw_aos_primitive(prim_);
    const u32 c1 = 16 + 5;
    EXPECT_EQ(uploaded(7), (std::vector<u32>{w(0, 0), w(0, 1), 0x11443322, w(0, c1 + 3), w(0, c1 + 2), w(0, c1 + 1),
                                             w(0, c1 + 4)}));
}

TEST_F(VertexArrays, StreamsAppendTheirElementsAndFillers) {
    three_vertices();
    prim_.num_arrays = 1;
    one_stream(3, 2, 0, {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3, 0xC0, 0xC1, 0xC2, 0xC3});
    record();
    lib.draw_aos_primitive(prim_);
    EXPECT_EQ(writes()[1], (Write{SE_VTX_AOS_ATTR01, 0x0606}));
    const std::vector<u32> got = uploaded(18);
    EXPECT_EQ(std::vector<u32>(got.begin() + 6, got.begin() + 12),
              (std::vector<u32>{0xB0, 0xB1, 0xB2, 0xB3, 0xDEADBEEF, 0xDEADBEEF}));
}

TEST_F(VertexArrays, ThirteenArrays) {
    three_vertices();
    prim_.num_arrays = 13;
    expect_refused_before_writes("prim.num_arrays <= 12");

    // Under the stream rule array 12 gets its data and no registers.
    one_stream(0, 0, 12, {0x12, 0x13, 0x14});
    record();
    lib.draw_aos_primitive(prim_);
    const std::vector<Write> got = writes();
    ASSERT_EQ(got.size(), 1u + 6 + 12);
    EXPECT_EQ(got.back(), (Write{SE_VTX_AOS_ADDR11, base()}));
    EXPECT_EQ(uploaded(3), (std::vector<u32>{0x12, 0x13, 0x14}));
}

TEST_F(VertexArrays, NoArrayAddressFailsBeforeAnyWrite) {
    three_vertices();
    prim_.vtx_aos.base_addr = 0xFFFFFFFF;
    prim_.num_arrays = 1;
    expect_refused_before_writes("prim.vtx_aos.base_addr != 0xffffffff");
}

TEST_F(VertexArrays, Setters) {
    record();
    lib.set_num_arrays(20);
    lib.set_num_arrays_b4(true);
    lib.set_num_arrays_b14(2);
    lib.set_aos_attr(3, 5, 9);
    lib.set_aos_attr(4, 1, 2);
    lib.set_aos_addr(2, 0x100);
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_VTX_NUM_ARRAYS, 4},
                                            {SE_VTX_NUM_ARRAYS, 0x14},
                                            {SE_VTX_NUM_ARRAYS, 0x8014},
                                            {SE_VTX_AOS_ATTR23, 0x09050000},
                                            {SE_VTX_AOS_ATTR45, 0x0201},
                                            {SE_VTX_AOS_ADDR2, 0x400}}));
    const struct {
        void (*call)(Primlib_3d&);
        const char* text;
    } failures[] = {
        {[](Primlib_3d& l) { l.set_num_arrays(32); }, "num_arrays < 32"},
        {[](Primlib_3d& l) { l.set_num_arrays_b14(3); }, "0"},
        {[](Primlib_3d& l) { l.set_aos_attr(8, 1, 1); }, "attrib < 8"},
        {[](Primlib_3d& l) { l.set_aos_attr(1, 32, 32); }, "cnt < 32"},
        {[](Primlib_3d& l) { l.set_aos_attr(1, 1, 32); }, "stride < 32"},
        {[](Primlib_3d& l) { l.set_aos_addr(8, 0); }, "addr_select < 8"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.text);
        restart_with_new_object();
        EXPECT_ASSERTION(f.call(lib), std::string("Assertion failed: ") + f.text + ", file plb3d");
    }
}

// ---------------------------------------------------------------------------
// The dump
// ---------------------------------------------------------------------------

TEST_F(VertexArrays, TclDumpWritesOneRecordPerUpload) {
    three_vertices();
    prim_.num_arrays = 1;
    prim_.se_vf_cntl.num_verts = 1;
    ::setenv("TclDump", "", 1);
    lib.draw_aos_primitive(prim_);
    prim_.vtx_aos.base_addr += 0x100;
    prim_.aos_fmt_0[0] = 0x1;
    lib.draw_aos_primitive(prim_);
    prim_.se_vf_cntl.num_verts = 0;  // nothing uploaded, nothing dumped
    lib.draw_aos_primitive(prim_);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "abase\n%08x\ncount\n00000002\nddata\n00010000\n00010001\n"
                  "abase\n%08x\ncount\n00000003\nddata\n00010000\n00010001\n00010002\n",
                  base() - 0x100, base());
    EXPECT_EQ(file("mem.stm"), expected);

    // Unset: decided at the first upload, no file.
    aos_dump_reset_state();
    std::filesystem::remove("mem.stm");
    ::unsetenv("TclDump");
    lib.draw_aos_primitive(prim_);
    prim_.se_vf_cntl.num_verts = 1;
    lib.draw_aos_primitive(prim_);
    ::setenv("TclDump", "1", 1);  // too late for this run
    lib.draw_aos_primitive(prim_);
    EXPECT_FALSE(std::filesystem::exists("mem.stm"));
}

TEST_F(VertexArrays, AnUncreatableDumpIsTracedAndTheUploadStillHappens) {
    three_vertices();
    prim_.num_arrays = 1;
    ::setenv("TclDump", "1", 1);
    std::filesystem::create_directory("mem.stm");
    trace_on();
    lib.draw_aos_primitive(prim_);
    lib.draw_aos_primitive(prim_);
    EXPECT_EQ(traced(), "Cannot not open file = 'mem.stm' for write\n");
    EXPECT_EQ(uploaded(6)[4], w(2, 0));
}

}  // namespace
