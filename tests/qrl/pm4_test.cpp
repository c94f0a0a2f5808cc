// The command processor in the library: packet headers, queue modes and
// the registers pm4_init writes, the buffer split, routed register writes,
// the programmed-I/O submit with its aperture alternation and the replay of
// indirect buffers, and the vertex-buffer allocator.
#include <gtest/gtest.h>

#include "tests/assertion_ending.h"
#include "qrl/pm4.h"
#include "qrl/vtxbuf.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/state_fixture.h"

namespace {
using namespace qrl_reg;

constexpr u32 BUFFER_BYTES = 0x20000;
constexpr u32 BUFFER_AT = 0x1000000;  // offset of the buffer in video memory

class Pm4Test : public QrlTest {
  protected:
    // The adapter opened with a PM4 buffer in video memory and the
    // micro-engine code loaded, split for `mode`.
    void place(u32 mode) {
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        sim::current().log_accesses = true;
        FIFO_set_pm4buf_laddress(QRL_cfgptr->mem_mapping + BUFFER_AT);
        FIFO_set_pm4buf_gaddress(QRL_fb_rgn_start() + BUFFER_AT);
        FIFO_set_pm4buf_memsize(BUFFER_BYTES);
        FIFO_set_pm4buf_location(FIFO_RB_IN_FB);
        pm4_split_buffer(mode, BUFFER_BYTES);
        pm4_load_microcode();
    }
    void start(u32 mode) {
        place(mode);
        ASSERT_EQ(pm4_init(mode, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE), 1);
    }
    // The register offsets of the memory-mapped writes since the last call
    // (the register aperture is 64 KB).
    std::vector<u32> writes() {
        std::vector<u32> out;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write) out.push_back(a.addr & 0xFFFF);
        sim::current().access_log.clear();
        return out;
    }
    u32 ring(u32 index) { return plat_peek32(FIFO_cfgptr->pm4buf_laddress + 4 * index); }
};

TEST(PacketHeaders, EachTypeHasItsLayoutAndOnlyListedOpcodesAreValid) {
    EXPECT_EQ(pkthead_type0(0, 0, 0x1CE), 0x000001CEu);
    EXPECT_EQ(pkthead_type0(3, 1, 0x500), 0x00038500u);
    EXPECT_EQ(pkthead_type1(0x10, 0x20), 0x40010010u);
    EXPECT_EQ(pkthead_type2(), 0x80000000u);
    EXPECT_EQ(pkthead_type3(2, 0x10), 0xC0021000u);
    EXPECT_EQ(OpcodeValid(0x2F), 1);
    EXPECT_EQ(OpcodeValid(0x2B), 0);
    EXPECT_EQ(pm4_ring_space(5, 5, 0x8000), 0x8000u);
    EXPECT_EQ(pm4_ring_space(4, 5, 0x8000), 1u);
}

class PacketHeaderChecks : public StateTest {};

TEST_F(PacketHeaderChecks, AnOpcodeOutsideTheListIsAnAssertion) {
    EXPECT_ASSERTION(pkthead_type3(0, 0x2B), "OpcodeValid\\(opcode\\)");
    EXPECT_ASSERTION(pkthead_type0(0x4000, 0, 0), "0x3FFF");
}

