// The FIFO and idle waits: the wait sets, the counted forms with their
// time-out and the number they report, calibration, the dispatcher with and
// without the program's handler, the cache flushes and the tick waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qrl/qrl_fixture.h"
#include "qrl/regmap.h"

namespace {
struct Call {
    i16 wait;
    u32 status, cp_stat;
    bool operator==(const Call&) const = default;
};
std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
// A handler that returns, so that the wait goes back to its caller.
void record(i16 wait, u32 status, u32 cp_stat) { calls().push_back({wait, status, cp_stat}); }

bool same(const FIFO_WAITS& a, const FIFO_WAITS& b) {
    return a.waitforemptyfifo == b.waitforemptyfifo && a.waitforfifo == b.waitforfifo &&
           a.waitforidle == b.waitforidle && a.waitforpm4emptyfifo == b.waitforpm4emptyfifo &&
           a.waitforpm4fifo == b.waitforpm4fifo && a.waitforpm4idle == b.waitforpm4idle;
}

class Fifo : public QrlTest {
  protected:
    void SetUp() override { calls().clear(); }
    // The library opened on the machine with the time-out armed as quibran
    // arms it after `timeout:3`: the counted waits give up after one unmet poll.
    void arm(const std::string& machine, i16 pm4_on = 0) {
        ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK);
        FIFO_set_timeout_ticks(3);
        FIFO_set_pm4_timeout_ticks(3);
        ASSERT_EQ(FIFO_set_timeout(1, 1, pm4_on, record), 1);
    }
    // Reads of one register (by its offset) since the log was cleared.
    u32 reads_of(sim::Machine& m, u32 offset) {
        u32 n = 0;
        for (const sim::AccessRecord& a : m.access_log)
            n += a.kind == sim::AccessRecord::Mmio && !a.write && a.addr == offset;
        return n;
    }
    std::vector<u32> writes_to(sim::Machine& m, u32 offset) {
        std::vector<u32> v;
        for (const sim::AccessRecord& a : m.access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write && a.addr == offset)
                v.push_back(a.value);
        return v;
    }
};

TEST_F(Fifo, WaitSetsFollowTheTimeOutAndCommandProcessorChoice) {
    FIFO_WAITS sets[4];
    for (i16 s = 0; s < 4; ++s) {
        FIFO_select_waits(s);
        sets[s] = fifo_waits;
    }
    EXPECT_FALSE(same(sets[0], sets[1]));
    EXPECT_FALSE(same(sets[2], sets[3]));
    FIFO_select_waits(7);
    EXPECT_TRUE(same(fifo_waits, sets[0]));
    struct Case {
        i16 timeout_on, pm4_on;
        int set;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {2, 2, 0}};
    for (const Case& k : cases) {
        FIFO_set_wait_mode(k.timeout_on, k.pm4_on);
        EXPECT_TRUE(same(fifo_waits, sets[k.set])) << k.timeout_on << k.pm4_on;
    }
}

