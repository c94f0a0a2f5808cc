// The engine idle waits on a board whose status registers a busy_bits
// fault holds busy: the reads each wait makes, what it returns or traces
// when its limit runs out, the cache flush and the simulator-mode writes,
// the dump before the fatal command-processor wait, and the busy line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "primlib/plb_gui.h"
#include "qrl/regmap.h"
#include "shell/shell.h"
#include "tests/primlib/packet_fixture.h"

namespace {
using namespace qrl_reg;

class Waits : public PacketTest {
  protected:
    void TearDown() override {
        ::unsetenv("dump_image");
        PacketTest::TearDown();
    }
    // The board opened with the faults, tracing on (a fresh trace file on
    // a second board), accesses logged from now on.
    void open(const std::string& faults = "") {
        ASSERT_EQ(detect_and_open(faults), QRL_OPEN_OK);
        if (!traced_) trace_on();
        else LogTrace::enable(1);
        traced_ = true;
        log_from_now();
    }
    bool traced_ = false;
    static void log_from_now() {
        sim::current().log_accesses = true;
        sim::current().access_log.clear();
    }
    static u32 reads_of(u32 offset) {
        u32 n = 0;
        for (const sim::AccessRecord& a : sim::current().access_log)
            n += a.kind == sim::AccessRecord::Mmio && !a.write && a.addr == offset;
        return n;
    }
    static std::vector<u32> writes_to(u32 offset) {
        std::vector<u32> v;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write && a.addr == offset) v.push_back(a.value);
        return v;
    }
};

