// The IDCT test's own pieces: the forward transform and the run/level
// packing of the test blocks, the half-pel model, the round trip through
// the simulated unit's decoder, and what the test does when its packet
// buffer cannot be had.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quibran/idct.h"
#include "platform/sim/adapter/idct_mc.h"
#include "tests/quibran/memtests_fixture.h"
#include "tests/scoped_override.h"

namespace {

TEST(IdctPacking, Block2GivesItsCoefficientsAndTwoFullGroups) {
    i16 blocks[6][64];
    idct_residual_blocks(blocks);
    i16 c[64];
    fdct_8x8(blocks[2], c);
    // Zig-zag positions 0, 1, 2, 6, 9, 15, 20, 35 in row order.
    const int at[8] = {0, 1, 8, 3, 24, 5, 40, 56};
    const i16 want[8] = {252, -18, -146, -2, -15, -1, -5, -1};
    int nonzero = 0;
    for (i16 v : c) nonzero += v != 0;
    EXPECT_EQ(nonzero, 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(c[at[k]], want[k]) << k;

    u32 buf[16] = {};
    u32 n = 0;
    idct_pack_packets(c, 0, buf, &n);
    const u32 expected[] = {1, 0x00000003, 0xFF6EFFFE, 0x00FCFFEE, 1, 0x0205040E, 0xFFFBFFFF, 0xFFF1FFFF, 0};
    ASSERT_EQ(n, std::size(expected));
    for (u32 k = 0; k < n; ++k) EXPECT_EQ(buf[k], expected[k]) << k;
}

// A part-filled last group is padded with run 63 and the last level.
TEST(IdctPacking, LastGroupIsPaddedWithRun63AndTheLastLevel) {
    i16 c[64] = {};
    c[0] = 7;
    c[1] = -3;  // zig-zag position 1
    u32 buf[8] = {};
    u32 n = 0;
    idct_pack_packets(c, 0, buf, &n);
    const u32 expected[] = {1, 0x00003F3F, 0xFFFDFFFD, 0x0007FFFD, 0};
    ASSERT_EQ(n, std::size(expected));
    for (u32 k = 0; k < n; ++k) EXPECT_EQ(buf[k], expected[k]) << k;
}

// Every one of the six test blocks comes back exactly from its rounded
// coefficients through the unit's decoder and inverse transform, and the
// test's own inverse agrees.
TEST(IdctPacking, AllSixBlocksRoundTripThroughTheUnit) {
    i16 blocks[6][64];
    idct_residual_blocks(blocks);
    for (int b = 0; b < 6; ++b) {
        i16 c[64];
        fdct_8x8(blocks[b], c);
        u32 buf[64] = {};
        u32 n = 0;
        idct_pack_packets(c, 0, buf, &n);
        i16 decoded[64] = {};
        int pos = 0;
        for (u32 k = 0; k + 3 < n && buf[k] == 1; k += 4) pos = sim::idct_mc_unpack_group(decoded, buf[k + 1], buf[k + 3], buf[k + 2], pos);
        EXPECT_EQ(std::memcmp(decoded, c, sizeof c), 0) << b;
        i16 out[64], own[64];
        sim::idct_mc_inverse(decoded, out);
        idct_8x8(c, own);
        EXPECT_EQ(std::memcmp(out, blocks[b], sizeof out), 0) << b;
        EXPECT_EQ(std::memcmp(own, blocks[b], sizeof own), 0) << b;
    }
}

// Source pixels 0 1 / 2 3 at the top left, the rest 0: every flag value.
TEST(IdctModel, HalfPelPredictionRoundsAsTheUnit) {
    struct Case {
        int flags;
        u8 top_left;
    } cases[] = {{0, 0}, {1, (0 + 1 + 1) >> 1}, {2, (0 + 2 + 1) >> 1}, {3, (6 + 3) >> 2}};
    u8 src[9 * 9] = {};
    src[1] = 1, src[9] = 2, src[10] = 3;
    for (const Case& c : cases) {
        u8 dst[64];
        mc_predict_8x8(src, 9, dst, 8, c.flags);
        EXPECT_EQ(dst[0], c.top_left) << c.flags;
    }
    u8 dst[64];
    mc_predict_8x8(src, 9, dst, 8, 3);
    EXPECT_EQ(dst[0], 2);
}

TEST(IdctModel, MeanRoundsUpAndResidualClamps) {
    u8 a[64] = {}, b[64] = {}, out[64];
    a[0] = 1, b[0] = 2, a[1] = 255, b[1] = 255;
    mc_mean_64(a, b, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 255);
    u8 p[64] = {};
    i16 r[64] = {};
    p[0] = 250, r[0] = 10, p[1] = 5, r[1] = -10, p[2] = 5, r[2] = 3;
    mc_add_residual_64(p, r, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 8);
}

using IdctTest = QuibranTest;

// Without its packet buffer the test reports the error and ends without
// touching a register or the ring.
TEST_F(IdctTest, MissingPacketBufferFailsWithoutAnyRegisterWrite) {
    open();
    shell->pm4 = 1;
    shell->pm4_configured = 1;
    ScopedOverride<void* (*)(std::size_t)> no_heap(idct_packet_alloc, +[](std::size_t) -> void* { return nullptr; });
    sim::Machine& m = sim::current();
    ScopedOverride<bool> logging(m.log_accesses, true);
    m.access_log.clear();
    EXPECT_NE(test_BIDCT(&test), MR_PASSED);
    EXPECT_EQ(result.status, MR_FAILURE);
    EXPECT_STREQ(result.detail_line, "    Unable to allocate PM4 packet buffer");
    for (const sim::AccessRecord& a : m.access_log)
        EXPECT_FALSE(a.kind == sim::AccessRecord::Mmio && a.write) << std::hex << a.addr;
}

}  // namespace