// A counted wait that never gets its condition reports its own slot number
// with RBBM_STATUS and CP_STAT as they read then, and returns 0.
TEST_F(Fifo, ACountedWaitThatRunsOutCallsTheHandlerWithItsNumber) {
    struct Case {
        const char* machine;
        i16 (*wait)();
        Call expected;
    } cases[] = {
        {"fault = fifo_full\n", [] { return FIFO_waitforfifo(1); }, {1, 0x00000000, 0}},
        {"fault = fifo_full\n", [] { return FIFO_waitforemptyfifo(); }, {0, 0x00000000, 0}},
        // A busy engine shows the GUI active in CP_STAT too.
        {"fault = engine_busy\n", [] { return FIFO_waitforidle(); }, {2, 0x80000000, 0x80000000}},
        {"fault = engine_busy\n", [] { return FIFO_waitforpm4idle(); }, {5, 0x80000000, 0x80000000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        calls().clear();
        arm(k.machine);
        EXPECT_EQ(FIFO_cfgptr->timeout_count, 0u);  // 3 ticks / 4 is no whole period
        EXPECT_EQ(k.wait(), 0);
        EXPECT_EQ(calls(), std::vector<Call>{k.expected});
    }
    // On a sound engine every wait is met at once and nothing is called.
    calls().clear();
    arm("");
    EXPECT_EQ(FIFO_waitforemptyfifo() + FIFO_waitforfifo(64) + FIFO_waitforidle() + FIFO_waitforpm4emptyfifo() +
                  FIFO_waitforpm4fifo(8) + FIFO_waitforpm4idle(),
              6);
    EXPECT_EQ(FIFO_waitforfifo(65), 0);  // more than the FIFO holds
    EXPECT_EQ(calls(), (std::vector<Call>{{1, 0x40, 0}}));
}

// The count is of unmet polls: a wait survives `timeout_count` of them and
// gives up at the next; without call_handler it only returns 0.
TEST_F(Fifo, TheCountLimitsUnmetPolls) {
    for (auto [busy_reads, met] : {std::pair{5, 1}, {6, 0}}) {
        calls().clear();
        arm("fault = engine_busy " + std::to_string(busy_reads) + "\n");
        FIFO_cfgptr->timeout_count = 5;
        EXPECT_EQ(FIFO_waitforpm4idle(), met) << busy_reads;
        EXPECT_EQ(calls().size(), met ? 0u : 1u);
    }
    arm("fault = engine_busy\n");
    FIFO_cfgptr->call_handler = 0;
    calls().clear();
    EXPECT_EQ(FIFO_waitforidle(), 0);
    EXPECT_TRUE(calls().empty());
}

// With the command processor in bus-master mode the queue waits count ring
// dwords: room for n entries is room for 2n dwords.
TEST_F(Fifo, BusMasterRingRoomIsTwiceTheEntries) {
    arm("", 1);
    FIFO_CFG& c = *FIFO_cfgptr;
    c.packet_mode = PACKET_MODE_BM;
    c.main_memsize = 0x1000;  // 1024 dwords
    c.write_index = 1000;
    c.ring_free = 0;
    set_reg(qrl_reg::CP_RB_RPTR, 0);  // 24 dwords free
    EXPECT_EQ(FIFO_waitforpm4fifo(12), 1);
    EXPECT_EQ(c.ring_free, 24u);
    EXPECT_EQ(FIFO_waitforpm4fifo(13), 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{4, 0x40, 0}}));
    // The empty-queue wait asks for 2 x 64 dwords.
    calls().clear();
    set_reg(qrl_reg::CP_RB_RPTR, 103);  // 127 free
    c.ring_free = 0;
    EXPECT_EQ(FIFO_waitforpm4emptyfifo(), 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{3, 0x40, 0}}));
    set_reg(qrl_reg::CP_RB_RPTR, 104);  // 128 free
    c.ring_free = 0;
    EXPECT_EQ(FIFO_waitforpm4emptyfifo(), 1);
}

TEST_F(Fifo, ArmingNeedsTheRegisterAperture) {
    start();
    const FIFO_WAITS before = fifo_waits;
    EXPECT_EQ(FIFO_set_timeout(1, 1, 0, record), 0);
    EXPECT_TRUE(same(fifo_waits, before));
    EXPECT_EQ(FIFO_cfgptr->timeout_count, 0xFFFFFFFFu);
    EXPECT_EQ(FIFO_cfgptr->timeout_handler, nullptr);
    // Without the handler nothing is needed: the counted waits go in with the
    // counts the record holds.
    EXPECT_EQ(FIFO_set_timeout(1, 0, 0, nullptr), 1);
    EXPECT_EQ(FIFO_cfgptr->timeout_count, 0xFFFFFFFFu);
}

// Calibration counts status reads over whole ticks: none for fewer than
// four, then in proportion, and only at the first arming.
TEST_F(Fifo, CalibrationCountsReadsPerTick) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    EXPECT_EQ(FIFO_calibrate(3), 0u);
    // Started just after a tick, every period is a whole tick.
    auto from_tick = [](u32 ticks) {
        QRL_wait_ticks(1);
        return FIFO_calibrate(ticks);
    };
    const u32 four = from_tick(4);
    const u32 eight = from_tick(8);
    EXPECT_GT(four, 0u);
    EXPECT_EQ(four % 4, 0u);
    EXPECT_NEAR(static_cast<double>(eight), 2.0 * four, 0.01 * four);

    // Programmed-I/O packet mode without a tick option: 90 ticks, and the
    // command processor's count is the engine's.
    FIFO_cfgptr->packet_mode = PACKET_MODE_PIO;
    QRL_wait_ticks(1);
    ASSERT_EQ(FIFO_set_timeout(1, 1, 1, record), 1);
    EXPECT_NEAR(static_cast<double>(FIFO_cfgptr->timeout_count), 22.0 * four, 0.01 * 22 * four);
    EXPECT_EQ(FIFO_cfgptr->pm4_timeout_count, FIFO_cfgptr->timeout_count);
    // A second arming keeps the counts and takes the new handler.
    FIFO_cfgptr->timeout_count = 7;
    ASSERT_EQ(FIFO_set_timeout(1, 1, 1, nullptr), 1);
    EXPECT_EQ(FIFO_cfgptr->timeout_count, 7u);
    EXPECT_EQ(FIFO_cfgptr->timeout_handler, nullptr);
}

