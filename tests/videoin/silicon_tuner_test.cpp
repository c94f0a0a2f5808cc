// The silicon tuner on the simulated board: the divider search with its
// spur test, the band, the register programming with the range search and
// the lock polls, and the IF PLL after it.
#include <vector>

#include "platform/platform.h"

#include "tests/videoin/board_i2c_fixture.h"
#include "videoin/silicon_tuner.h"
#include "videoin/tuner.h"

namespace {
constexpr u8 CHIP = 0xC0;

// Runs one attempt of the search on fresh state.
SiliconTunerState attempt(float mhz, float if_mhz, u16 number = 1, u16 a1 = 0, u16 b1 = 0) {
    silicon_tuner_state = {};
    silicon_tuner_state.mhz = mhz;
    silicon_tuner_state.if_mhz = if_mhz;
    silicon_tuner_state.attempt = number;
    silicon_tuner_state.a1 = a1;
    silicon_tuner_state.b1 = b1;
    return silicon_tuner_state;
}
}  // namespace

class SiliconTunerTest : public BoardI2cTest {};

TEST_F(SiliconTunerTest, TheDividerSearchStepsTheFirstOscillatorPastASpurNearTheIf) {
    struct Case {
        float mhz;
        int accepted;
        u16 a1, b1;  // after the attempt
    } cases[] = {
        {100.0f, 1, 28, 2},   // N1 = trunc(1190 / 5.25) = 226
        {203.25f, 0, 30, 7},  // a product within 3 MHz: B1 + 1
        {500.75f, 0, 38, 0},  // B1 was 7: A1 + 1, B1 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        attempt(c.mhz, 45.75f);
        EXPECT_EQ(silicon_tuner_divider_step(), c.accepted);
        EXPECT_EQ(silicon_tuner_state.a1, c.a1);
        EXPECT_EQ(silicon_tuner_state.b1, c.b1);
    }
    // A later attempt keeps the dividers it is given.
    attempt(203.25f, 45.75f, 2, 30, 7);
    EXPECT_EQ(silicon_tuner_divider_step(), 1);
    EXPECT_EQ(silicon_tuner_state.b1, 7);
}

TEST_F(SiliconTunerTest, TheBandFollowsTheFrequency) {
    const struct {
        float mhz;
        u8 band;
    } cases[] = {{800.0f, 0}, {799.9f, 1}, {700.0f, 1}, {699.9f, 2}, {500.0f, 2}, {499.9f, 3}, {350.0f, 3}, {349.9f, 4}};
    for (const auto& c : cases) {
        silicon_tuner_band(c.mhz);
        EXPECT_EQ(silicon_tuner_state.band, c.band) << c.mhz;
    }
}

TEST_F(SiliconTunerTest, TuningWritesTheRegistersInOrderAndLocksOnTheChipsRange) {
    open("board1.i2c_board_devices = silicon_tuner, if_pll\n");
    board_mm_context.tuner_type = 29;
    ASSERT_EQ(tuner_set_channel(17, TUNER_BAND_CABLE, 1), 0);  // 73.25 MHz
    const SiliconTunerState& s = silicon_tuner_state;
    const u8 f_low = static_cast<u8>(s.f), f_high = static_cast<u8>((s.f >> 8 & 0x0F) | 0x80);
    const I2cWrites expected = {
        {CHIP, 2, 0xFF}, {CHIP, 3, 0x0F}, {CHIP, 4, 0x1F}, {CHIP, 6, 0xE4}, {CHIP, 7, 0x8F}, {CHIP, 8, 0xC3},
        {CHIP, 2, 0x4E}, {CHIP, 10, 0xEC}, {CHIP, 13, 0x32},
        // The range search: 7, then 6 answers.
        {CHIP, 7, 0x8F}, {CHIP, 14}, {CHIP, 7, 0x8E}, {CHIP, 14},
        {CHIP, 0, static_cast<u8>(s.a1 - 1)}, {CHIP, 1, static_cast<u8>(s.b1 | 4 << 4)}, {CHIP, 2, 0x86},
        {CHIP, 5, static_cast<u8>(s.b2 << 5 | (s.a2 - 1))}, {CHIP, 6, 0xF4}, {CHIP, 7, 0x0E}, {CHIP, 11, f_low},
        {CHIP, 12, f_high},
        // One lock poll, then the end of programming and the IF PLL.
        {CHIP, 14}, {CHIP, 2, 0x20}, {0x86, 0, 0xD0}, {0x86, 1, 0x30}, {0x86, 2, 0x04},
    };
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(s.band, 4);
    EXPECT_EQ(regs(CHIP).reg(7), 0x0E);
    EXPECT_EQ(silicon_tuner_locked(), 1);
    EXPECT_EQ(silicon_tuner_identify(), 1);
}

TEST_F(SiliconTunerTest, ARangeThatNeverAnswersFallsBackTo5AndTheLockIsNotWaitedForLonger) {
    open("board1.i2c_board_devices = silicon_tuner\nboard1.silicon_tuner_range = 3\n");
    const u32 start = plat_ticks();
    ASSERT_EQ(silicon_tuner_tune(33, 500.0f), 0);
    // 7 probes, 1 before the polls, 4 polls of 2, and the transfers' time.
    EXPECT_GE(plat_ticks() - start, 16u);
    EXPECT_LE(plat_ticks() - start, 20u);
    EXPECT_EQ(regs(CHIP).reg(7), 0x0D);
    EXPECT_EQ(silicon_tuner_locked(), 0);
    std::vector<u8> probes;
    for (const std::vector<u8>& w : writes(CHIP))
        if (w.size() == 3 && w[1] == 7 && (w[2] & 0x80)) probes.push_back(w[2]);
    EXPECT_EQ(probes, (std::vector<u8>{0x8F, 0x8F, 0x8E, 0x8D, 0x8C, 0x8F, 0x8E, 0x8D}));
}

TEST_F(SiliconTunerTest, AClassWithoutIfProgramsNothing) {
    open("board1.i2c_board_devices = silicon_tuner\n");
    for (u8 tuner_class : {0, 40}) {
        EXPECT_EQ(silicon_tuner_tune(tuner_class, 100.0f), 1);
        EXPECT_TRUE(writes().empty());
    }
}
