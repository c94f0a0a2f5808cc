// The simulated PC's engine registers, CPU, XMS driver, expanded-memory
// manager and the split of extended memory between DPMI blocks and the
// memory above 64M.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"

using PcServices = SimTest;

namespace {
// Register offsets written out on purpose: a wrong entry in the simulated
// PC's register map fails these.
constexpr u32 RBBM_STATUS_AT = 0xE40, WAIT_UNTIL_AT = 0x1720, CP_CSQ_CNTL_AT = 0x740, CP_STAT_AT = 0x7C0;
constexpr u32 DSTCACHE_AT = 0x325C, ZCACHE_AT = 0x3254, SOFT_RESET_AT = 0xF0;

u32 rd(u32 off) { return sim::current().boards()[0]->regs().read(off, 4); }
void wr(u32 off, u32 v) { sim::current().boards()[0]->regs().write(off, 4, v); }

}  // namespace

TEST_F(PcServices, EngineRegistersShowAnIdleEngineUnlessAFaultSaysOtherwise) {
    boot();
    EXPECT_EQ(rd(RBBM_STATUS_AT), 0x40u);
    EXPECT_EQ(rd(WAIT_UNTIL_AT), 0x30000u);
    EXPECT_EQ(rd(CP_STAT_AT), 0u);
    // The free queue entries follow the queue mode.
    const std::pair<u32, u32> modes[] = {{0, 0}, {1, 255}, {2, 255}, {3, 127}, {4, 127}, {15, 127}};
    for (auto [mode, free] : modes) {
        wr(CP_CSQ_CNTL_AT, mode << 28);
        EXPECT_EQ(rd(CP_CSQ_CNTL_AT), mode << 28 | free) << mode;
    }
    // Cache flushes complete at once; the reset register keeps what is written.
    wr(DSTCACHE_AT, 0x3);
    wr(ZCACHE_AT, 0x1);
    EXPECT_EQ(rd(DSTCACHE_AT) & 0xF, 0u);
    EXPECT_EQ(rd(ZCACHE_AT) & 0xF, 0u);
    wr(SOFT_RESET_AT, 0x7D);
    EXPECT_EQ(rd(SOFT_RESET_AT), 0x7Du);

    // CP_STAT_AT shows the GUI active (bit 31) while the engine is busy.
    boot("fault = engine_busy 2\n");
    EXPECT_EQ(rd(WAIT_UNTIL_AT), 0u);
    EXPECT_EQ(rd(CP_STAT_AT), 0x80000000u);
    EXPECT_EQ(rd(RBBM_STATUS_AT), 0x80000000u);
    EXPECT_EQ(rd(RBBM_STATUS_AT), 0x80000000u);
    EXPECT_EQ(rd(RBBM_STATUS_AT), 0x40u);
    EXPECT_EQ(rd(WAIT_UNTIL_AT), 0x30000u);
    EXPECT_EQ(rd(CP_STAT_AT), 0u);

    boot("fault = fifo_full\n");
    EXPECT_EQ(rd(RBBM_STATUS_AT), 0u);
    EXPECT_EQ(rd(WAIT_UNTIL_AT), 0x30000u);
}

TEST_F(PcServices, TheCpuIdentifiesItselfAndHasItsMtrrs) {
    boot("cpu_vendor = AuthenticAMD\nmtrr_used = 2\n");
    u32 id[4];
    plat_cpuid(0, id);
    char vendor[13] = {};
    std::memcpy(vendor, &id[1], 4);
    std::memcpy(vendor + 4, &id[3], 4);
    std::memcpy(vendor + 8, &id[2], 4);
    EXPECT_STREQ(vendor, "AuthenticAMD");
    plat_cpuid(1, id);
    EXPECT_EQ(id[3] & (1u << 12), 1u << 12);
    // EFLAGS: AC and ID can be toggled, the rest cannot.
    const u32 flags = plat_read_eflags();
    plat_write_eflags(flags ^ 0x00240001);
    EXPECT_EQ(plat_read_eflags(), flags ^ 0x00240000);

    u32 high, low;
    plat_rdmsr(0xFE, &high, &low);
    EXPECT_EQ(low & 0xFF, 8u);          // eight variable pairs
    EXPECT_EQ(low & 0x400, 0x400u);     // write combining
    plat_rdmsr(0x203, &high, &low);
    EXPECT_EQ(low & 0x800, 0x800u);     // pair 1 in use
    plat_rdmsr(0x205, &high, &low);
    EXPECT_EQ(low & 0x800, 0u);         // pair 2 free
    plat_wrmsr(0x205, 0xF, 0xFF000800);
    plat_rdmsr(0x205, &high, &low);
    EXPECT_EQ(low, 0xFF000800u);

    boot("cpu_mtrr = no\n");
    plat_cpuid(1, id);
    EXPECT_EQ(id[3] & (1u << 12), 0u);
}

TEST_F(PcServices, TheXmsDriverAnswersThroughItsEntry) {
    for (auto [machine, kb] : {std::pair{"", 65536u}, {"xms_free = 12M\n", 12288u}, {"xms_free = 0\n", 0u}}) {
        boot(machine);
        RMREGS rm{};
        rm.eax = 0x4310;
        ASSERT_TRUE(dpmi_real_mode(0x0300, 0x2F, rm));
        RMREGS call{};
        call.eax = 0x8800;
        call.cs = rm.es;
        call.ip = static_cast<u16>(rm.ebx);
        ASSERT_TRUE(dpmi_real_mode(0x0301, 0, call)) << machine;
        EXPECT_EQ(call.eax, kb) << machine;
    }
    // Without a driver there is no entry to call.
    boot("xms = no\n");
    RMREGS call{};
    call.eax = 0x8800;
    call.cs = 0xF000;
    call.ip = 0xF100;
    EXPECT_FALSE(dpmi_real_mode(0x0301, 0, call));
}

TEST_F(PcServices, AnExpandedMemoryManagerSitsBehindInterrupt67) {
    for (bool emm : {false, true}) {
        boot(emm ? "emm = yes\n" : "");
        RMREGS rm{};
        rm.eax = 0x3567;
        ASSERT_TRUE(dpmi_real_mode(0x0300, 0x21, rm));
        const bool named = std::memcmp(plat_lin((static_cast<u32>(rm.es) << 4) + 10), "EMMXXXX0", 8) == 0;
        EXPECT_EQ(named, emm);
    }
}

// DPMI memory blocks stay below 64M: what lies above is the XMS memory the
// contiguous blocks are carved from.
TEST_F(PcServices, DpmiBlocksStayBelowTheXmsMemory) {
    boot();
    REGS r{};
    r.w.ax = 0x0501;
    r.w.bx = 0x03E0;  // 62M
    int386(0x31, &r, &r);
    ASSERT_EQ(r.x.cflag & PLAT_CARRY, 0u);
    const u32 block = static_cast<u32>(r.w.bx) << 16 | r.w.cx;
    EXPECT_LE(block + 0x3E00000u, 0x4000000u);
    r = REGS{};
    r.w.ax = 0x0501;
    r.w.bx = 0x0200;  // 2M more does not fit
    int386(0x31, &r, &r);
    EXPECT_EQ(r.x.cflag & PLAT_CARRY, PLAT_CARRY);
}