TEST_F(Pm4Test, InitWritesTheRingSizeNoUpdateAndQueueModeOfEachMode) {
    struct Case {
        const char* name;
        u32 mode, ring_bytes, no_update;
        u32 rb_cntl, csq_cntl, csq_depth;
        i16 packet_mode, rptr_mode;
    } cases[] = {
        {"PIO without write-back", 1, 0x100000, PM4_RB_NO_UPDATE, 0x08000011, 0x10000000, 255, PACKET_MODE_PIO, 0},
        {"bus master with write-back", 2, 0x100000, 0, 0x00000011, 0x20000000, 255, PACKET_MODE_BM, 1},
        {"ring size not a power of two rounds down", 4, 0x17000, 0, 0x0000000D, 0x40000000, 127, PACKET_MODE_BM, 1},
        {"replayed indirect", 15, 0x80000, PM4_RB_NO_UPDATE, 0x08000010, 0xF0000000, 127, PACKET_MODE_PIO, 0},
        {"vertex bit dropped", 20, 0x40000, PM4_RB_NO_UPDATE, 0x0800000F, 0x40000000, 127, PACKET_MODE_BM, 0},
        {"mode 31", 31, 0x40000, PM4_RB_NO_UPDATE, 0x0800000F, 0xF0000000, 127, PACKET_MODE_PIO, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        place(k.mode);
        ASSERT_EQ(pm4_init(k.mode, k.ring_bytes, k.no_update), 1);
        EXPECT_EQ(reg(CP_RB_CNTL), k.rb_cntl);
        EXPECT_EQ(reg(CP_CSQ_CNTL) & 0xF0000000u, k.csq_cntl);
        EXPECT_EQ(reg(CP_RB_BASE), FIFO_cfgptr->pm4buf_gaddress);
        EXPECT_EQ(FIFO_cfgptr->csq_depth, k.csq_depth);
        EXPECT_EQ(FIFO_cfgptr->packet_mode, k.packet_mode);
        EXPECT_EQ(FIFO_cfgptr->rptr_mode, k.rptr_mode);
        EXPECT_EQ(reg_access.regw32, pm4_regw32);
        EXPECT_EQ(fifo_waits.waitforpm4emptyfifo != nullptr, true);
    }
    // Mode 0 stops the processor and routes writes straight again; an
    // unknown mode or an empty ring is refused.
    EXPECT_EQ(pm4_init(0, 8, PM4_RB_NO_UPDATE), 1);
    EXPECT_EQ(reg(CP_CSQ_CNTL) & 0xF0000000u, 0u);
    EXPECT_EQ(reg(CP_ME_CNTL), 0x40000000u);
    EXPECT_EQ(reg_access.regw32, mmreg_regw32);
    EXPECT_EQ(pm4_init(5, 0x1000, 0), 0);
    EXPECT_EQ(pm4_init(1, 0, 0), 0);
}

// The processor runs only its chip's own micro-engine code: a register
// write sent through the ring arrives on a board of every family, with the
// alternative table too where it stands in for table C.
TEST_F(Pm4Test, EveryChipFamilyRunsTheCodeTheLibraryLoads) {
    struct Case {
        const char* device;
        bool alternative;
    } cases[] = {{"BA", false}, {"AA", false}, {"FA", false}, {"OA", false}, {"OA", true}, {"HA", false},
                 {"IA", false}, {"PA", false}, {"KA", false}, {"GA", false}, {"MA", false}, {"QA", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.device << (k.alternative ? ", newpm4mc" : ""));
        ASSERT_EQ(detect_and_open(std::string("board1.device = ") + k.device + "\n"), QRL_OPEN_OK);
        if (k.alternative) pm4_use_alt_microcode();
        FIFO_set_pm4buf_laddress(QRL_cfgptr->mem_mapping + BUFFER_AT);
        FIFO_set_pm4buf_gaddress(QRL_fb_rgn_start() + BUFFER_AT);
        FIFO_set_pm4buf_memsize(BUFFER_BYTES);
        FIFO_set_pm4buf_location(FIFO_RB_IN_FB);
        pm4_split_buffer(1, BUFFER_BYTES);
        pm4_load_microcode();
        ASSERT_EQ(pm4_init(1, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE), 1);
        QRL_regw32(0x1400, 0x5EED);
        pm4_submit();
        EXPECT_EQ(board().regs().peek(0x1400), 0x5EEDu);
        EXPECT_TRUE(board().blocks().cp.log.empty()) << board().blocks().cp.log.front();
    }
}

TEST_F(Pm4Test, ModeNineteenSplitsTheBufferInQuarters) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    FIFO_set_pm4buf_laddress(0x500000);
    FIFO_set_pm4buf_gaddress(0x8000000);
    pm4_split_buffer(19, 0x100000);
    const FIFO_CFG& c = *FIFO_cfgptr;
    EXPECT_EQ(c.main_offset, 0u);
    EXPECT_EQ(c.main_memsize, 0x40000u);
    EXPECT_EQ(c.indirect_offset, 0x80000u);
    EXPECT_EQ(c.indirect_memsize, 0x40000u);
    EXPECT_EQ(c.vertex_offset, 0xC0000u);
    EXPECT_EQ(c.vertex_memsize, 0x40000u);
    // The vertex allocator gets the vertex quarter.
    EXPECT_EQ(vtxbuf_allocator().total_avail_dw(), 0x10000u);
    const u16 h = vtxbuf_new_handle();
    i16 ok = 0;
    EXPECT_EQ(vtxbuf_alloc(h, &ok, 4), 0x5C0000u);
    EXPECT_EQ(vtxbuf_gaddress(h), 0x80C0000u);
}

