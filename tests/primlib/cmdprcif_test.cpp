// The command processor's register interface: each writer puts its field
// into the register's shadow and writes the whole register, with its range
// check; the queue modes; the micro-engine load.
#include <gtest/gtest.h>

#include <functional>

#include "tests/assertion_ending.h"
#include "tests/primlib/packet_fixture.h"
#include "primlib/pm4/cmdprcif.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

// Drives the CmdPrcIf singleton on a simulated board and judges it by the MMIO writes that reach
// the access log, or by the registers' contents afterwards. The fixture opens the board and turns
// logging on; writes() then drains the log, so a test sees only what was written since its
// previous call. The shadows live outside the fixture's own members, so the table of writers
// resets them before each case.
class CpInterface : public PacketTest {
  protected:
    // Logging is switched on after the open because detect_and_open makes the machine that
    // sim::current() then returns.
    void SetUp() override {
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        sim::current().log_accesses = true;
    }
    CmdPrcIf& cp() { return *CmdPrcIf::instance(); }
    // The register writes since the last call, offset and value.
    std::vector<std::pair<u32, u32>> writes() {
        // Reads and non-MMIO accesses are dropped, and the address is cut to its low 16 bits so
        // that it compares directly with the register constants.
        std::vector<std::pair<u32, u32>> out;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write) out.push_back({a.addr & 0xFFFF, a.value});
        sim::current().access_log.clear();
        return out;
    }
};

