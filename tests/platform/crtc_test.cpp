// The simulated board's display side: palette index/data in both forms,
// the second palette, vertical blank, the PLL registers and the crystal key.
#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/crtc.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;
}

class CrtcTest : public SimTest {
  protected:
    sim::RegisterFile& regs() { return m_->boards()[0]->regs(); }
    sim::DisplayState& st() { return m_->boards()[0]->blocks().display; }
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
}

// CRTC2's status shows its blank only on a chip with a second CRTC, while
// CRTC2 is enabled and its display requests are on; otherwise it reads 0.
TEST_F(CrtcTest, SecondCrtcBlanksOnlyWhenItExistsAndIsEnabled) {
    struct Case {
        const char* device;
        u32 gen_cntl;
        bool blanks;
    } const cases[] = {
        {"FA", CRTC_EN, true},
        {"FA", 0, false},
        {"FA", CRTC_EN | CRTC_DISP_OFF, false},
        {"BA", CRTC_EN, false},  // one CRTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.gen_cntl));
        m_ = &boot(std::string("board1.device = ") + c.device + "\n");
        wr(CRTC2_GEN_CNTL, c.gen_cntl);
        bool seen = false;
        for (int i = 0; i < 40000 && !seen; ++i, m_->clock().cost(1000)) seen = rd(CRTC2_STATUS) & 1;
        EXPECT_EQ(seen, c.blanks);
    }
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

TEST_F(CrtcTest, EveryPllIndexIsItsOwnRegisterAndAStrayOneIsLogged) {
    auto pll_write = [this](u32 index, u32 v) {
        wr(CLOCK_CNTL_INDEX, 0x80 | index, 1);
        wr(CLOCK_CNTL_DATA, v);
    };
    auto pll_read = [this](u32 index) {
        wr(CLOCK_CNTL_INDEX, index, 1);
        return rd(CLOCK_CNTL_DATA);
    };
    // 0x42 is PPLL_CNTL with bit 6 set: a register the board does not have.
    pll_write(sim::pll_reg::PPLL_CNTL, 0x0000ABCD);
    pll_write(sim::pll_reg::PPLL_CNTL | 0x40, 0xDEADBEEF);
    EXPECT_EQ(pll_read(sim::pll_reg::PPLL_CNTL), 0x0000ABCDu);
    EXPECT_EQ(pll_read(sim::pll_reg::PPLL_CNTL | 0x40), 0u);
    ASSERT_EQ(st().pll_strays.size(), 2u);
    EXPECT_EQ(st().pll_strays[0].index, 0x42);
    EXPECT_TRUE(st().pll_strays[0].write);
    EXPECT_EQ(st().pll_strays[0].value, 0xDEADBEEFu);
    EXPECT_EQ(st().pll_strays[1].index, 0x42);
    EXPECT_FALSE(st().pll_strays[1].write);

    // Every index at once: the board's registers keep their own value, the
    // others read 0 and each access is logged once.
    for (u32 i = 0; i < sim::pll_reg::INDEX_COUNT; ++i) pll_write(i, 0x5A000000u | i);
    int strays = 0;
    for (u32 i = 0; i < sim::pll_reg::INDEX_COUNT; ++i) {
        const bool present = st().pll_present[i];
        strays += present ? 0 : 1;
        EXPECT_EQ(pll_read(i), present ? 0x5A000000u | i : 0u) << "index " << i;
    }
    EXPECT_GT(strays, 0);
    EXPECT_EQ(st().pll_strays.size(), 2u + 2u * static_cast<size_t>(strays));
    // A write without the write enable is no access to log.
    const size_t logged = st().pll_strays.size();
    wr(CLOCK_CNTL_INDEX, 0x7F, 1);
    wr(CLOCK_CNTL_DATA, 1);
    EXPECT_EQ(st().pll_strays.size(), logged);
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
