// The register faults laid over every block: busy bits that read as set in
// registers that are computed (RBBM_STATUS), fixed (the DMA status
// registers), the command processor's (CP_ME_CNTL) or plain storage.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;

using RegisterFaults = SimTest;

constexpr u32 PLAIN = 0x0040;  // a register of plain storage

// Each row reads the register `reads` + 1 times after writing `written`:
// the held bits show in the first `shown` reads, beside what the register
// holds or computes, and not after them; what it stores is left alone.
TEST_F(RegisterFaults, BusyBitsReadAsSetForEverOrForTheirReads) {
    struct Case {
        const char* fault;
        u32 offset, written;
        u32 busy, idle;  // what the reads show with and without the bits
        u32 shown;       // reads that show them (of 4)
    } cases[] = {
        {"busy_bits 0x0E40 0x80110000", RBBM_STATUS, 0, 0x80110040, 0x00000040, 4},
        {"busy_bits 0x0E40 0x80000000 2", RBBM_STATUS, 0, 0x80000040, 0x00000040, 2},
        {"busy_bits 0x07B0 0x200000 3", DMA_VID_STATUS, 0x200000, 0x200000, 0, 3},
        {"busy_bits 0x0790 0x200000", DMA_GUI_STATUS, 0, 0x200000, 0, 4},
        {"busy_bits 0x07D0 0x20000000", CP_ME_CNTL, 0x40000000, 0x60000000, 0x40000000, 4},
        {"busy_bits 0x0040 0xF0 1", PLAIN, 0x0102, 0x01F2, 0x0102, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fault);
        sim::RegisterFile& r = boot(std::string("fault = ") + k.fault + "\n").boards()[0]->regs();
        r.write(k.offset, 4, k.written);
        for (u32 read = 0; read < 4; ++read)
            EXPECT_EQ(r.read(k.offset, 4), read < k.shown ? k.busy : k.idle) << "read " << read;
        if (k.offset == PLAIN) {
            EXPECT_EQ(r.peek(PLAIN), k.written);
        }
    }
}

TEST_F(RegisterFaults, BusyBitsActOnTheirBoardOnly) {
    sim::Machine& m = boot("boards = 2\nfault = busy_bits board2 0x0E40 0x80000000\n");
    EXPECT_EQ(m.boards()[0]->regs().read(RBBM_STATUS, 4), 0x40u);
    EXPECT_EQ(m.boards()[1]->regs().read(RBBM_STATUS, 4), 0x80000040u);
}

}  // namespace
