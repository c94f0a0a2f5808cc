// The TV tuner on the simulated board: channels through their plans to the
// divider, control and band bytes the tuner module receives, the channel
// ranges, the refusals that send nothing, the IF PLL, the fine-tuning
// search against a station and the register routines' no-acknowledge.
#include <string>
#include <vector>

#include "tests/videoin/board_i2c_fixture.h"
#include "videoin/tuner.h"

namespace {
// Address byte that leads the expected writes and picks the tuner module's entries out of the log.
// The no-acknowledge test spells it again as text in its fault line, so the two must change
// together.
constexpr u8 TUNER = 0xC6;

// Builds the logged form of one tuning: address, divider high byte, divider low byte, control,
// band. The divider is (frequency + IF) * 16, so 471.25 MHz with IF 45.75 gives 8272 = 0x2050,
// sent as 0x20 then 0x50.
std::vector<u8> pll(u16 divider, u8 control, u8 band) {
    return {TUNER, static_cast<u8>(divider >> 8), static_cast<u8>(divider), control, band};
}
}  // namespace

class TunerTest : public BoardI2cTest {
  protected:
    // The defaults, board 4 and option code 0, leave the tuner type alone to choose the band byte;
    // type 8 with board 3 and code 3 is the case that needs the other two arguments.
    void tuner(u8 type, u8 board_type = 4, u8 code = 0) {
        board_mm_context.tuner_type = type;
        board_mm_context.board_type = board_type;
        board_mm_context.audio_option = code;
    }
    // The dividers the tuner module received, in order.
    std::vector<int> dividers() {
        // Element 0 of a logged write is the address, so the divider sits in elements 1 and 2.
        // They are read without a length check: use this just where the module receives whole
        // tunings.
        std::vector<int> d;
        for (const std::vector<u8>& w : writes(TUNER)) d.push_back(w[1] << 8 | w[2]);
        return d;
    }
};