TEST_F(Pm4Test, RoutedWritesBelowTheEngineRegistersGoDirectAndTheRestBecomePackets) {
    start(3);
    writes();
    QRL_regw32(0x13FC, 0x11);
    EXPECT_EQ(writes(), std::vector<u32>{0x13FC});
    EXPECT_EQ(FIFO_cfgptr->pending_count, 0u);

    QRL_regw32(0x1400, 0x22);
    QRL_regw32(CP_IB_BASE, 0x33);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(FIFO_cfgptr->pending_count, 4u);
    EXPECT_EQ(ring(0), 0x00000500u);
    EXPECT_EQ(ring(1), 0x22u);
    EXPECT_EQ(ring(2), 0x000001CEu);

    // With the indirect buffer on, the packet goes there instead.
    pm4_set_indirect(1);
    QRL_regw32(0x1404, 0x44);
    pm4_set_indirect(0);
    EXPECT_EQ(FIFO_cfgptr->pending_count, 4u);
    EXPECT_EQ(pm4ind_get_written(), 2u);
    const u32 ind = FIFO_cfgptr->pm4buf_laddress + FIFO_cfgptr->indirect_offset;
    EXPECT_EQ(plat_peek32(ind), 0x00000501u);
    EXPECT_EQ(plat_peek32(ind + 4), 0x44u);

    // An offset at the end of the indirect part changes nothing.
    EXPECT_EQ(pm4ind_start(FIFO_cfgptr->indirect_memsize / 4), FIFO_cfgptr->indirect_memsize / 4);
    EXPECT_EQ(pm4ind_get_written(), 2u);
}

TEST_F(Pm4Test, ProgrammedIoSubmitsAlternateTheTwoApertureRegisters) {
    start(1);
    writes();
    for (u32 i = 0; i < 3; ++i) {
        pm4_write(pkthead_type2());
        pm4_submit();
    }
    std::vector<u32> aperture;
    for (u32 w : writes())
        if (w == CP_CSQ_APER_PRIMARY || w == CP_CSQ_APER_PRIMARY + 4) aperture.push_back(w);
    EXPECT_EQ(aperture, (std::vector<u32>{0x1000, 0x1004, 0x1000}));
    EXPECT_EQ(board().blocks().cp.packets, 3u);
}

// Queue mode 15 replays an indirect buffer through the indirect aperture
// when the pushed words launch one; the launch carries the buffer's chip
// address.
class Pm4ReplayTest : public Pm4Test {
  protected:
    // Two register writes in the indirect part; returns its chip address.
    u32 fill_indirect() {
        pm4ind_start(0);
        pm4ind_write(pkthead_type0(1, 0, 0x1408 >> 2));
        pm4ind_write(0xAAAA);
        pm4ind_write(0xBBBB);
        return FIFO_cfgptr->pm4buf_gaddress + FIFO_cfgptr->indirect_offset;
    }
    u32 indirect_writes() {
        u32 n = 0;
        for (u32 w : writes()) n += w == CP_CSQ_APER_INDIRECT;
        return n;
    }
};

