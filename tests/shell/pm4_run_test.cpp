// The command processor for a run, on the simulated adapter: register
// writes routed through the ring reach the same registers as direct writes
// in every placement and queue mode; placements that do not fit fail with
// 0AR; a processor that stops consuming or never writes its read pointer
// back, or runs without its micro-engine code, ends in the FIFO time-out.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/sim/pc/machine.h"
#include "qrl/agp.h"
#include "qrl/pm4.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/shell/agp_memory.h"
#include "shell/agp_run.h"
#include "shell/pm4_run.h"
#include "shell/shell.h"
#include "quibran/quibran.h"

namespace {
using namespace qrl_reg;

constexpr u32 RING_BYTES = 0x20000;
// Drawing-engine registers the sequence writes, and those its indirect
// buffer writes.
constexpr u32 DIRECT_REGS[] = {0x1400, 0x1404, 0x2000};
constexpr u32 INDIRECT_REGS[] = {0x1408, 0x140C};

enum Placement { FB, PCI, AGP };

class Pm4RunTest : public QrlTest {
  protected:
    // The adapter opened and, for AGP, AGP configured; then the PM4 buffer
    // configured for `mode`, on a machine with `faults`.  Returns QRL_pm4_config's answer.
    i16 configure(Placement where, u32 mode, u32 ring_bytes = RING_BYTES, i16 userptr = 0,
                  const std::string& faults = "") {
        EXPECT_EQ(detect_and_open((where == AGP ? AGP_MACHINE : "") + faults), QRL_OPEN_OK);
        if (where == AGP) configure_agp_memory();
        cl.pm4 = 1;
        cl.pm4infb = where == FB;
        cl.pm4onpci = where == PCI;
        cl.pm4userptr = userptr;
        cl.var.pm4mode = static_cast<i32>(mode);
        cl.var.pm4memsize = ring_bytes;
        testing::internal::CaptureStdout();
        const i16 ok = QRL_pm4_config(&cl);
        out_ = testing::internal::GetCapturedStdout();
        return ok;
    }

    // An indirect buffer writing INDIRECT_REGS: in the indirect part when
    // the mode has one, else in the unused second half of the ring.
    // Returns its chip address; *words its size.
    u32 build_indirect(u32* words) {
        const u32 body[] = {pkthead_type0(1, 0, INDIRECT_REGS[0] >> 2), 0x5151, 0x6262};
        *words = 3;
        const FIFO_CFG& c = *FIFO_cfgptr;
        if (c.indirect_memsize != 0) {
            pm4ind_start(0);
            for (u32 w : body) pm4ind_write(w);
            return c.pm4buf_gaddress + c.indirect_offset;
        }
        const u32 half = c.main_memsize / 2;
        for (u32 i = 0; i < 3; ++i) plat_poke32(c.pm4buf_laddress + half + 4 * i, body[i]);
        return c.pm4buf_gaddress + half;
    }
    // The run's register writes, with one type-3 packet while routed.
    static void sequence(u32 ib, u32 words, bool routed) {
        QRL_regw32(DIRECT_REGS[0], 0x1111);
        QRL_regw32(DIRECT_REGS[1], 0x2222);
        if (routed) {
            pm4_write(pkthead_type3(1, 0x10));
            pm4_write(0);
            pm4_write(0);
        }
        QRL_regw32(DIRECT_REGS[2], 0x3333);
        QRL_regw32(CP_IB_BASE, ib);
        QRL_regw32(CP_IB_BUFSZ, words);
    }
    std::vector<u32> snapshot() {
        std::vector<u32> v;
        for (u32 r : DIRECT_REGS) v.push_back(reg(r));
        for (u32 r : INDIRECT_REGS) v.push_back(reg(r));
        return v;
    }
    void clear_registers() {
        for (u32 r : DIRECT_REGS) set_reg(r, 0);
        for (u32 r : INDIRECT_REGS) set_reg(r, 0);
    }

