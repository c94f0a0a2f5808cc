// The engine reset's pulse, bus mastering, DMA status and the
// write-combining MTRR pair on the simulated CPU.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/qrl/qrl_fixture.h"
#include "qrl/regmap.h"

namespace {
// An environment variable set for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
};

class Engine : public QrlTest {
  protected:
    std::vector<u32> writes_to(u32 offset) {
        std::vector<u32> v;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write && a.addr == offset) v.push_back(a.value);
        return v;
    }
    static u64 msr(u32 number) {
        u32 high = 0, low = 0;
        plat_rdmsr(number, &high, &low);
        return static_cast<u64>(high) << 32 | low;
    }
};

// The reset pulses bits 0 and 2-6 of RBBM_SOFT_RESET, or 0 and 2-5 with
// norbreset, which leaves the render back end's bit 6 as it was; NORESET or
// noreset skip it altogether.
TEST_F(Engine, SoftResetPulsesTheResetBits) {
    struct Case {
        const char* name;
        bool env, noreset, norbreset;
        u32 before;
        std::vector<u32> writes;
        u32 after;
    } cases[] = {
        // From bits 1, 6 and 7 set; with norbreset bit 6 stays set ...
        {"full", false, false, false, 0x123400C2, {0x123400FF, 0x12340082}, 0x12340082},
        {"norbreset", false, false, true, 0x123400C2, {0x123400FF, 0x123400C2}, 0x123400C2},
        // ... and from bit 6 clear it is not pulsed.
        {"full, bit 6 clear", false, false, false, 0x12340082, {0x123400FF, 0x12340082}, 0x12340082},
        {"norbreset, bit 6 clear", false, false, true, 0x12340082, {0x123400BF, 0x12340082}, 0x12340082},
        {"NORESET", true, false, false, 0x123400C2, {}, 0x123400C2},
        {"noreset", false, true, false, 0x123400C2, {}, 0x123400C2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        set_reg(qrl_reg::RBBM_SOFT_RESET, k.before);
        if (k.noreset) FIFO_noreset_on();
        if (k.norbreset) FIFO_norbreset_on();
        sim::current().log_accesses = true;
        {
            std::unique_ptr<ScopedEnv> env(k.env ? new ScopedEnv("NORESET", "") : nullptr);
            engine_soft_reset();
        }
        EXPECT_EQ(writes_to(qrl_reg::RBBM_SOFT_RESET), k.writes);
        EXPECT_EQ(reg(qrl_reg::RBBM_SOFT_RESET), k.after);
        sim::current().log_accesses = false;
    }
}

TEST_F(Engine, BusMasteringSwitchesThroughEitherPath) {
    for (i16 mmio : {1, 0}) {
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        set_reg(qrl_reg::BUS_CNTL, 0x00000101);
        QRL_bm_disable(mmio);
        EXPECT_EQ(reg(qrl_reg::BUS_CNTL), 0x00000141u) << mmio;
        QRL_bm_enable(mmio);
        EXPECT_EQ(reg(qrl_reg::BUS_CNTL), 0x00000101u) << mmio;
    }
}

TEST_F(Engine, DmaStatusFieldsOfEachChannel) {
    // VIP channels 0 and 2 stuck busy (status 0x0500F0F0).
    ASSERT_EQ(detect_and_open("fault = vip_channel_stuck 0\nfault = vip_channel_stuck 2\n"), QRL_OPEN_OK);
    set_reg(qrl_reg::DMA_GUI_STATUS, 0x00200013);
    set_reg(qrl_reg::DMA_VID_STATUS, 0x00000005);
    const u32 counts[] = {0x0, 0xF, 0x0, 0xF, 0x13, 0x05, 0x0};  // channel 6: the first field
    const i16 busy[] = {1, 0, 1, 0, 1, 0};
    for (i16 ch = 0; ch < 7; ++ch) EXPECT_EQ(bm_dma_count(ch), counts[ch]) << ch;
    for (i16 ch = 0; ch < 6; ++ch) EXPECT_EQ(bm_dma_busy(ch), busy[ch]) << ch;
    EXPECT_ASSERTION(bm_dma_busy(7), "file bm");
    EXPECT_EQ(bm_dma_wait_done(5, 3), 1);
    EXPECT_EQ(bm_dma_wait_count(4, 3, 0x13), 0);  // reached, but the channel stays busy
    EXPECT_EQ(bm_dma_wait_count(5, 3, 5), 1);
    EXPECT_EQ(bm_dma_wait_count(5, 3, 6), 0);
}

TEST_F(Engine, WriteCombiningTakesTheLowestFreePair) {
    start();
    ASSERT_EQ(mtrr_set_wc(0xE0000123, 0x3000000), 1);
    EXPECT_STREQ(mtrr_wc.mtrr_cpu_vendor, "GenuineIntel");
    EXPECT_EQ(mtrr_wc.wc_size, 0x2000000u);  // rounded down to a power of two
    EXPECT_EQ(mtrr_wc.wc_base, 0xE0000000u);
    EXPECT_EQ(mtrr_wc.mtrr_index, 0x200u);
    EXPECT_EQ(msr(0x200), 0xE0000001u);
    EXPECT_EQ(msr(0x201), 0xFFE000800ull);

    // The same base again only re-enables the pair: no scan of the MSRs.
    sim::Machine& m = sim::current();
    m.log_accesses = true;
    ASSERT_EQ(mtrr_set_wc(0xE0000000, 0x3000000), 1);
    size_t settle_reads = 0;
    for (const sim::AccessRecord& a : m.access_log) settle_reads += a.kind == sim::AccessRecord::Port && a.addr == 0x3C6;
    EXPECT_EQ(settle_reads, 2u);  // one MSR write
    m.log_accesses = false;

    // Restoring puts the free pair back.
    mtrr_restore();
    EXPECT_EQ(mtrr_wc.mtrr_index, 0u);
    EXPECT_EQ(msr(0x200), 0u);
    EXPECT_EQ(msr(0x201), 0u);
}

TEST_F(Engine, WriteCombiningOnOtherCpusAndPairsInUse) {
    struct Case {
        const char* machine;
        u32 base, size;
        i16 result;
        u32 index;
    } cases[] = {
        {"mtrr_used = 3\n", 0xE0000000, 0x1000000, 1, 0x206},
        {"mtrr_used = 8\n", 0xE0000000, 0x1000000, 0, 0},
        // A valid pair at the same base is taken over (pair 1 covers 256M up).
        {"mtrr_used = 8\n", 0x10000000, 0x1000000, 1, 0x202},
        {"cpu_vendor = CyrixInstead\n", 0xE0000000, 0x1000000, 0, 0},
        {"cpu_vendor = AuthenticAMD\n", 0xE0000000, 0x1000000, 1, 0x200},
        {"cpu_mtrr = no\n", 0xE0000000, 0x1000000, 0, 0},
        {"", 0xE0000000, 0xFFF, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        start(k.machine);
        const u64 before = msr(0x201 + 2 * 7);
        EXPECT_EQ(mtrr_set_wc(k.base, k.size), k.result);
        EXPECT_EQ(mtrr_wc.mtrr_index, k.index);
        if (k.result == 0) {
            EXPECT_EQ(msr(0x20F), before);
        }
    }
    // A pair taken over gets its old values back.
    start("mtrr_used = 2\n");
    const u64 base = msr(0x202), mask = msr(0x203);
    ASSERT_EQ(mtrr_set_wc(0x10000000, 0x1000000), 1);
    EXPECT_EQ(msr(0x202), 0x10000001u);
    mtrr_restore();
    EXPECT_EQ(msr(0x202), base);
    EXPECT_EQ(msr(0x203), mask);
}

// Another base moves the pair: the old one is put back first.
TEST_F(Engine, WriteCombiningMovesToANewBase) {
    start();
    ASSERT_EQ(mtrr_set_wc(0xE0000000, 0x1000000), 1);
    ASSERT_EQ(mtrr_set_wc(0xD0000000, 0x800000), 1);
    EXPECT_EQ(mtrr_wc.mtrr_index, 0x200u);
    EXPECT_EQ(msr(0x200), 0xD0000001u);
    EXPECT_EQ(msr(0x201), 0xFFF800800ull);
    mtrr_disable();
    EXPECT_EQ(msr(0x201), 0xFFF800000ull);
    mtrr_enable();
    EXPECT_EQ(msr(0x201), 0xFFF800800ull);
}
}  // namespace