// Without the program's handler the library reports and ends the program.
TEST_F(Fifo, WithoutAHandlerTheLibraryReportsAndExits) {
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_fifo_default.txt";
    struct Case {
        i16 wait;
        const char* name;
    } cases[] = {{1, "FIFO_waitforfifo()"}, {9, "Unknown"}, {-1, "Unknown"}};
    for (const Case& k : cases) {
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        EXPECT_EXIT(
            {
                std::freopen(path.c_str(), "w", stdout);
                FIFO_timeout_default(k.wait, 0x80000000, 0x12);
            },
            ::testing::ExitedWithCode(1), "");
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), std::string("B5QRL application terminated due to command FIFO TIMEOUT error.\n"
                                          "FIFO Function : ") +
                                  k.name + "\nRBBM_STATUS : 80000000\nCP_STAT : 00000012\n");
    }
    // A counted wait with no handler installed goes the same way.
    ASSERT_EQ(detect_and_open("fault = engine_busy\n"), QRL_OPEN_OK);
    FIFO_set_timeout_ticks(3);
    ASSERT_EQ(FIFO_set_timeout(1, 1, 0, nullptr), 1);
    EXPECT_EXIT(FIFO_waitforidle(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Fifo, WaitNamesAreTheSlotsInOrder) {
    const char* names[] = {"FIFO_waitforemptyfifo()",    "FIFO_waitforfifo()",    "FIFO_waitforidle()",
                           "FIFO_waitforpm4emptyfifo()", "FIFO_waitforpm4fifo()", "FIFO_waitforpm4idle()"};
    for (u16 i = 0; i < 6; ++i) EXPECT_STREQ(FIFO_wait_name(i), names[i]);
    EXPECT_STREQ(FIFO_wait_name(6), "Unknown");
    EXPECT_STREQ(FIFO_wait_name(static_cast<u16>(-5)), "Unknown");
}

// A flush writes its command straight to the register and waits for the
// engine a bounded number of reads.
TEST_F(Fifo, CacheFlushesWriteDirectlyAndGiveUpOnAHungEngine) {
    struct Case {
        const char* machine;
        i16 busy;
        u32 status_reads;
    } cases[] = {{"", 0, 1}, {"fault = engine_busy 10\n", 0, 11}, {"fault = engine_busy\n", 1, 0x4001}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        ASSERT_EQ(detect_and_open(k.machine), QRL_OPEN_OK);
        sim::Machine& m = sim::current();
        m.log_accesses = true;
        m.access_log.clear();
        EXPECT_EQ(flushpc_flush(), k.busy);
        EXPECT_EQ(reads_of(m, qrl_reg::RBBM_STATUS), k.status_reads);
        EXPECT_EQ(writes_to(m, qrl_reg::RB3D_DSTCACHE_CTLSTAT), std::vector<u32>{0x3});
        m.log_accesses = false;
    }
    sim::Machine& m = sim::current();
    m.log_accesses = true;
    m.access_log.clear();
    flushpc_free();
    EXPECT_EQ(flushpc_zflush(), 1);
    flushpc_zfree();
    EXPECT_EQ(writes_to(m, qrl_reg::RB3D_DSTCACHE_CTLSTAT), std::vector<u32>{0xC});
    EXPECT_EQ(writes_to(m, qrl_reg::RB3D_ZCACHE_CTLSTAT), (std::vector<u32>{0x1, 0x4}));
}

TEST_F(Fifo, TickWaitsFollowTheBiosTicks) {
    start();
    auto ticks = [] { return plat_peek16(BDA_TICKS); };  // read without letting time pass
    const u16 before = ticks();
    EXPECT_EQ(QRL_wait_ticks(5), 5);
    EXPECT_EQ(ticks() - before, 5);
    EXPECT_EQ(QRL_wait_ticks(0), 0);
    EXPECT_EQ(QRL_wait_ticks(-3), -3);
    EXPECT_EQ(ticks() - before, 5);
}

// The debugger's waits give up after 90 tick changes.
TEST_F(Fifo, DebuggerWaitsAreLimitedByTicks) {
    ASSERT_EQ(detect_and_open("fault = engine_busy 100\n"), QRL_OPEN_OK);
    EXPECT_EQ(QRL_wait_idle_ticks(), 0);
    EXPECT_EQ(QRL_wait_fifo_entries(64), 0);
    ASSERT_EQ(detect_and_open("fault = fifo_full\n"), QRL_OPEN_OK);
    const u16 before = plat_peek16(BDA_TICKS);
    EXPECT_EQ(QRL_wait_fifo_entries(1), 1);
    EXPECT_EQ(plat_peek16(BDA_TICKS) - before, 90);
}
}  // namespace