    std::string out_;
};

TEST_F(Pm4RunTest, RoutedWritesLeaveTheSameRegistersAsDirectOnesInEveryPlacementAndMode) {
    for (Placement where : {FB, PCI, AGP})
        for (u32 mode : {1u, 2u, 15u}) {
            SCOPED_TRACE(testing::Message() << "placement " << where << " mode " << mode);
            ASSERT_EQ(configure(where, mode), 1) << out_;

            // Routing off: the registers written directly, the indirect
            // buffer's writes as well.
            u32 words = 0;
            const u32 ib = build_indirect(&words);
            sequence(ib, words, false);
            QRL_regw32(INDIRECT_REGS[0], 0x5151);
            QRL_regw32(INDIRECT_REGS[1], 0x6262);
            const std::vector<u32> direct = snapshot();
            clear_registers();

            ASSERT_EQ(pm4_init(mode, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE), 1);
            const u32 routed_ib = build_indirect(&words);
            const u64 packets_before = board().blocks().cp.packets;
            sequence(routed_ib, words, true);
            EXPECT_EQ(reg(DIRECT_REGS[0]), 0u) << "a routed write went direct";
            EXPECT_EQ(FIFO_waitforpm4idle(), 1);
            EXPECT_EQ(snapshot(), direct);
            EXPECT_GE(board().blocks().cp.packets - packets_before, 6u);
            EXPECT_TRUE(board().blocks().cp.log.empty()) << board().blocks().cp.log.front();
            QRL_pm4_release(&cl);
            EXPECT_EQ(cl.pm4_configured, 0);
        }
}

TEST_F(Pm4RunTest, ABufferThatDoesNotFitFailsWithItsMessage) {
    struct Case {
        const char* name;
        Placement where;
        u32 bytes;
        i16 userptr;
        const char* line;
    } cases[] = {
        {"larger than video memory", FB, 0x2000000, 1,
         "Error: PM4 buffer (02004000h bytes) does not fit in video memory (02000000h bytes).\n"},
        {"larger than the AGP memory", AGP, 0x1000000, 1,
         "Error: PM4 buffer (01004000h bytes) does not fit in AGP memory (01000000h bytes).\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cl.error_id_set = 0;
        EXPECT_EQ(configure(k.where, 1, k.bytes, k.userptr), 0);
        EXPECT_NE(out_.find(k.line), std::string::npos) << out_;
        EXPECT_EQ(cl.error_id_set, 1);
        EXPECT_NE(std::string(cl.error_id).find("0AR"), std::string::npos);
        EXPECT_EQ(cl.pm4_configured, 0);
    }
    // A buffer that takes the whole AGP memory but for the read-pointer
    // area still fits.
    EXPECT_EQ(configure(AGP, 1, 0x800000, 1), 1) << out_;
}

TEST_F(Pm4RunTest, TheFrameBufferPlacementTakesTheTopOfVideoMemory) {
    ASSERT_EQ(configure(FB, 19, 0x100000, 1), 1) << out_;
    EXPECT_EQ(QRL_cfgptr->mem_size, 0x2000000u - 0x104000u);
    EXPECT_EQ(FIFO_cfgptr->pm4buf_gaddress, QRL_fb_rgn_start() + 0x2000000u - 0x104000u);
    EXPECT_EQ(reg(CP_RB_RPTR_ADDR), FIFO_cfgptr->pm4buf_gaddress + 0x100000u);
    EXPECT_NE(out_.find("  PM4 init and microcode load done.\n"), std::string::npos);
    EXPECT_TRUE(board().blocks().cp.microcode_loaded);
}

TEST_F(Pm4RunTest, ReleaseWithoutAConfigurationChangesNothing) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    set_reg(CP_RB_RPTR_ADDR, 0x1234);
    set_reg(AIC_PT_BASE, 0x5000);
    QRL_pm4_release(&cl);
    EXPECT_EQ(reg(CP_RB_RPTR_ADDR), 0x1234u);
    EXPECT_EQ(reg(AIC_PT_BASE), 0x5000u);
}

// A processor that does not keep up: the writer's waits for it end through
// the program's time-out handler with the wait's number.
i16 timed_out_wait = -1;
void record_timeout(i16 wait, u32, u32) { timed_out_wait = wait; }

TEST_F(Pm4RunTest, AProcessorThatDoesNotConsumeEndsInTheQueueWaitTimeOut) {
    struct Case {
        const char* name;
        const char* fault;
        u32 mode;
        u32 no_update;
        bool load_microcode;
        i16 wait;  // -1: no time-out
    } cases[] = {
        {"sound, bus master", "", 2, 0, true, -1},
        {"sound, programmed I/O", "", 1, PM4_RB_NO_UPDATE, true, -1},
        {"read pointer frozen", "fault = cp_frozen\n", 2, PM4_RB_NO_UPDATE, true, FIFO_WAIT_PM4EMPTYFIFO},
        {"no write-back", "fault = cp_no_writeback\n", 2, 0, true, FIFO_WAIT_PM4EMPTYFIFO},
        {"micro-engine code not loaded", "", 1, PM4_RB_NO_UPDATE, false, FIFO_WAIT_PM4EMPTYFIFO},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(detect_and_open(std::string(k.fault)), QRL_OPEN_OK);
        FIFO_set_pm4buf_laddress(QRL_cfgptr->mem_mapping + 0x1000000);
        FIFO_set_pm4buf_gaddress(QRL_fb_rgn_start() + 0x1000000);
        FIFO_set_pm4buf_memsize(RING_BYTES);
        FIFO_set_pm4buf_location(FIFO_RB_IN_FB);
        pm4_setup_rptr_area(FIFO_RB_IN_FB);
        pm4_split_buffer(k.mode, RING_BYTES);
        if (k.load_microcode) pm4_load_microcode();
        ASSERT_EQ(pm4_init(k.mode, RING_BYTES, k.no_update), 1);
        FIFO_set_timeout_ticks(4);
        FIFO_set_pm4_timeout_ticks(4);
        ASSERT_EQ(FIFO_set_timeout(1, 1, 1, record_timeout), 1);
        timed_out_wait = -1;
        // Three times round the ring, unless a wait gives up first.
        for (u32 i = 0; i < 3 * RING_BYTES / 4 && timed_out_wait == -1; ++i) pm4_write(pkthead_type2());
        pm4_submit();
        if (timed_out_wait == -1) FIFO_waitforpm4emptyfifo();
        EXPECT_EQ(timed_out_wait, k.wait);
    }
}

// The idle wait after a little work: a frozen processor holds it and reads
// busy, and one that never writes its read pointer back never seems to have
// drained the ring; either ends in the idle wait's time-out.
TEST_F(Pm4RunTest, AProcessorThatHoldsItsWorkEndsTheIdleWaitInItsTimeOut) {
    struct Case {
        const char* name;
        const char* fault;
        u32 mode;
        u32 no_update;
        i16 wait;  // -1: no time-out
    } cases[] = {
        {"sound, programmed I/O", "", 1, PM4_RB_NO_UPDATE, -1},
        {"sound, bus master", "", 2, 0, -1},
        {"frozen, programmed I/O", "fault = cp_frozen\n", 1, PM4_RB_NO_UPDATE, FIFO_WAIT_PM4IDLE},
        {"frozen, bus master", "fault = cp_frozen\n", 2, PM4_RB_NO_UPDATE, FIFO_WAIT_PM4IDLE},
        {"no write-back", "fault = cp_no_writeback\n", 2, 0, FIFO_WAIT_PM4IDLE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The read pointer's write-back is read where the user pointer is asked for.
        const i16 userptr = k.no_update == 0 ? 1 : 0;
        ASSERT_EQ(configure(FB, k.mode, RING_BYTES, userptr, k.fault), 1) << out_;
        ASSERT_EQ(pm4_init(k.mode, FIFO_cfgptr->main_memsize, k.no_update), 1);
        FIFO_set_timeout_ticks(4);
        FIFO_set_pm4_timeout_ticks(4);
        ASSERT_EQ(FIFO_set_timeout(1, 1, 1, record_timeout), 1);
        timed_out_wait = -1;
        for (int i = 0; i < 8; ++i) pm4_write(pkthead_type2());
        FIFO_waitforpm4idle();
        EXPECT_EQ(timed_out_wait, k.wait);
    }
}

// With quibran's handler armed (`timeout:`) a frozen read pointer ends the
// run through its FIFO time-out report, which names the queue wait.
TEST_F(Pm4RunTest, AFrozenReadPointerEndsTheRunThroughTheProgramsTimeOutReport) {
    EXPECT_EXIT(
        {
            ::dup2(2, 1);  // the report goes to the screen
            cl.nw = 1;
            if (configure(FB, 2, RING_BYTES, 0, "fault = cp_frozen\n") != 1) ::_exit(9);
            pm4_init(2, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE);
            FIFO_set_timeout_ticks(3);
            FIFO_set_pm4_timeout_ticks(3);
            FIFO_set_timeout(1, 1, 1, fifo_timeout_handler);
            for (u32 i = 0; i < 3 * RING_BYTES / 4; ++i) pm4_write(pkthead_type2());
            ::_exit(8);
        },
        testing::ExitedWithCode(1), "FIFO Function : FIFO_waitforpm4emptyfifo\\(\\)");
}

}  // namespace
