// The VIP host port on the simulated board: the divider search and set-up
// writes, register cycles, the device search, the automatic accessors and
// the bounded waits of a port that stays busy.
#include <chrono>
#include <string>
#include <vector>

#include "tests/qrl/qrl_fixture.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

namespace {
using namespace qrl_viph;

// The writes of the access log, as (offset, value).
std::vector<std::pair<u32, u32>> writes(const sim::Machine& m) {
    std::vector<std::pair<u32, u32>> w;
    for (const sim::AccessRecord& r : m.access_log)
        if (r.kind == sim::AccessRecord::Mmio && r.write) w.emplace_back(r.addr, r.value);
    return w;
}
// The devices whose register 0 a read cycle addressed, in order.
std::vector<u32> devices_read(const sim::Machine& m) {
    std::vector<u32> d;
    // A register cycle starts with a write to VIPH_REG_ADDR. Bit 0x2000 marks it as a read and the
    // two bits from 14 up hold the device: 0xA000 is a read from device 2. The register number is
    // not checked, so a read of another register would be listed too.
    for (const sim::AccessRecord& r : m.access_log)
        if (r.kind == sim::AccessRecord::Mmio && r.write && r.addr == VIPH_REG_ADDR && (r.value & 0x2000))
            d.push_back(r.value >> 14 & 3);
    return d;
}
}  // namespace

class VipTest : public QrlTest {
  protected:
    sim::Machine& open(const std::string& text) {
        EXPECT_EQ(detect_and_open(text), 1);
        return sim::current();
    }
};