// Each writer on shadows fresh from the fixture; fields keep the bits
// beside them, values wider than the field lose their high bits.
TEST_F(CpInterface, EachWriterWritesItsRegisterWithTheFieldInPlace) {
    struct Case {
        const char* name;
        std::function<void(CmdPrcIf&)> set;
        u32 reg, value;
    } cases[] = {
        {"queue modes", [](CmdPrcIf& c) { c.set_CSQ_queueModes(1, 255, 0, 0x10, 0x20); }, CP_CSQ_MODE, 0xC8001020},
        {"read-pointer address keeps the swap",
         [](CmdPrcIf& c) {
             c.set_RB_rptrSwap(2);
             c.set_RB_rptrAddr(0x1000);
         },
         CP_RB_RPTR_ADDR, 0x1002},
        {"write-pointer delay loses bit 28", [](CmdPrcIf& c) { c.set_wptrDelay_clocks(0x1FFFFFFF); },
         CP_RB_WPTR_DELAY, 0x0FFFFFFF},
        {"write count beside the clocks",
         [](CmdPrcIf& c) {
             // The count's low four bits land in bits 28-31 above the clocks: 0x10F gives
             // 0xF0000000, and with clocks 5 the register is 0xF0000005.
             c.set_wptrDelay_clocks(5);
             c.set_wptrDelay_writeCnt(0x10F);  // only the low byte is checked
         },
         CP_RB_WPTR_DELAY, 0xF0000005},
        {"no read-pointer update sets bit 27", [](CmdPrcIf& c) { c.set_RB_rptrUpdate(false); }, CP_RB_CNTL,
         0x08000000},
        {"ring control fields",
         [](CmdPrcIf& c) {
             // Setting bit 27 first shows that the last call clears it again. The rest adds up as
             // 31, 3 << 8, 2 << 16, 1 << 18 and bit 31, which is 0x8006031F.
             c.set_RB_rptrUpdate(false);
             c.set_RB_bufSize(31);
             c.set_RB_blkSize(3);
             c.set_RB_bufSwap(2);
             c.set_RB_cntlBits18_19(1);
             c.set_RB_rptrWrEnable(true);
             c.set_RB_rptrUpdate(true);
         },
         CP_RB_CNTL, 0x8006031F},
        {"scratch address in 32-byte units", [](CmdPrcIf& c) { c.set_scratchAddr(0x00FFFFE7); }, SCRATCH_ADDR,
         0x00FFFFE0},
        {"scratch mask and swap",
         [](CmdPrcIf& c) {
             // The mask keeps eight bits, 0x1FF becoming 0xFF, and the swap 3 goes to bits 16-17.
             c.set_scratchMask(0x1FF);
             c.set_scratchSwap(3);
         },
         SCRATCH_UMSK, 0x000300FF},
        {"queue mode clears the queue enables",
         [](CmdPrcIf& c) {
             c.set_CSQ_queueModes(1, 1, 1, 0x7F, 0x7F);
             c.set_CSQ_mode(2);
         },
         CP_CSQ_MODE, 0x54007F7F},
        {"second indirect buffer", [](CmdPrcIf& c) { c.set_IB2_bufSize(0x3FFFFF); }, CP_IB2_BUFSZ, 0x3FFFFF},
        {"read-pointer override", [](CmdPrcIf& c) { c.set_RB_rdPtrWR(0x123); }, CP_RB_RPTR_WR, 0x123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share a register, such as CP_RB_CNTL, and would otherwise inherit the
        // fields of an earlier case.
        cmdprcif_reset_state();
        c.set(cp());
        // Only the last write counts, so a case may make several calls to build up its value.
        EXPECT_EQ(writes().back(), std::make_pair(c.reg, c.value));
    }
    // The swap of 2 set by the second case must not outlive the resets after it.
    EXPECT_EQ(cp().get_RB_rptrSwap(), 0u);
}

// A write builds on the shadow: what a read brought in is kept, what the
// register holds unread is not.
TEST_F(CpInterface, ReadersRefreshTheShadowThatWritersBuildOn) {
    board().regs().poke(CP_RB_WPTR, 0xFF800123);
    EXPECT_EQ(cp().get_RB_wrPtr(), 0x00000123u);
    board().regs().poke(CP_IB_BUFSZ, 0x80000040);
    EXPECT_EQ(cp().get_IB_bufSize(), 0x40u);
    // Bit 31 came into the shadow with the read above, so it survives: 0x80000000 | 0x10.
    cp().set_IB_bufSize(0x10);
    EXPECT_EQ(reg(CP_IB_BUFSZ), 0x80000010u);
    board().regs().poke(CP_RB_WPTR_DELAY, 0x30000000);
    // No read precedes this write, so the poked 0x30000000 is overwritten from the shadow.
    cp().set_wptrDelay_clocks(1);
    EXPECT_EQ(reg(CP_RB_WPTR_DELAY), 1u);
}

TEST_F(CpInterface, ArgumentsOutOfRangeAreAssertions) {
    struct Case {
        // The condition's source text as the assertion prints it, so even a change of spacing in
        // the check breaks the match.
        const char* expression;
        std::function<void(CmdPrcIf&)> set;
    } cases[] = {
        {"0", [](CmdPrcIf& c) { c.set_CSQ_queueModes(2, 0, 0, 0, 0); }},
        {"(PtrAddr & 0x00000003) == 0", [](CmdPrcIf& c) { c.set_RB_rptrAddr(0x1002); }},
        {"PtrAddr < 0x40000000", [](CmdPrcIf& c) { c.set_RB_rptrAddr(0x40000000); }},
        {"log2_Size64 < 32", [](CmdPrcIf& c) { c.set_RB_bufSize(32); }},
        {"baseAddr < 0x40000000", [](CmdPrcIf& c) { c.set_IB_base(0x40000000); }},
        {"clocks < (1<<29)", [](CmdPrcIf& c) { c.set_wptrDelay_clocks(1u << 29); }},
        {"writeCnt < 16", [](CmdPrcIf& c) { c.set_wptrDelay_writeCnt(16); }},
        {"size < (1<<22)", [](CmdPrcIf& c) { c.set_IB2_bufSize(1u << 22); }},
        {"wrPtr < (1<<22)", [](CmdPrcIf& c) { c.set_RB_wrPtr(1u << 22); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        RESTART_FIXTURE();
        EXPECT_ASSERTION(c.set(cp()),
                    literal(std::string("Assertion failed: ") + c.expression + ", file cmdprcif"));
    }
}

TEST_F(CpInterface, MicrocodeGoesInAfterOneAddressWriteHighWordFirst) {
    std::vector<u32> words(512);
    // Each word carries its own index, so a swapped or skipped word shows up in the comparison.
    for (u32 i = 0; i < words.size(); ++i) words[i] = 0x1000 + i;
    EXPECT_EQ(cp().load_microcode(words.data(), 256), 512u);
    const auto w = writes();
    // One address write plus two data writes for each of 256 instructions; a shorter list must
    // stop here, before the indexing below.
    ASSERT_EQ(w.size(), 513u);
    EXPECT_EQ(w[0], std::make_pair(CP_ME_RAM_ADDR, 0u));
    for (u32 k = 0; k < 256; ++k) {
        // The array holds the low word first: for k = 0, 0x1001 goes to DATAH before 0x1000 goes
        // to DATAL.
        EXPECT_EQ(w[1 + 2 * k], std::make_pair(CP_ME_RAM_DATAH, 0x1000 + 2 * k + 1));
        EXPECT_EQ(w[2 + 2 * k], std::make_pair(CP_ME_RAM_DATAL, 0x1000 + 2 * k));
    }
}
}  // namespace