// Each wait counts the reads that found its bits busy (the fault holds them
// for three reads) and returns once they clear; the FIFO waits before the
// vertex and raster polls find the FIFO empty at once.
TEST_F(Waits, ABoundedWaitCountsTheReadsThatFoundTheEngineBusy) {
    struct Case {
        const char* name;
        const char* fault;
        u32 (*wait)();
        u32 result;
        u32 status_reads, other_reads;  // RBBM_STATUS and the wait's other register
        u32 other;
    } cases[] = {
        {"idle command FIFO", "", wait_cmdfifo_idle, 0, 1, 0, 0},
        {"vertex processor", "fault = busy_bits 0x0E40 0x100000 3\n", wait_vap_idle, 2, 4, 0, 0},
        {"raster engine", "fault = busy_bits 0x0E40 0x200000 3\n", wait_re_idle, 2, 4, 0, 0},
        {"idle for a read", "fault = busy_bits 0x0E40 0x80000000 3\n", wait_gui_idle_for_read, 0, 5, 0, 0},
        {"video DMA", "fault = busy_bits 0x07B0 0x200000 3\n", wait_dma_idle, 3, 0, 4, DMA_GUI_STATUS},
        {"GUI DMA", "fault = busy_bits 0x0790 0x200000 3\n", wait_dma_idle, 3, 0, 4, DMA_VID_STATUS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        open(k.fault);
        EXPECT_EQ(k.wait(), k.result);
        EXPECT_EQ(reads_of(RBBM_STATUS), k.status_reads);
        if (k.other != 0) {
            EXPECT_EQ(reads_of(k.other), k.other_reads);
        }
    }
}

// A wait whose register stays busy through the limit traces its line and
// ends the run (the trace's last line follows when the program ends); the vertex and raster waits find the FIFO empty first.
TEST_F(Waits, AnExhaustedLimitIsTracedWithTheWaitsNameAndEndsTheRun) {
    struct Case {
        const char* name;
        const char* fault;
        u32 (*wait)();
    } cases[] = {
        {"wait_cmdfifo_idle", "fault = fifo_full\n", wait_cmdfifo_idle},
        {"wait_dma_idle", "fault = busy_bits 0x0790 0x200000\n", wait_dma_idle},
        {"wait_gui_idle_for_read", "fault = busy_bits 0x0E40 0x80000000\n", wait_gui_idle_for_read},
        {"wait_vap_idle", "fault = busy_bits 0x0E40 0x100000\n", wait_vap_idle},
        {"wait_re_idle", "fault = busy_bits 0x0E40 0x200000\n", wait_re_idle},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RESTART_FIXTURE();
        open(k.fault);
        set_max_timeout(3);
        const size_t traced = trace().size();
        EXPECT_ASSERTION(k.wait(), literal("Assertion failed: 0, file plb_gui"));
        EXPECT_EQ(trace().substr(traced), std::string("Error: ") + k.name + "() - timeout = 3 = max_timeout\n");
    }
}

// With a limit of 0 every bounded wait times out at once.
TEST_F(Waits, ALimitOfZeroTimesOutAtOnce) {
    open();
    set_max_timeout(0);
    size_t traced = trace().size();
    EXPECT_ASSERTION(wait_cmdfifo_idle(), literal("Assertion failed: 0, file plb_gui"));
    EXPECT_EQ(trace().substr(traced), "Error: wait_cmdfifo_idle() - timeout = 0 = max_timeout\n");
    traced = trace().size();
    EXPECT_TRUE(wait_cp_idle_timeout());
    EXPECT_EQ(trace().substr(traced), "Error: wait_cp_idle_timeout() - timeout = 0 = max_timeout\n");
    EXPECT_EQ(reads_of(RBBM_STATUS), 0u);
}

TEST_F(Waits, ADmaRegisterHeldBusyIsPolledToTheLimit) {
    open("fault = busy_bits 0x07B0 0x200000\n");
    set_max_timeout(25);
    EXPECT_ASSERTION(wait_dma_idle(), literal("Assertion failed: 0, file plb_gui"));
    EXPECT_NE(trace().find("Error: wait_dma_idle() - timeout = 25 = max_timeout\n"), std::string::npos);
}

TEST_F(Waits, TheStandardLibrarysGuiWaitFlushesTheCachesAndSignalsTheSimulator) {
    open();
    primlib_test_set_3d_type(PRIMLIB_3D_STD);
    EXPECT_FALSE(wait_gui_idle());
    EXPECT_EQ(writes_to(RB3D_DSTCACHE_CTLSTAT), std::vector<u32>{0xF});
    EXPECT_EQ(writes_to(RB3D_ZCACHE_CTLSTAT), std::vector<u32>{0x5});
    EXPECT_EQ(writes_to(DEVICE_ID), std::vector<u32>(20, 0));
    EXPECT_EQ(board().blocks().board_id.id_writes, 20u);
    EXPECT_EQ(trace().substr(trace().rfind("*** ")), "*** wait_gui_idle() - simulator mode ***\n");
}

TEST_F(Waits, ABusyCommandProcessorTimesOutThePacketLibrarysGuiWait) {
    open("fault = busy_bits 0x07D0 0x20000000\n");
    primlib_test_set_3d_type(PRIMLIB_3D_PM4);
    set_max_timeout(30);
    const size_t traced = trace().size();
    EXPECT_TRUE(wait_gui_idle());
    EXPECT_EQ(reads_of(CP_ME_CNTL), 30u);
    EXPECT_EQ(reads_of(RBBM_STATUS), 30u);
    EXPECT_TRUE(writes_to(RB3D_DSTCACHE_CTLSTAT).empty());
    EXPECT_TRUE(writes_to(RB3D_ZCACHE_CTLSTAT).empty());
    EXPECT_EQ(trace().substr(traced), "Error: wait_cp_idle_timeout() - timeout = 30 = max_timeout\n");
}

TEST_F(Waits, TheTracedWaitEndsTheRunInsteadOfHanging) {
    open();
    wait_gui_idle_traced();
    EXPECT_EQ(trace().substr(trace().find("Begin")), "Begin - WAIT GUI IDLE\nEnd - WAIT GUI IDLE\n");
    EXPECT_EQ(writes_to(RB3D_DSTCACHE_CTLSTAT), std::vector<u32>{0xF});

    open("fault = busy_bits 0x0E40 0x80000000\n");
    const size_t traced = trace().size();
    EXPECT_ASSERTION(wait_gui_idle_traced(), literal("Assertion failed: 0, file plb_gui"));
    EXPECT_EQ(trace().substr(traced),
              "Begin - WAIT GUI IDLE\nError: wait_gui_idle() - timeout = 400 = max_timeout\n");
}

TEST_F(Waits, TheFatalCommandProcessorWaitDumpsTheScreenFirst) {
    open("fault = busy_bits 0x07D0 0x20000000\n");
    EXPECT_FALSE(std::filesystem::exists("001_000._r"));
    ::setenv("dump_image", "1", 1);
    image_dump_reset_state();
    cl.var.current_test = 0;
    set_max_timeout(5);
    EXPECT_ASSERTION(wait_cp_idle(), literal("Assertion failed: 0, file plb_gui"));
    std::ifstream dump("001_000._r");
    std::string line;
    std::vector<std::string> defines;
    while (std::getline(dump, line))
        if (line.rfind("#define", 0) == 0) defines.push_back(line);
    EXPECT_EQ(defines, (std::vector<std::string>{
                           "#define MEM_FLAG 00000000", "#define MEM_ADDR 00000000", "#define WIDTH    00000200",
                           "#define HEIGHT   00000080", "#define PITCH    00000400", "#define BPS      00000020",
                           "#define ENDIAN little", "#define PIXELTYPE ARGB8888"}));
}

TEST_F(Waits, TheBusyLineShowsTheLastStatusAfterASpinner) {
    open("fault = busy_bits 0x0E40 0x80100000\n");
    EXPECT_EQ(wait_cmdfifo_idle(), 0u);
    const u32 reads = reads_of(RBBM_STATUS);
    const size_t traced = trace().size();
    for (int i = 0; i < 5; ++i) print_busy_status();
    const std::string fields = "BUSY: GUI(X), e2(-), rb2d(-), rb3d(-), se(X), re(-), tam(-), tdm(-), pb(-)";
    EXPECT_EQ(trace().substr(traced),
              "\r\\" + fields + "\r|" + fields + "\r/" + fields + "\r-" + fields + "\r\\" + fields);
    EXPECT_EQ(reads_of(RBBM_STATUS), reads);
}

}  // namespace