TEST_F(VipTest, InitSearchesTheDividerAndWritesThePortSetUpInOrder) {
    // The clock in the machine text counts in units of 10 kHz, so 10000 is 100 MHz and 99 comes to
    // 0 whole MHz. The configuration starts with divider 2, which is why the 0 MHz case expects 2.
    struct Case {
        const char* what;
        const char* machine;
        bool emulator;
        u32 divider;
    } cases[] = {
        {"166 MHz", "", false, 4},
        {"100 MHz", "board1.engine_clock = 10000\n", false, 3},
        {"emulator flag: 66 MHz", "", true, 1},
        {"40 MHz: no divider in range", "board1.engine_clock = 4000\n", false, 1},
        {"70 MHz: no divider in range", "board1.engine_clock = 7000\n", false, 2},
        {"0 MHz keeps the divider", "board1.engine_clock = 99\n", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine& m = open(std::string(c.machine));
        QRL_cfgptr->ikos = c.emulator ? 1 : 0;
        // Both registers are filled with ones first, so the values written afterwards show which
        // bits vip_init clears and which it leaves alone.
        QRL_regw32(VIPH_CONTROL, 0xFFFFFFFF);
        QRL_regw32(qrl_reg::DMA_VIPH_CHUNK_0, 0xFFFFFFFF);
        // The log is emptied and switched on after the presets, so it holds the writes of vip_init
        // and no others.
        m.access_log.clear();
        m.log_accesses = true;
        VipConfig cfg = {2, 15, 1, 0, 1, 0};
        vip_init(&cfg);
        // The divider found is also handed back in the caller's configuration, without the lowest
        // bit that is added for the register.
        EXPECT_EQ(cfg.clkdiv, c.divider);
        // For divider 4 the kept bits 0xE0F0FF00 take in 4 | 1 = 5, the 15 at bit 16 and the flags
        // at bits 24 and 26, which gives 0xE5FFFF05. With 0x2000 removed, the value expected is
        // 0xE5FFDF05. The low bit is set for an even divider too, so 2 is written as 3.
        const u32 control = (0xFFFFFFFF & 0xE0F0FF00) | (c.divider | 1) | 15u << 16 | 0x300000 | 1u << 24 | 1u << 26;
        const std::vector<std::pair<u32, u32>> expected = {
            {VIPH_CONTROL, control & ~0x2000u},  // the busy bit reads back clear
            {VIPH_DV_LAT, 0x444400FF},
            {VIPH_DMA_CHUNK, 0x151},
            {qrl_reg::DMA_VIPH_CHUNK_0, 0xFFDFFFFF},
            {qrl_reg::DMA_VIPH_CHUNK_1_VAL, 0x01010101},
            {I2C_CNTL_1, 0},
        };
        // The lists are compared whole, so a changed order or an additional write fails as well as
        // a wrong value.
        EXPECT_EQ(writes(m), expected);
        sim::shutdown();
    }
}

TEST_F(VipTest, ReadsGiveTheWidthsLowBitsAndWritesReachTheDevice) {
    open("");
    ASSERT_EQ(vip_write(0, 0x400, 0x12345678, 4), 1);
    // The start value is one that no read here returns, so a read that left v untouched would be
    // seen.
    u32 v = 0xDEAD;
    EXPECT_EQ(vip_read(0, 0x400, &v, 4), 1);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(vip_read(0, 0x400, &v, 2), 1);
    EXPECT_EQ(v, 0x5678u);
    EXPECT_EQ(vip_read(0, 0x400, &v, 1), 1);
    EXPECT_EQ(v, 0x78u);
    EXPECT_EQ(vip_read(0, 0x401, &v, 2), 1);  // any byte offset
    // The device stores the word low byte first, 78 56 34 12, so two bytes from 0x401 are 56 34,
    // read as 0x3456.
    EXPECT_EQ(v, 0x3456u);
    ASSERT_EQ(vip_write(0, 0x402, 0xAB, 1), 1);
    EXPECT_EQ(vip_read(0, 0x400, &v, 4), 1);
    // The byte write at 0x402 changes the third byte from 34 to AB and leaves its three neighbours
    // as they were.
    EXPECT_EQ(v, 0x12AB5678u);
    // A width the port does not have delivers nothing.
    EXPECT_EQ(vip_read(0, 0x400, &v, 3), 1);
    EXPECT_EQ(v, 0u);
    // An empty slot times out.
    EXPECT_EQ(vip_read(1, 0, &v, 4), 0);
    // A failed read sets the value to 0 and does not leave the last result in it.
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(vip_write(1, 0, 5, 4), 0);
}

TEST_F(VipTest, FindDeviceTriesOneTwoThreeZero) {
    sim::Machine& m = open("board1.vip0 = none\nboard1.vip2 = decoder2\n");
    m.log_accesses = true;
    EXPECT_EQ(vip_find_device(), 2);
    // Device 1 is tried and is empty, device 2 answers, and the search ends there without
    // addressing 3 or 0.
    EXPECT_EQ(devices_read(m), (std::vector<u32>{1, 2}));
    sim::shutdown();

    sim::Machine& none = open("board1.vip0 = none\n");
    none.log_accesses = true;
    // Device numbers run from 0 to 3, so 4 means that none was found. Device 0 is tried last.
    EXPECT_EQ(vip_find_device(), 4);
    EXPECT_EQ(devices_read(none), (std::vector<u32>{1, 2, 3, 0}));
}

// A search that found no device is not made again on every access, only
// after the port is set up anew.
TEST_F(VipTest, AutomaticAccessorsSearchOnceUntilThePortIsSetUpAgain) {
    sim::Machine& m = open("board1.vip0 = none\n");
    // This first access makes the search, which finds nothing. The log is cleared after it, so
    // what follows shows the accesses made with that result remembered.
    EXPECT_EQ(vip_auto_read32(0), 0u);
    m.access_log.clear();
    m.log_accesses = true;
    EXPECT_EQ(vip_auto_read32(0), 0u);
    vip_auto_write32(0x400, 1);
    EXPECT_EQ(vip_auto_read8(0), 0u);
    vip_auto_write8(0x400, 1);
    EXPECT_TRUE(m.access_log.empty()) << "no device: the accesses fail at once";
    VipConfig cfg{2, 15, 0, 0, 0, 0};
    vip_init(&cfg);
    // The writes of vip_init itself are dropped, so that a read cycle in the log can come only
    // from the new search.
    m.access_log.clear();
    EXPECT_EQ(vip_auto_read32(0), 0u);
    EXPECT_FALSE(devices_read(m).empty()) << "after vip_init the next access searches again";
    sim::shutdown();

    // A port that stays busy: one search of bounded waits, then nothing.
    sim::Machine& busy = open("fault = vip_busy\n");
    u64 start_ns = busy.clock().now_ns();
    vip_auto_write32(0x400, 1);
    // The first access may include a search over four devices, each with its own bounded waits, so
    // the limit is generous. It is in simulated seconds.
    EXPECT_LE((busy.clock().now_ns() - start_ns) / 1e9, 30.0);
    start_ns = busy.clock().now_ns();
    // A hundred more accesses together stay within a simulated millisecond, which is possible only
    // if they fail without waiting for the port.
    for (int n = 0; n < 100; ++n) vip_auto_write32(0x400, 1);
    EXPECT_LE((busy.clock().now_ns() - start_ns) / 1e9, 0.001);
    sim::shutdown();
    reset_state();  // a new machine: a program starts with no search made

    sim::Machine& two = open("board1.vip0 = none\nboard1.vip2 = decoder2\n");
    EXPECT_EQ(vip_auto_read32(0), zel_product::DECODER2_VIP_ID);
    EXPECT_EQ(vip_auto_read8(0), zel_product::DECODER2_VIP_ID & 0xFF);
    vip_auto_write32(0x400, 0xA5A5A5A5);
    vip_auto_write8(0x400, 0x11);
    // The byte write replaces the low byte of A5A5A5A5 and nothing else.
    EXPECT_EQ(vip_auto_read32(0x400), 0xA5A5A511u);
    two.access_log.clear();
    two.log_accesses = true;
    vip_auto_read32(0);
    EXPECT_EQ(devices_read(two), (std::vector<u32>{2})) << "once found, no search";
}

TEST_F(VipTest, InstallMakesTheLibrarysVipAccessTheAutomaticAccessors) {
    open("");
    // Until vip_install is called, the library's read32 returns 0 although the machine has a
    // decoder; the same call afterwards returns its identity.
    EXPECT_EQ(qrl_vip_access.read32(0), 0u);
    vip_install();
    EXPECT_EQ(qrl_vip_access.read32(0), zel_product::DECODER2_VIP_ID);
}

// Measured, not asserted: the wall time of the two bounded waits.
TEST_F(VipTest, ABusyBitThatNeverClearsFailsTheCycleAfterItsTwoBoundedWaits) {
    struct Case {
        const char* what;
        const char* machine;
    } cases[] = {
        {"busy for ever", "fault = vip_busy\n"},
        {"device times out", "fault = vip_timeout 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine& m = open(c.machine);
        const u64 start_ns = m.clock().now_ns();
        // Two clocks run side by side: the simulated one is tested against limits, the real one
        // goes into the test report.
        const auto wall = std::chrono::steady_clock::now();
        u32 v = 0xDEAD;
        EXPECT_EQ(vip_read(0, 0, &v, 4), 0);
        EXPECT_EQ(v, 0u);
        const double seconds = (m.clock().now_ns() - start_ns) / 1e9;
        // The limits apply to the port that stays busy. For the device that times out, the result
        // and the zeroed value are checked but not the duration.
        if (std::string(c.what) == "busy for ever") {
            EXPECT_GE(seconds, 2.0);
            EXPECT_LE(seconds, 5.0);
        }
        RecordProperty(std::string("wall_ms_") + (c.what[0] == 'b' ? "busy" : "timeout"),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - wall)
                                            .count()));
        sim::shutdown();
    }
}

TEST_F(VipTest, AbortRaisesAndDropsTheChannelAbortBits) {
    sim::Machine& m = open("");
    // The register is given a known value before logging starts, so the two writes of vip_abort
    // are alone in the log.
    QRL_regw32(VIPH_DMA_CHUNK, 0x151);
    m.log_accesses = true;
    vip_abort();
    const auto w = writes(m);
    // An ASSERT, because the lines below index the two entries.
    ASSERT_EQ(w.size(), 2u);
    // The abort bits 0xF0000 are added to what the register held, and the second write restores
    // it: 0x151 becomes 0xF0151 and then 0x151 again.
    EXPECT_EQ(w[0], (std::pair<u32, u32>{VIPH_DMA_CHUNK, 0x000F0151}));
    EXPECT_EQ(w[1], (std::pair<u32, u32>{VIPH_DMA_CHUNK, 0x151}));
}