TEST_F(TunerTest, AChannelReachesTheModuleAsTheDividerOfItsPlansFrequency) {
    struct Case {
        const char* what;
        u8 type, tuner_class, band, plan, channel;
        // The product is cut, not rounded: 303.25 + 38.9 = 342.15, times 16 is 5474.4, sent as
        // 5474. In the 556.6 MHz row the single-precision inputs put the sum a hair under 595.5,
        // so the result is 9527 and not 9528.
        std::vector<u8> bytes;
    } cases[] = {
        {"air 17, 471.25 MHz", 1, 17, TUNER_BAND_AIR, 0, 14, pll(8272, 0x8E, 0x31)},
        {"cable 17 channel 1 is 73.25 MHz", 1, 17, TUNER_BAND_CABLE, 0, 1, pll(1904, 0x8E, 0xA2)},
        {"air 33 plan 1 starts at channel 0", 3, 33, TUNER_BAND_AIR, 1, 0, pll(1362, 0x8E, 0xA2)},
        {"cable 33 channel 37 takes the later row", 3, 33, TUNER_BAND_CABLE, 0, 37, pll(5474, 0x8E, 0x94)},
        // 556.6 + 38.9 in double precision on the single-precision values.
        {"air 33 plan 4, 556.6 MHz", 3, 33, TUNER_BAND_AIR, 4, 30, pll(9527, 0x8E, 0x31)},
        {"class from tuner type 2", 2, 0, TUNER_BAND_AIR, 0, 1, pll(2192, 0x8E, 0xA2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("board1.i2c_board_devices = tuner\n");
        tuner(c.type);
        board_mm_context.channel_plan_index = c.plan;
        EXPECT_EQ(tuner_set_channel(c.tuner_class, c.band, c.channel), 0);
        EXPECT_EQ(writes(), (I2cWrites{c.bytes}));
        EXPECT_EQ(board_mm_context.i2c_no_ack, 0);
        sim::shutdown();
        reset_state();
    }
}

TEST_F(TunerTest, AChannelOutsideEveryRowSendsNothingAlsoAfterATuning) {
    open("board1.i2c_board_devices = tuner\n");
    tuner(1);
    // One good tuning comes first, so that a refused channel which fell back on the previous
    // frequency would show up as a second write.
    ASSERT_EQ(tuner_set_channel(17, TUNER_BAND_AIR, 14), 0);
    EXPECT_EQ(tuner_set_channel(17, TUNER_BAND_AIR, 84), 1);
    EXPECT_EQ(tuner_set_channel(17, 2, 14), 1) << "no plan on band 2";
    EXPECT_EQ(tuner_set_channel(40, TUNER_BAND_AIR, 14), 1) << "no plan for class 40";
    // The one write is the good tuning above; the three refusals added none.
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(TunerTest, TheRangeRunsFromThePlansFirstRowToItsLast) {
    struct Case {
        u8 type, class_argument, band, plan;
        int result;
        u8 first, last;
    } cases[] = {
        {1, 17, TUNER_BAND_CABLE, 0, 0, 1, 125}, {1, 33, TUNER_BAND_AIR, 1, 0, 0, 69},
        {1, 18, TUNER_BAND_CABLE, 0, 0, 1, 63},  {2, 0, TUNER_BAND_AIR, 0, 0, 1, 62},
        {1, 36, TUNER_BAND_AIR, 4, 1, 0, 0},     {1, 40, TUNER_BAND_AIR, 0, 1, 0, 0},
        {0, 0, TUNER_BAND_AIR, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The u8 fields are cast because a stream would print them as characters.
        SCOPED_TRACE(testing::Message() << int(c.class_argument) << " band " << int(c.band));
        board_mm_context.tuner_type = c.type;
        board_mm_context.channel_plan_index = c.plan;
        u8 range[2] = {};
        EXPECT_EQ(tuner_channel_range(c.class_argument, c.band, range), c.result);
        // A refused request is judged by its result alone; what it leaves in the range is not
        // checked.
        if (c.result == 0) {
            EXPECT_EQ((std::vector<int>{range[0], range[1]}), (std::vector<int>{c.first, c.last}));
        }
    }
}

TEST_F(TunerTest, TheBandByteFollowsTheTunerTypeAndAFrequencyOutsideItsRangesIsRefused) {
    struct Case {
        const char* what;
        // The class argument is either a class number such as 17 or 33, or a small number resolved
        // through the tuner type: 2 on type 5 gives class 33, 3 on type 13 gives class 49, and 1
        // on type 3 gives none.
        u8 type, board_type, code, class_argument;
        float mhz;
        // An int, so that -1 cannot collide with a real band byte.
        int band;  // -1: refused, nothing sent
        u8 control;
    } cases[] = {
        {"type 1, first range holding 451.25", 1, 4, 0, 17, 451.25f, 0x94, 0x8E},
        {"type 1, gap 157.25-162", 1, 4, 0, 17, 160.0f, -1, 0},
        {"type 18, no lower limit", 18, 4, 0, 17, 40.0f, 0x14, 0x82},
        {"type 18, upper limit excluded", 18, 4, 0, 17, 800.0f, -1, 0},
        {"type 8 on board 3 code 3 as type 1", 8, 3, 3, 17, 451.25f, 0x94, 0x8E},
        {"type 8 elsewhere", 8, 4, 3, 17, 451.25f, 0x08, 0x8E},
        {"type 3, argument 1 has no class", 3, 4, 0, 1, 451.25f, -1, 0},
        {"type 5, argument 2 is class 33: low", 5, 4, 0, 2, 100.0f, 0xA1, 0x8E},
        {"type 5, class 33: middle", 5, 4, 0, 2, 300.0f, 0x91, 0x8E},
        {"type 5, class 33: high", 5, 4, 0, 2, 500.0f, 0x31, 0x8E},
        {"type 5, class 17 outside its list", 5, 4, 0, 17, 500.0f, -1, 0},
        {"type 14, class 52", 14, 4, 0, 52, 500.0f, 0x3A, 0x8E},
        {"type 13, class 49 by argument 3", 13, 4, 0, 3, 500.0f, 0x30, 0x8E},
        {"type 0: no tuner", 0, 4, 0, 17, 500.0f, -1, 0},
        {"type 17: no programming", 17, 4, 0, 17, 500.0f, -1, 0},
        {"class without IF", 1, 4, 0, 40, 500.0f, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("board1.i2c_board_devices = tuner\n");
        tuner(c.type, c.board_type, c.code);
        EXPECT_EQ(tuner_program_pll(c.class_argument, c.mhz), c.band < 0 ? 1 : 0);
        // Just the tuner module's writes count here, because a type with an IF PLL may program
        // that chip even when the band is refused.
        const I2cWrites w = writes(TUNER);
        if (c.band < 0) {
            EXPECT_TRUE(w.empty());
        } else {
            // Must stop the test on failure, since the next lines index the first write.
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0][3], c.control);
            EXPECT_EQ(w[0][4], c.band);
        }
        sim::shutdown();
        reset_state();
    }
}

TEST_F(TunerTest, TypesWithAnIfPllSetItBeforeTheTunerBytesEvenWhenTheBandIsRefused) {
    struct Case {
        const char* what;
        u8 type, tuner_class;
        float mhz;
        I2cWrites expected;
    } cases[] = {
        {"type 16, class 33", 16, 33, 500.0f,
         {{0x86, 0, 0x16}, {0x86, 1, 0x70}, {0x86, 2, 0x49}, pll(8622, 0x8E, 0x04)}},
        {"type 16, 900 MHz refused", 16, 33, 900.0f, {{0x86, 0, 0x16}, {0x86, 1, 0x70}, {0x86, 2, 0x49}}},
        {"type 15, class 17", 15, 17, 500.0f, {{0x86, 0, 0xD0}, {0x86, 1, 0x30}, {0x86, 2, 0x04}, pll(8732, 0x8E, 0x04)}},
        {"type 15, IF 39.15 sets nothing", 15, 49, 500.0f, {pll(8626, 0x8E, 0x04)}},
        {"type 1 has none", 1, 17, 500.0f, {pll(8732, 0x8E, 0x31)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("board1.i2c_board_devices = tuner, if_pll\n");
        tuner(c.type);
        // The result is left unchecked because the rows mix accepted and refused frequencies; the
        // log is what decides.
        tuner_program_pll(c.tuner_class, c.mhz);
        // The log covers both addresses in one sequence, so this also proves that the three IF PLL
        // bytes precede the tuning.
        EXPECT_EQ(writes(), c.expected);
        sim::shutdown();
        reset_state();
    }

    open("board1.i2c_board_devices = if_pll\n");
    tuner(16);
    // 38.9 is the IF of class 33, so the printed 0016 is the same first byte, 0x16, that the type
    // 16 rows above expect.
    if_pll_configure(38.9f);
    testing::internal::CaptureStdout();
    if_pll_print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " IF PLL  0x00 config data, 0016 \n");
}

TEST_F(TunerTest, TheFineTuningSearchesDownThenUpAroundTheStation) {
    // (471.25 + 45.75) * 16. One divider unit is 1/16 MHz, so the coarse steps of 8 below are 0.5
    // MHz apart.
    const int n = 8272;  // 471.25 MHz, IF 45.75
    std::vector<int> up_from_40;
    // The upward leg moves by single units and begins on the divider where the downward leg
    // stopped, so N - 40 is sent twice in a row.
    for (int d = n - 40; d <= n - 32; ++d) up_from_40.push_back(d);
    struct Case {
        const char* what;
        u8 mode;
        const char* station;
        int result;
        std::vector<int> sent;
    } cases[] = {
        {"on target at every step", 1, "470.25", 1, {n - 8, n - 16, n - 24, n - 32, n - 40, n - 48, n}},
        {"mode 1 ends on the window's lower edge", 1, "471.25", 0, {}},
        {"mode 2 ends one step below it", 2, "471.25", 0, {}},
        {"never on target: up past N + 8", 1, "none", 1, {}},
    };
    std::vector<int> edge = {n - 8, n - 16, n - 24, n - 32, n - 40};
    edge.insert(edge.end(), up_from_40.begin(), up_from_40.end());
    cases[1].sent = edge;
    // The last entry is the final setting, not another probe: mode 1 repeats the N - 32 it has
    // just reached, while mode 2 backs off one unit to N - 33.
    cases[1].sent.push_back(n - 32);
    cases[2].sent = edge;
    cases[2].sent.push_back(n - 33);
    // Without a station the first step down is already off target, so the climb starts at once
    // from N - 8. It sends 17 dividers up to N + 8, then N again, and reports failure with 1.
    cases[3].sent.push_back(n - 8);
    for (int d = n - 8; d <= n + 8; ++d) cases[3].sent.push_back(d);
    cases[3].sent.push_back(n);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine& m = open(std::string("board1.i2c_board_devices = tuner, afc\nboard1.tuner_station = ") +
                               c.station + "\n");
        tuner(1);
        // Has to precede the tuning, as the mode is what turns the search on; the tests above set
        // none and see a single divider per tuning.
        tuner_set_afc_mode(c.mode);
        const u64 start = m.clock().now_ns();
        EXPECT_EQ(tuner_program_pll(17, 471.25f), c.result);
        EXPECT_EQ(dividers(), c.sent);
        if (c.mode == 2) {
            // The final setting is not followed by a wait that is counted here. Mode 2 sends 15
            // dividers, so 14 probes must take at least 700 ms.
            const u64 probes = c.sent.size() - 1;
            EXPECT_GE(m.clock().now_ns() - start, probes * 50'000'000u) << "50 ms a step";
        }
        sim::shutdown();
        reset_state();
    }
}

TEST_F(TunerTest, TheRegisterRoutinesReportAMissingAcknowledgeOnTheConsole) {
    open("board1.i2c_board_devices = tuner\nfault = i2c_no_ack board1 0xC6\n");
    tuner(1);
    testing::internal::CaptureStdout();
    u8 v = 0;
    tuner_i2c_write_reg(TUNER, 1, 2);
    EXPECT_EQ(board_mm_context.i2c_no_ack, 1);
    tuner_i2c_read_reg(TUNER, 1, &v);
    tuner_i2c_read_byte(TUNER, 1, &v);
    // The variable began at 0, so 0xFF shows that a read without an acknowledge still stores a
    // value; callers have to look at the flag.
    EXPECT_EQ(v, 0xFF);
    EXPECT_EQ(tuner_program_pll(17, 471.25f), 0) << "tuning goes on";
    // Exactly three lines, one from each register routine: the tuning in between gets no
    // acknowledge either but prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " no ack \n no ack \n no ack \n");
    EXPECT_EQ(board_mm_context.i2c_no_ack, 1);

    // A module that answers clears the flag before each transfer.
    sim::shutdown();
    open("board1.i2c_board_devices = tuner\n");
    // Set by hand, so that the 0 expected below can come just from the transfer itself.
    board_mm_context.i2c_no_ack = 1;
    tuner_i2c_write_reg(TUNER, 1, 2);
    EXPECT_EQ(board_mm_context.i2c_no_ack, 0);
}

TEST_F(TunerTest, TheCallersTableReplacesTheBuiltInPlans) {
    open("board1.i2c_board_devices = tuner\n");
    tuner(1);
    // Channels 5 to 9 start at 100 MHz and rise by 2 MHz, so channel 6 is 102 MHz and its divider
    // (102 + 45.75) * 16 = 2364. The table is passed without a length, so the all-zero row closes
    // it.
    const TunerChannelRow table[] = {{5, 9, 100.0f, 2}, {0, 0, 0.0f, 0}};
    tuner_set_channel_table(1, table);
    EXPECT_EQ(tuner_set_channel(17, TUNER_BAND_AIR, 6), 0);
    EXPECT_EQ(dividers(), (std::vector<int>{static_cast<int>((102.0 + 45.75) * 16)}));
    EXPECT_EQ(tuner_set_channel(17, TUNER_BAND_AIR, 14), 1) << "not in the caller's table";
    tuner_set_channel_table(1, nullptr);
    tuner_set_channel_table(0, nullptr);
    EXPECT_EQ(tuner_set_channel(17, TUNER_BAND_AIR, 14), 0) << "built-in plans again";
}
