// The simulated command processor on its own: the packet types it decodes
// from the queue aperture, the scratch write-back, what it does before its
// chip's micro-engine code is loaded, and its two faults on a bus-master
// ring, a frozen one reading busy while it holds work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;

constexpr u32 RING_AT = 0x100000;  // offset of the ring in video memory
constexpr u32 RPTR_AT = 0x200000;  // offset of the read-pointer write-back

class CpTest : public SimTest {
  protected:
    sim::Adapter& start(const std::string& faults = "") {
        boot(faults);
        board_ = sim::current().boards()[0].get();
        // Video memory from chip address 0, 32 MB.
        regs().write(MC_FB_LOCATION, 4, 0x01FF0000);
        return *board_;
    }
    sim::RegisterFile& regs() { return board_->regs(); }
    void w(u32 off, u32 v) { regs().write(off, 4, v); }
    void load_microcode(const zel_microcode::Table& table = zel_microcode::A) { ::load_microcode(regs(), table); }
    void push(std::initializer_list<u32> words) {
        for (u32 word : words) w(CP_CSQ_APER_PRIMARY, word);
    }
    u32 vram32(u32 off) {
        u32 v = 0;
        std::memcpy(&v, board_->vram() + off, 4);
        return v;
    }
    void set_vram32(u32 off, u32 v) { std::memcpy(board_->vram() + off, &v, 4); }
    // A bus-master ring of 64 dwords in video memory with write-back.
    void start_ring() {
        w(CP_RB_CNTL, 5);  // 2 << 5 dwords
        w(CP_RB_BASE, RING_AT);
        w(CP_RB_RPTR_ADDR, RPTR_AT);
        w(CP_RB_RPTR, 0);
        w(CP_CSQ_CNTL, 2u << CSQ_MODE_SHIFT);
    }

    sim::Adapter* board_ = nullptr;
};

TEST_F(CpTest, EveryPacketTypeIsDecodedAndItsWritesTakeTheRegisterPath) {
    sim::Adapter& b = start();
    load_microcode();
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    push({0x00010500, 0x11, 0x22});              // type 0: 0x1400, 0x1404
    push({0x00018502, 0x33, 0x44});              // type 0, one register: 0x1408 twice
    push({0x40000000 | (0x504 << 11) | 0x503,    // type 1: 0x140C, then 0x1410
          0x55, 0x66});
    push({0x80000000});                          // type 2
    push({0xC0011000, 0x1, 0x2});                // type 3, known
    push({0xC0002B00, 0x0500});                  // type 3, unknown: its word is not a header
    push({0x00000505, 0x77});                    // type 0: 0x1414
    EXPECT_EQ(regs().peek(0x1400), 0x11u);
    EXPECT_EQ(regs().peek(0x1404), 0x22u);
    EXPECT_EQ(regs().peek(0x1408), 0x44u);
    EXPECT_EQ(regs().peek(0x140C), 0x55u);
    EXPECT_EQ(regs().peek(0x1410), 0x66u);
    EXPECT_EQ(regs().peek(0x1414), 0x77u);
    EXPECT_EQ(b.blocks().cp.packets, 7u);
    ASSERT_EQ(b.blocks().cp.log.size(), 1u);
    EXPECT_NE(b.blocks().cp.log[0].find("opcode 2B"), std::string::npos) << b.blocks().cp.log[0];

    // A write the processor makes reaches a register's behaviour: the
    // micro-engine RAM address it sets starts a new load.
    push({0x000001F5, 0});  // CP_ME_RAM_ADDR := 0
    EXPECT_EQ(b.blocks().cp.me_entries_loaded, 0u);
}

