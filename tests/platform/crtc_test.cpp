// The simulated board's display side: palette index/data in both forms,
// the second palette, vertical blank, the PLL registers and the crystal key.
#include "adapter.h"
#include "crtc.h"
#include "sim_fixture.h"

namespace {
using namespace sim::crtc_reg;
}

class CrtcTest : public SimTest {
  protected:
    sim::RegisterFile& regs() { return m_->boards()[0]->regs(); }
    sim::DisplayState& st() { return m_->boards()[0]->display(); }
    u32 rd(u32 off, int width = 4) { return regs().read(off, width); }
    void wr(u32 off, u32 v, int width = 4) { regs().write(off, width, v); }
    void SetUp() override { m_ = &boot(); }
    sim::Machine* m_ = nullptr;
};

TEST_F(CrtcTest, PaletteIndexAndDataAutoIncrementInBothForms) {
    wr(PALETTE_INDEX, 5, 1);  // write index
    wr(PALETTE_30_DATA, 0x3FF00000);
    wr(PALETTE_30_DATA, 0xFFFFFFFF);  // top bits dropped
    wr(PALETTE_DATA, 0x80FF01);       // 8-8-8 form into entry 7
    EXPECT_EQ(st().palette[0][5], 0x3FF00000u);
    EXPECT_EQ(st().palette[0][6], 0x3FFFFFFFu);
    EXPECT_EQ(st().palette[0][7], 0x202u << 20 | 0x3FFu << 10 | 0x004u);
    EXPECT_EQ(rd(PALETTE_INDEX) & 0xFF, 8u);
    wr(PALETTE_INDEX + 2, 6, 1);  // read index, independent of the write index
    EXPECT_EQ(rd(PALETTE_30_DATA), 0x3FFFFFFFu);
    EXPECT_EQ(rd(PALETTE_DATA), 0x80FF01u);
    EXPECT_EQ(rd(PALETTE_INDEX), 8u << 16 | 8u);
    wr(PALETTE_INDEX, 0x00FE00FF);  // both at once
    wr(PALETTE_30_DATA, 1);
    wr(PALETTE_30_DATA, 2);  // wraps to 0
    EXPECT_EQ(st().palette[0][255], 1u);
    EXPECT_EQ(st().palette[0][0], 2u);
    EXPECT_EQ(rd(PALETTE_INDEX) >> 16, 0xFEu);
}

TEST_F(CrtcTest, DacCntl2Bit5SelectsTheSecondPalette) {
    wr(DAC_CNTL2, 0x20);
    wr(PALETTE_INDEX, 3, 1);
    wr(PALETTE_30_DATA, 0x123);
    EXPECT_EQ(st().palette[1][3], 0x123u);
    EXPECT_EQ(st().palette[0][3], 0u);
    wr(DAC_CNTL2, 0);
    wr(PALETTE_INDEX + 2, 3, 1);
    EXPECT_EQ(rd(PALETTE_30_DATA), 0u);
}

TEST_F(CrtcTest, VerticalBlankFollowsTheClockWhileTheCrtcScans) {
    auto& clock = m_->clock();
    int blanks = 0, edges = 0;
    u32 last = rd(CRTC_STATUS) & 1;
    const u64 t0 = clock.now_ns();
    while (clock.now_ns() - t0 < 100000000) {  // 100 ms
        clock.cost(1000);
        const u32 v = rd(CRTC_STATUS) & 1;
        if (v != last && v) ++blanks;
        if (v != last) ++edges;
        last = v;
    }
    EXPECT_GE(blanks, 5);  // 60 Hz
    EXPECT_LE(blanks, 7);
    EXPECT_GE(edges, 11);
    wr(CRTC_STATUS, 0xFFFFFFFF);  // status writes change nothing
    wr(CRTC_GEN_CNTL, CRTC_DISP_OFF);
    bool seen = false;
    for (int i = 0; i < 40000 && !seen; ++i, clock.cost(1000)) seen = rd(CRTC_STATUS) & 1;
    EXPECT_FALSE(seen);
    seen = false;
    for (int i = 0; i < 40000 && !seen; ++i, clock.cost(1000)) seen = rd(CRTC2_STATUS) & 1;
    EXPECT_TRUE(seen);  // CRTC2 scans on its own
}

TEST_F(CrtcTest, PllRegistersKeepWhatIsWrittenWithWriteEnable) {
    wr(CLOCK_CNTL_INDEX, 0x300 | 0x80 | (sim::pll_reg::PPLL_DIV_0 + 1));  // divider select kept in bits 8-9
    wr(CLOCK_CNTL_DATA, 0x00050123);
    wr(CLOCK_CNTL_DATA + 2, 0x7, 1);
    EXPECT_EQ(st().pll[sim::pll_reg::PPLL_DIV_0 + 1], 0x00070123u);
    wr(CLOCK_CNTL_INDEX, sim::pll_reg::PPLL_DIV_0 + 1, 1);  // no write enable
    wr(CLOCK_CNTL_DATA, 0xFFFFFFFF);
    EXPECT_EQ(rd(CLOCK_CNTL_DATA), 0x00070123u);
    EXPECT_EQ(rd(CLOCK_CNTL_INDEX + 1, 1), 3u);
}

TEST_F(CrtcTest, CrystalKeySetsTheRomPllBlock) {
    for (u32 v : {2863u, 0u}) {
        sim::Machine& m = boot("board1.crystal = " + std::to_string(v) + "\n");
        const auto& rom = m.boards()[0]->rom();
        const u32 header = rom[0x48] | rom[0x49] << 8;
        const u32 block = rom[header + 0x30] | rom[header + 0x31] << 8;
        EXPECT_EQ(static_cast<u32>(rom[block + 0x0E] | rom[block + 0x0F] << 8), v);
        u8 sum = 0;
        for (u8 b : rom) sum = static_cast<u8>(sum + b);
        EXPECT_EQ(sum, 0);  // the image still checks
    }
    EXPECT_THROW(sim::parse_description("board1.crystal = 70000\n", "m"), sim::DescError);
}