TEST_F(Pm4ReplayTest, ALaunchSplitBetweenTwoSubmitsIsReplayed) {
    start(15);
    const u32 ib = fill_indirect();
    writes();
    QRL_regw32(CP_IB_BASE, ib);
    pm4_write(pkthead_type0(0, 0, CP_IB_BUFSZ >> 2));
    pm4_submit();
    EXPECT_EQ(indirect_writes(), 0u);
    pm4_write(3);
    pm4_submit();
    EXPECT_EQ(indirect_writes(), 3u);
    EXPECT_EQ(reg(0x1408), 0xAAAAu);
    EXPECT_EQ(reg(0x140C), 0xBBBBu);
}

TEST_F(Pm4ReplayTest, StaleRingWordsAfterThePushedOnesStartNoReplay) {
    start(15);
    fill_indirect();
    // Old words past the pending ones look like a launch.
    const u32 at = FIFO_cfgptr->pm4buf_laddress;
    const u32 stale[] = {0x1CF, 3};
    for (u32 i = 0; i < 2; ++i) plat_poke32(at + 4 * (2 + i), stale[i]);
    writes();
    QRL_regw32(CP_IB_BASE, FIFO_cfgptr->pm4buf_gaddress + FIFO_cfgptr->indirect_offset);
    pm4_submit();
    EXPECT_EQ(indirect_writes(), 0u);
}

TEST_F(Pm4ReplayTest, ALaunchOutsideTheIndirectAreaReplaysNothingAndIsLogged) {
    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    struct Case {
        const char* name;
        i64 from_start;  // bytes from the indirect part's chip address
        u32 words;
    } cases[] = {
        {"before the area", -4, 3},
        {"running past its end", 0x10000 - 8, 3},
        {"not dword-aligned", 2, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start(15);
        pm4_services.log = [](const char* l) { sink->push_back(l); };
        const u32 ib = fill_indirect();
        lines.clear();
        writes();
        QRL_regw32(CP_IB_BASE, static_cast<u32>(ib + k.from_start));
        QRL_regw32(CP_IB_BUFSZ, k.words);
        pm4_submit();
        EXPECT_EQ(indirect_writes(), 0u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("not replayed"), std::string::npos) << lines[0];
    }
}

class VertexAllocator : public StateTest {};

TEST_F(VertexAllocator, PiecesFollowOneAnotherAndTheLastReleaseFreesAll) {
    CAllocMemCtrl& a = vtxbuf_allocator();
    vtxbuf_init(0x500000, 0x1000);
    vtxbuf_set_gaddress(0x8000000);
    const u16 first = vtxbuf_new_handle(), second = vtxbuf_new_handle();
    i16 ok = 0;
    EXPECT_EQ(vtxbuf_alloc(first, &ok, 0x100), 0x500000u);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(vtxbuf_alloc(second, &ok, 0x80), 0x500400u);
    EXPECT_EQ(vtxbuf_gaddress(second), 0x8000400u);
    // A second piece under the first handle: gaddress names the first.
    EXPECT_EQ(vtxbuf_alloc(first, &ok, 0x10), 0x500600u);
    EXPECT_EQ(vtxbuf_gaddress(first), 0x8000000u);
    EXPECT_EQ(a.actual_avail_dw(), 0x1000u - 0x190u);

    vtxbuf_release(first);
    EXPECT_EQ(a.num_open(), 1);
    EXPECT_EQ(a.actual_avail_dw(), 0x1000u - 0x190u);
    vtxbuf_release(second);
    EXPECT_EQ(a.actual_avail_dw(), 0x1000u);
    EXPECT_EQ(vtxbuf_new_handle(), 1);
    EXPECT_EQ(vtxbuf_alloc(1, &ok, 0x20), 0x500000u);
    EXPECT_EQ(vtxbuf_gaddress(1), 0x8000000u);
}

}  // namespace
