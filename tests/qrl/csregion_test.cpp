// Chip-space regions.
#include "tests/assertion_ending.h"
#include "tests/qrl/qrl_fixture.h"

using namespace qrl_reg;

namespace {
// Checks the three chip-space regions (frame buffer, AGP and GART) through their setters, the
// registers behind them and the start and end getters, then the overlap checks and the conversion
// between chip and linear addresses. Each case runs on a board that SetUp has detected and opened,
// because the region calls act on the chip's registers. A failed open ends the case before its
// body runs.
class CsRegion : public QrlTest {
  protected:
    void SetUp() override { ASSERT_EQ(detect_and_open(), QRL_OPEN_OK); }
};

TEST_F(CsRegion, RegionRegistersAndBounds) {
    QRL_set_fb_rgn(0x00500000, 0x00200000);  // start rounded down to 4 MB
    // The high half holds the top 16 bits of the inclusive end, the low half those of the start:
    // 0x00400000 + 0x00200000 - 1 = 0x005FFFFF gives 0x005F, and 0x00400000 gives 0x0040.
    EXPECT_EQ(reg(MC_FB_LOCATION), 0x005F0040u);
    EXPECT_EQ(QRL_fb_rgn_start(), 0x00400000u);
    EXPECT_EQ(QRL_fb_rgn_end(), 0x005FFFFFu);
    QRL_set_agp_rgn(0x08000000, 0x01000000);
    EXPECT_EQ(reg(MC_AGP_LOCATION), 0x08FF0800u);
    EXPECT_EQ(QRL_agp_rgn_start(), 0x08000000u);
    EXPECT_EQ(QRL_agp_rgn_end(), 0x08FFFFFFu);
    QRL_set_gart_rgn(0x12345678, 0x1000);
    EXPECT_EQ(reg(AIC_LO_ADDR), 0x12345000u);
    // Holds start plus size, one past the region, so the end getter has to give one less.
    EXPECT_EQ(reg(AIC_HI_ADDR), 0x12346000u);
    EXPECT_EQ(QRL_gart_rgn_start(), 0x12345000u);
    EXPECT_EQ(QRL_gart_rgn_end(), 0x12345FFFu);
    QRL_regw32(MC_FB_LOCATION, 0x00FF0000);
    EXPECT_EQ(QRL_fb_rgn_end(), 0x00FFFFFFu);
}

TEST_F(CsRegion, OverlapTable) {
    struct Case {
        u32 as, ae, bs, be;
        int overlap;
    } cases[] = {
        {0, 0xFFFF, 0x10000, 0x1FFFF, 0},      // touching
        {0, 0x10000, 0x10000, 0x1FFFF, 1},     // one shared byte
        {0x10000, 0x1FFFF, 0, 0xFFFF, 0},      // the other order
        {0, 0xFFFFFFFF, 0x5000, 0x5000, 1},    // inside
        {0x80000000, 0xFFFFFFFF, 0, 0x7FFFFFFF, 0},  // unsigned
    };
    for (const Case& k : cases) EXPECT_EQ(QRL_rgns_overlap(k.as, k.ae, k.bs, k.be), k.overlap) << k.as << " " << k.bs;
}

TEST_F(CsRegion, DisjointChecksAllThreePairs) {
    EXPECT_EQ(QRL_chip_space_rgns_disjoint(), QRL_TRUE);  // the start-up layout
    QRL_set_gart_rgn(0x01FFF000, 0x1000);                  // last page of the frame buffer
    EXPECT_EQ(QRL_chip_space_rgns_disjoint(), QRL_FALSE);
    QRL_set_gart_rgn(0x04000000, 0x1000);
    QRL_set_agp_rgn(0x04000000, 0x00400000);  // AGP over GART
    EXPECT_EQ(QRL_chip_space_rgns_disjoint(), QRL_FALSE);
    // With AGP moved off the GART page at 0x04000000, the frame buffer pair is the one overlap
    // left.
    QRL_set_agp_rgn(0x01000000, 0x00400000);  // AGP inside the frame buffer
    EXPECT_EQ(QRL_chip_space_rgns_disjoint(), QRL_FALSE);
}

TEST_F(CsRegion, ConversionsBetweenChipAndLinearAddresses) {
    const u32 base = QRL_fb_logical_base();
    EXPECT_EQ(base, qrl_cfg.mem_mapping);
    QRL_set_fb_rgn(0x08000000, 0x02000000);
    EXPECT_EQ(QRL_graph_to_logical(0x08001234), base + 0x1234);
    EXPECT_EQ(QRL_logical_to_graph(base + 0x1234), 0x08001234u);
    // The region ends at 0x09FFFFFF, yet the offset 0x02000010 is still added to the base: the
    // assertion covers the lower bound alone.
    EXPECT_EQ(QRL_graph_to_logical(0x0A000010), base + 0x02000010);  // above the region: as it is
    EXPECT_ASSERTION(QRL_graph_to_logical(0x07FFFFFF),
                "Assertion failed: fb_graphaddr >= chip_space_base, file csregion, line 377");
    EXPECT_ASSERTION(QRL_logical_to_graph(base - 1),
                "Assertion failed: fb_logicaladdress >= logical_base, file csregion, line 409");
}
}  // namespace