TEST_F(CpTest, ScratchRegistersAreWrittenBackUnderTheirMask) {
    struct Case {
        const char* name;
        const char* fault;
        u32 mask;
        u32 expected;
    } cases[] = {
        {"enabled", "", 0x1, 0xABCD},
        {"masked off", "", 0x0, 0},
        {"no write-back fault", "fault = cp_no_writeback\n", 0x1, 0},
        {"all four bytes reversed", "", 0x20001, 0xCDAB0000},
        {"halves swapped", "", 0x30001, 0xABCD0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start(k.fault);
        load_microcode();
        w(SCRATCH_ADDR, 0x1FFFFE0);
        w(SCRATCH_UMSK, k.mask);
        w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
        push({SCRATCH_REG0 >> 2, 0xABCD});
        EXPECT_EQ(regs().peek(SCRATCH_REG0), 0xABCDu);
        EXPECT_EQ(vram32(0x1FFFFE0), k.expected);
    }
}

TEST_F(CpTest, WithoutItsMicroEngineCodeItRefusesWorkAndShowsAFullQueue) {
    sim::Adapter& b = start();
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    EXPECT_EQ(regs().read(CP_CSQ_CNTL, 4) & CSQ_FREE_MASK, 255u);
    push({0x00000500, 0x11});
    EXPECT_EQ(regs().peek(0x1400), 0u);
    EXPECT_EQ(regs().read(CP_CSQ_CNTL, 4) & CSQ_FREE_MASK, 0u);
    ASSERT_FALSE(b.blocks().cp.log.empty());
    EXPECT_NE(b.blocks().cp.log[0].find("not loaded"), std::string::npos);
    EXPECT_EQ(b.blocks().cp.refused, 2u);  // one per word
    // Loaded, and with the queue mode set again, it runs.
    load_microcode();
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    push({0x00000500, 0x11});
    EXPECT_EQ(regs().peek(0x1400), 0x11u);
}

// Only the chip family's own table runs it: another family's table, or the
// right words with each entry's halves swapped, is refused like no code.
TEST_F(CpTest, OnlyTheChipsOwnMicroEngineCodeRunsIt) {
    namespace mc = zel_microcode;
    mc::Table swapped = mc::A;
    for (u32 i = 0; i < mc::ENTRIES; ++i) std::swap(swapped[2 * i], swapped[2 * i + 1]);
    struct Case {
        const char* name;
        const char* board;
        const mc::Table* table;
        bool runs;
    } cases[] = {
        {"family B: table A", "", &mc::A, true},
        {"family B: halves swapped", "", &swapped, false},
        {"family B: table D", "", &mc::D, false},
        {"Fen: table B", "board1.device = FA\n", &mc::B, true},
        {"Ostra: table C", "board1.device = OA\n", &mc::C, true},
        {"Ostra: the alternative table", "board1.device = OA\n", &mc::ALT, true},
        {"Hesper: table A", "board1.device = HA\n", &mc::A, false},
        {"Pardo: table D", "board1.device = PA\n", &mc::D, true},
        {"Pardo: table C", "board1.device = PA\n", &mc::C, false},
        {"a chip of no family: table D", "board1.device = QA\n", &mc::D, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::Adapter& b = start(k.board);
        load_microcode(*k.table);
        w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
        push({0x00000500, 0x11});
        EXPECT_EQ(regs().peek(0x1400), k.runs ? 0x11u : 0u);
        EXPECT_EQ(b.blocks().cp.refused, k.runs ? 0u : 2u);
        if (!k.runs) {
            ASSERT_FALSE(b.blocks().cp.log.empty());
            EXPECT_EQ(b.blocks().cp.log[0], "micro-engine code loaded is not this chip's");
        }
    }
}

// A frozen processor that holds work reads busy in CP_ME_CNTL bit 29 and
// RBBM_STATUS bits 31 and 16 with a full queue, until a new queue mode; one
// with nothing queued, or a sound one, reads idle.
TEST_F(CpTest, AFrozenProcessorHoldingWorkReadsBusy) {
    struct Case {
        const char* name;
        const char* fault;
        bool push_work;
        bool busy;
    } cases[] = {
        {"sound, with work", "", true, false},
        {"frozen, nothing queued", "fault = cp_frozen\n", false, false},
        {"frozen, with work", "fault = cp_frozen\n", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start(k.fault);
        load_microcode();
        w(CP_ME_CNTL, 0);
        w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
        if (k.push_work) push({0x00000500, 0x11});
        EXPECT_EQ(regs().read(CP_ME_CNTL, 4), k.busy ? ME_BUSY : 0u);
        EXPECT_EQ(regs().read(RBBM_STATUS, 4), (k.busy ? RBBM_ACTIVE | RBBM_CP_BUSY : 0u) | RBBM_FIFO_FREE_ALL);
        EXPECT_EQ(regs().read(CP_CSQ_CNTL, 4) & CSQ_FREE_MASK, k.busy ? 0u : 255u);
        // A new queue mode (the library's stop) drops what it held.
        w(CP_CSQ_CNTL, 0);
        EXPECT_EQ(regs().read(CP_ME_CNTL, 4), 0u);
        EXPECT_EQ(regs().read(RBBM_STATUS, 4), RBBM_FIFO_FREE_ALL);
    }
}

// Bit 29 shows whether the micro-engine is busy; a write cannot set it (the
// library's stop writes 0x40000000), and the other bits keep what is written.
TEST_F(CpTest, TheMicroEngineBusyBitIsAStatusNotStorage) {
    start();
    load_microcode();
    for (u32 v : {0x40000000u, 0x60000000u, ME_BUSY, 0u}) {
        w(CP_ME_CNTL, v);
        EXPECT_EQ(regs().read(CP_ME_CNTL, 4), v & ~ME_BUSY) << std::hex << v;
    }
}

TEST_F(CpTest, ABusMasterRingRunsToTheWritePointerAndWrapsUnlessFaulted) {
    struct Case {
        const char* name;
        const char* fault;
        u32 rptr, written_back, reg;
    } cases[] = {
        {"sound", "", 2, 2, 0x99},
        {"read pointer frozen", "fault = cp_frozen\n", 60, 0xFEED, 0},
        {"no write-back", "fault = cp_no_writeback\n", 2, 0xFEED, 0x99},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start(k.fault);
        load_microcode();
        start_ring();
        // Start near the end of the ring so the packet wraps.
        w(CP_RB_RPTR, 60);
        set_vram32(RPTR_AT, 0xFEED);
        const u32 words[] = {0x80000000, 0x80000000, 0x00010500, 0x98, 0x99, 0x80000000};
        for (u32 i = 0; i < 6; ++i) set_vram32(RING_AT + 4 * ((60 + i) % 64), words[i]);
        w(CP_RB_WPTR, 2);
        EXPECT_EQ(regs().peek(CP_RB_RPTR), k.rptr);
        EXPECT_EQ(vram32(RPTR_AT), k.written_back);
        EXPECT_EQ(regs().peek(0x1404), k.reg);
    }
}

// The ring's control swaps every word fetched; the write-back address's
// low two bits swap the copy written back; bit 27 stops the write-back.
TEST_F(CpTest, RingWordsAndTheWrittenBackReadPointerFollowTheirSwapModes) {
    struct Case {
        const char* name;
        u32 rb_cntl, rptr_addr_low;
        u32 header, value;  // as stored in the ring
        u32 reg, written_back;
    } cases[] = {
        {"as they are", 0, 0, 0x00000501, 0x11223344, 0x11223344, 0x00000002},
        {"ring words byte-reversed", 2u << 16, 0, 0x01050000, 0x44332211, 0x11223344, 0x00000002},
        {"ring words halves swapped", 3u << 16, 0, 0x05010000, 0x33441122, 0x11223344, 0x00000002},
        {"ring words bytes of each half", 1u << 16, 0, 0x00000105, 0x22114433, 0x11223344, 0x00000002},
        {"copy byte-reversed", 0, 2, 0x00000501, 0x11223344, 0x11223344, 0x02000000},
        {"copy halves swapped", 0, 3, 0x00000501, 0x11223344, 0x11223344, 0x00020000},
        {"no write-back", RB_NO_UPDATE, 0, 0x00000501, 0x11223344, 0x11223344, 0xFEED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start();
        load_microcode();
        start_ring();
        w(CP_RB_CNTL, 5 | k.rb_cntl);
        w(CP_RB_RPTR_ADDR, RPTR_AT | k.rptr_addr_low);
        set_vram32(RPTR_AT, 0xFEED);
        set_vram32(RING_AT, k.header);
        set_vram32(RING_AT + 4, k.value);
        w(CP_RB_WPTR, 2);
        EXPECT_EQ(regs().peek(CP_RB_RPTR), 2u);
        EXPECT_EQ(regs().peek(0x1404), k.reg);
        EXPECT_EQ(vram32(RPTR_AT), k.written_back);
    }
}

// Ring words outside chip memory, unknown opcodes and refused work are
// counted for the line the run prints at its end.
TEST_F(CpTest, WhatItCouldNotRunIsCountedAndReported) {
    sim::Adapter& b = start();
    EXPECT_EQ(sim::logged_report(sim::current()), "");
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    push({0x00000500, 0x11});  // two words refused: no code
    load_microcode();
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    push({0xC0002B00, 0x0500});  // unknown opcode 2B
    // A ring whose base lies outside chip memory.
    w(CP_RB_CNTL, 5);
    w(CP_RB_BASE, 0xF0000000);
    w(CP_RB_RPTR, 0);
    w(CP_CSQ_CNTL, 2u << CSQ_MODE_SHIFT);
    w(CP_RB_WPTR, 1);
    EXPECT_EQ(b.blocks().cp.words_outside, 1u);
    EXPECT_EQ(sim::logged_report(sim::current()),
              "Simulated PC: board1 logged 2 refusals of command-processor work, 1 unknown packet opcodes, 1 ring "
              "words outside memory, 0 dropped pixels, 0 stray PLL accesses");
}

// The processor hands a packet whose opcode a block has taken to that
// block whole, once its last word has come, and a packet of an opcode the
// micro-engine knows but no block takes is consumed without a log line.
TEST_F(CpTest, APacketOfATakenOpcodeReachesItsBlockWhole) {
    sim::Adapter& b = start();
    sim::OpcodeTable& opcodes = b.blocks().cp.opcodes;
    EXPECT_STREQ(opcodes.row(idct_mc_reg::IDCT_OPCODE).name, "IDCT unit");
    std::vector<std::vector<u32>> packets;
    opcodes.take("test", 0x10, [&](const std::vector<u32>& words) { packets.push_back(words); });
    load_microcode();
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    push({0xC0021000, 0x1, 0x2});
    EXPECT_TRUE(packets.empty());  // one word still to come
    push({0x3, 0xC0009100, 0x4, 0x00000505, 0x77});
    EXPECT_EQ(packets, (std::vector<std::vector<u32>>{{0x1, 0x2, 0x3}}));
    EXPECT_EQ(regs().peek(0x1414), 0x77u);
    EXPECT_TRUE(b.blocks().cp.log.empty());
}

// A block takes an opcode the micro-engine knows and no other block has.
TEST(OpcodeTable, ABlockTakesOnlyAKnownOpcodeNoOtherBlockHas) {
    sim::OpcodeTable table;
    EXPECT_STREQ(table.row(0x10).name, "micro-engine");
    EXPECT_EQ(table.row(0x2B).name, nullptr);
    auto ignore = [](const std::vector<u32>&) {};
    table.take("a", 0x10, ignore);
    EXPECT_STREQ(table.row(0x10).name, "a");
    EXPECT_THROW(table.take("b", 0x10, ignore), sim::OpcodeConflict);
    EXPECT_THROW(table.take("b", 0x2B, ignore), sim::OpcodeConflict);
}

// The second indirect buffer runs where the first does, also launched from
// inside it; only the queue mode's low four bits count.  In mode 15 the
// host replays indirect buffers, and a launch of the second is logged.
TEST_F(CpTest, TheSecondIndirectBufferRunsAlsoFromInsideTheFirst) {
    constexpr u32 IB_AT = 0x200000, IB2_AT = 0x300000;
    struct Case {
        u32 mode;
        u32 reg;  // what 0x1400 holds after the launch
    } cases[] = {{3, 0x22}, {4, 0x22}, {19, 0x22}, {20, 0x22}, {15, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        sim::Adapter& b = start();
        load_microcode();
        w(CP_CSQ_CNTL, k.mode << CSQ_MODE_SHIFT);
        const u32 ib[] = {0x00000500, 0x11, CP_IB2_BASE >> 2, IB2_AT, CP_IB2_BUFSZ >> 2, 2};
        const u32 ib2[] = {0x00000500, 0x22};
        for (u32 i = 0; i < 6; ++i) set_vram32(IB_AT + 4 * i, ib[i]);
        for (u32 i = 0; i < 2; ++i) set_vram32(IB2_AT + 4 * i, ib2[i]);
        w(CP_IB_BASE, IB_AT);
        w(CP_IB_BUFSZ, 6);
        EXPECT_EQ(regs().peek(0x1400), k.reg);
        EXPECT_EQ(b.blocks().cp.indirect_buffers, k.reg != 0 ? 2u : 0u);
        // Launched by the host as well.
        w(0x1400, 0);
        w(CP_IB2_BASE, IB2_AT);
        w(CP_IB2_BUFSZ, 2);
        EXPECT_EQ(regs().peek(0x1400), k.reg);
        const std::vector<std::string>& log = b.blocks().cp.log;
        EXPECT_EQ(std::count(log.begin(), log.end(), "indirect buffer 2 launched in queue mode 15: not run"),
                  k.mode == 15 ? 1 : 0);
    }
}

// Packets that would hand the processor its own stream again, or move the
// ring's pointers under it, start nothing: each case ends, and is logged.
TEST_F(CpTest, WorkTheProcessorHandsItselfStartsNothing) {
    constexpr u32 AT = 0x200000;
    struct Case {
        const char* name;
        std::vector<u32> words;  // at AT, run as an indirect buffer or the ring
        bool ring;
        const char* logged;
    } cases[] = {
        {"an indirect buffer launching itself", {CP_IB_BASE >> 2, AT, CP_IB_BUFSZ >> 2, 4}, false,
         "the processor's own write of an indirect buffer starts nothing"},
        {"indirect buffer 2 launching itself",
         {CP_IB2_BASE >> 2, AT + 16, CP_IB2_BUFSZ >> 2, 4, CP_IB2_BASE >> 2, AT + 16, CP_IB2_BUFSZ >> 2, 4}, false,
         "the processor's own write of indirect buffer 2 starts nothing"},
        {"indirect buffer 2 launching the first",
         {CP_IB2_BASE >> 2, AT + 16, CP_IB2_BUFSZ >> 2, 2, CP_IB_BUFSZ >> 2, 4}, false,
         "the processor's own write of an indirect buffer starts nothing"},
        {"a ring moving its write pointer", {CP_RB_WPTR >> 2, 0, 0x80000000, 0x80000000}, true,
         "the processor's own write of CP_RB_WPTR starts nothing"},
        {"a ring moving its read pointer", {CP_RB_RPTR >> 2, 0, 0x80000000, 0x80000000}, true,
         "the processor's own write of CP_RB_RPTR starts nothing"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::Adapter& b = start();
        load_microcode();
        for (u32 i = 0; i < k.words.size(); ++i) set_vram32(AT + 4 * i, k.words[i]);
        const u32 n = static_cast<u32>(k.words.size());
        if (k.ring) {
            start_ring();
            w(CP_RB_BASE, AT);
            w(CP_RB_WPTR, n);
            EXPECT_EQ(regs().peek(CP_RB_RPTR), n);
        } else {
            w(CP_CSQ_CNTL, 4u << CSQ_MODE_SHIFT);
            w(CP_IB_BASE, AT);
            w(CP_IB_BUFSZ, n);
        }
        const std::vector<std::string>& log = b.blocks().cp.log;
        EXPECT_NE(std::find(log.begin(), log.end(), k.logged), log.end());
    }
}
}  // namespace
