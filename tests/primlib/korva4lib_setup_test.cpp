// The packet library's set-up operations on a simulated board: the order
// of the register writes that move the ring and change the queue mode, the
// ring size with its free-space count, the swaps, the bases, and the read
// pointer's and synchronisation word's places with their checks.
#include <gtest/gtest.h>

#include <functional>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "primlib/pm4/cmdprcif.h"
#include "qrl/regmap.h"
#include "tests/primlib/packet_fixture.h"

namespace {
using namespace qrl_reg;

// Runs the set-up operations on a started processor and reads back registers, ring words, video
// memory or the ordered log of register writes to check them.
class PacketSetup : public PacketTest {
  protected:
    void SetUp() override {
        start_cp();
        lib();
        // Logging starts only after the processor and the library are up, so their own start-up
        // writes stay out of what a test compares.
        sim::current().log_accesses = true;
        sim::current().access_log.clear();
    }
    // The command-processor register writes since the last call.
    std::vector<std::pair<u32, u32>> cp_writes() {
        // Keeps memory-mapped writes whose low 16 address bits lie from CP_RB_BASE to CP_CSQ_MODE
        // inclusive, in the order made. Reads and writes elsewhere drop out, and the log is
        // emptied so that the next call starts afresh.
        std::vector<std::pair<u32, u32>> out;
        for (const sim::AccessRecord& a : sim::current().access_log) {
            const u32 off = a.addr & 0xFFFF;
            if (a.kind == sim::AccessRecord::Mmio && a.write && off >= CP_RB_BASE && off <= CP_CSQ_MODE)
                out.push_back({off, a.value});
        }
        sim::current().access_log.clear();
        return out;
    }
};

// In the expected lists both queue registers are zero before the base or write pointer changes,
// and the saved mode is written last. Mode 4 appears as 0x40000000, that is 4 << 28.
TEST_F(PacketSetup, TheQueueIsOffWhileTheRingMovesAndComesBackAsItWas) {
    struct Case {
        const char* name;
        std::function<void(Korva4Lib&)> set;
        std::vector<std::pair<u32, u32>> writes;
    } cases[] = {
        {"queue mode", [](Korva4Lib& k) { k.set_csq_mode(4); },
         {{CP_CSQ_CNTL, 0}, {CP_CSQ_MODE, 0}, {CP_RB_WPTR, 0}, {CP_CSQ_CNTL, 0x40000000}}},
        {"ring base with queue 1 enabled",
         [](Korva4Lib& k) {
             // Set through the register interface, not the library, so set_ring_base has to pick
             // up a mode it did not set itself and bring it back through CP_CSQ_MODE.
             CmdPrcIf::instance()->set_CSQ_queueModes(255, 0, 255, 0, 0);
             k.set_ring_base(0x00300000);
         },
         {{CP_CSQ_MODE, 0x20000000},
          {CP_CSQ_CNTL, 0},
          {CP_CSQ_MODE, 0},
          {CP_RB_BASE, 0x00300000},
          {CP_RB_WPTR, 0},
          {CP_CSQ_MODE, 0x20000000}}},
        {"ring base with no queue enabled: the mode comes back",
         [](Korva4Lib& k) {
             CmdPrcIf::instance()->set_CSQ_mode(4);
             k.set_ring_base(0x00300003);
         },
         {{CP_CSQ_CNTL, 0x40000000},
          {CP_CSQ_MODE, 0},
          {CP_CSQ_CNTL, 0},
          {CP_CSQ_MODE, 0},
          {CP_RB_BASE, 0x00300000},
          {CP_RB_WPTR, 0},
          {CP_CSQ_CNTL, 0x40000000}}},
        {"queue modes", [](Korva4Lib& k) { k.set_csq_queue_modes(1, 255, 0, 0x10, 0x20); },
         {{CP_CSQ_CNTL, 0}, {CP_CSQ_MODE, 0}, {CP_RB_WPTR, 0}, {CP_CSQ_MODE, 0xC8001020}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        primlib_reset_state();  // the register interface's shadows at 0
        lib();
        // The result is dropped on purpose: this only empties the log of what the reset and the
        // new library wrote.
        cp_writes();
        c.set(lib());
        EXPECT_EQ(cp_writes(), c.writes);
    }
    lib().set_ring_base(0x00300003);
    // The getter returns the base as given, although the register received it with the low two
    // bits cleared (0x00300000).
    EXPECT_EQ(lib().ring_base(), 0x00300003u);
}

// A smaller ring: the cached free count is dropped, so the next query
// reads the read pointer.
TEST_F(PacketSetup, ANewRingSizeIsCountedFromTheReadPointer) {
    Korva4Lib& k = lib();
    k.set_rb_size_log2(9);
    // The size counts in pairs of words: 9 gives 2^(9+1) = 1024 words.
    EXPECT_EQ(Korva4Lib::RB_BUF_SIZE, 1024u);
    EXPECT_EQ(reg(CP_RB_CNTL) & 0x3F, 9u);
    set_reg(CP_RB_RPTR, 0x100);
    // One less than the distance from index 0 to the read pointer, 0x100 - 1 = 0xFF: a word is
    // held back because a completely full ring would look empty.
    EXPECT_EQ(k.ring_free_space(), 0xFFu);
    k.set_rb_block_size_log2(0x3F);
    // The block size fills bits 8 to 13, and the 9 written earlier must survive beside it.
    EXPECT_EQ(reg(CP_RB_CNTL) & 0x3F3F, 0x3F09u);
}

TEST_F(PacketSetup, SwapsAndBasesTakeTheirFields) {
    Korva4Lib& k = lib();
    // By mode: unchanged, bytes exchanged within each half, all four bytes reversed, halves
    // exchanged.
    const u32 swapped[] = {0xAABBCCDD, 0xBBAADDCC, 0xDDCCBBAA, 0xCCDDAABB};
    for (u8 mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        k.set_buffer_swap(mode);
        EXPECT_EQ(reg(CP_RB_CNTL) >> 16 & 3, mode);
        u32 v = 0xAABBCCDD;
        k.swap_value(v);
        EXPECT_EQ(v, swapped[mode]);
    }
    // CP_IB_BASE goes through the ring while register writes are routed.
    const u32 from = FIFO_cfgptr->write_index;
    k.set_ib_base(0x12345677);
    k.set_ib2_base(0x00ABCDEF);
    // A one-register type-0 header has count 0, so it equals the register index. The value loses
    // its low two bits, 0x12345677 becoming 0x12345674, while the getters below keep it whole.
    EXPECT_EQ(ring_words(from, from + 2), (std::vector<u32>{CP_IB_BASE >> 2, 0x12345674}));
    EXPECT_EQ(reg(CP_IB2_BASE), 0x00ABCDECu);
    EXPECT_EQ(k.ib_base(), 0x12345677u);
    EXPECT_EQ(k.ib2_base(), 0x00ABCDEFu);
}

TEST_F(PacketSetup, TheReadPointerAndTheOverrideGoWhereTheyAreSet) {
    Korva4Lib& k = lib();
    // This has to come before set_read_index, which asserts when no place has been given.
    k.set_rptr_location(0x1000);
    EXPECT_EQ(reg(CP_RB_RPTR_ADDR), 0x1000u);
    k.set_read_index(7);
    EXPECT_EQ(plat_peek32(QRL_cfgptr->mem_mapping + 0x1000), 7u);
    EXPECT_EQ(k.host_read_index(), 7u);
    k.set_rptr_wr_value(0x55);
    EXPECT_EQ(reg(CP_RB_RPTR_WR), 0u);  // only recorded
    k.write_rptr_wr();
    EXPECT_EQ(reg(CP_RB_RPTR_WR), 0x55u);
    k.set_rptr_write_enable(true);
    EXPECT_EQ(reg(CP_RB_CNTL) >> 31, 1u);
}

// The processor's write-back of scratch register 0 lands at the new place,
// and the wait reads it there.
TEST_F(PacketSetup, TheSynchronisationWordMovesWithItsLocation) {
    Korva4Lib& k = lib();
    k.set_sync_location(0x100000);
    EXPECT_EQ(reg(SCRATCH_ADDR), 0x100000u);
    k.open_ib_type0_packet(false, 0x715);
    k.push_ib(1);
    k.close_ib_packet(false);
    k.insert_ib_into_ring(false);
    // Closing one packet advances the counter once, from 0x01010101 to 0x01010102.
    EXPECT_EQ(plat_peek32(QRL_cfgptr->mem_mapping + 0x100000), 0x01010102u);
    k.wait_for_sync(0x01010102, false);
}

// The last permitted place is mem_size - 4. An address of mem_size - 2 is also misaligned, yet the
// range assertion is the one expected; 0x1002 is in range and fails on alignment alone.
TEST_F(PacketSetup, PlacesOutsideVideoMemoryOrNotYetGivenEndTheRun) {
    struct Case {
        const char* expression;
        std::function<void(Korva4Lib&)> misuse;
    } cases[] = {
        {"(PtrAddr & 0x00000003) == 0", [](Korva4Lib& k) { k.set_rptr_location(0x1002); }},
        {"rptrLocationSet", [](Korva4Lib& k) { k.set_read_index(1); }},
        {"SyncAddr <= QRL_cfgptr->mem_size - 4",
         [](Korva4Lib& k) { k.set_sync_location(QRL_cfgptr->mem_size - 2); }},
        {"PtrAddr <= QRL_cfgptr->mem_size - 4",
         [](Korva4Lib& k) { k.set_rptr_location(QRL_cfgptr->mem_size); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The read-index case depends on this restart, since it needs a library that has not been
        // given a read pointer place.
        RESTART_FIXTURE();
        EXPECT_ASSERTION(c.misuse(lib()), literal(std::string("Assertion failed: ") + c.expression));
    }
}
}  // namespace
