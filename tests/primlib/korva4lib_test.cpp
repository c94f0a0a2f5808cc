// The packet library on a simulated board: the ring words of each packet
// builder, the processor carrying them out, the library's assertions, its
// set-up with the synchronisation word and summary, the ring's free-space
// accounting with the read-pointer swap, auto-commit, and the bounded wait
// for ring space.
#include <gtest/gtest.h>

#include <functional>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "tests/primlib/packet_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

class PacketLib : public PacketTest {};

TEST_F(PacketLib, EachBuilderPutsItsWordsIntoTheRing) {
    struct Case {
        const char* name;
        std::function<void(Korva4Lib&)> build;
        std::vector<u32> head;  // the first words it puts into the ring
        u32 words;              // how many
    } cases[] = {
        {"one-register write", [](Korva4Lib& k) { k.write_register(0x12345678, 0x715, false); },
         {0x00000715, 0x12345678}, 2},
        {"type 3 of three words",
         [](Korva4Lib& k) {
             k.open_type3_packet(0x10);
             for (u32 w : {1u, 2u, 3u}) k.push(w);
             k.close_packet(false);
         },
         {0xC0021000, 1, 2, 3}, 4},
        {"type 3 with an opcode the micro-engine list lacks",
         [](Korva4Lib& k) {
             k.open_type3_packet(0x37);
             for (u32 w : {1u, 2u, 3u}) k.push(w);
             k.close_packet(false);
         },
         {0xC0023700, 1, 2, 3}, 4},
        {"type 0 to one register, 100 words",
         [](Korva4Lib& k) {
             k.open_type0_packet(true, 4);
             for (u32 i = 0; i < 100; ++i) k.push(i);
             k.close_packet(false);
         },
         {0x00638004, 0, 1}, 101},
        {"type 1", [](Korva4Lib& k) { k.send_type1_packet(1, 0x7FF, 0xAAAA, 0xBBBB); }, {0x403FF801, 0xAAAA, 0xBBBB},
         3},
        {"type 2", [](Korva4Lib& k) { k.send_type2_packet(); }, {0x80000000}, 1},
        {"float", [](Korva4Lib& k) {
             k.open_type3_packet(0x10);
             k.push_float(1.0f);
             k.close_packet(false);
         },
         {0xC0001000, 0x3F800000}, 2},
    };
    start_cp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u32 from = FIFO_cfgptr->write_index;
        c.build(lib());
        EXPECT_EQ(FIFO_cfgptr->write_index - from, c.words);
        EXPECT_EQ(ring_words(from, from + static_cast<u32>(c.head.size())), c.head);
        EXPECT_EQ(lib().host_write_index(), FIFO_cfgptr->write_index);
    }
}

// The processor carries out the packet: the register changes, unless the
// processor is frozen.
TEST_F(PacketLib, TheProcessorWritesTheRegisterOfAOneRegisterPacket) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "running");
        start_cp(frozen ? "fault = cp_frozen\n" : "");
        board().regs().poke(0x1C54, 0x0BAD0BAD);
        lib().write_register(0x12345678, 0x715, false);
        EXPECT_EQ(reg(0x1C54), frozen ? 0x0BAD0BADu : 0x12345678u);
        reset_state();
    }
}

TEST_F(PacketLib, MisuseIsALibraryAssertion) {
    struct Case {
        const char* expression;
        std::function<void(Korva4Lib&)> misuse;
    } cases[] = {
        {"regIndex1 < 0x800", [](Korva4Lib& k) { k.send_type1_packet(0x800, 1, 0, 0); }},
        {"regIndex2 < 0x800", [](Korva4Lib& k) { k.send_type1_packet(1, 0x800, 0, 0); }},
        {"packetIndx < MAX_PACKET_CNT",
         [](Korva4Lib& k) {
             k.open_type0_packet(false, 0x715);
             for (u32 i = 1; i < Korva4Lib::MAX_PACKET_CNT; ++i) k.push(i);  // word 16383 is accepted
             k.push(0);
         }},
        {"!packetOpen",
         [](Korva4Lib& k) {
             k.open_type3_packet(0x10);
             k.open_type0_packet(false, 1);
         }},
        {"!packetOpen",
         [](Korva4Lib& k) {
             k.open_type3_packet(0x10);
             k.send_type2_packet();
         }},
        {"packetOpen", [](Korva4Lib& k) { k.close_packet(false); }},
        {"packetOpen", [](Korva4Lib& k) { k.push(1); }},
        {"needed < RB_BUF_SIZE", [](Korva4Lib& k) { k.wait_ring_space(Korva4Lib::RB_BUF_SIZE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        RESTART_FIXTURE();
        start_cp();
        EXPECT_ASSERTION(c.misuse(lib()),
                    literal(std::string("Assertion failed: ") + c.expression + ", file pm4lib"));
    }
}

// A packet that cannot be sent is refused before any of its words reaches
// the ring: one without a data word, and one as large as the ring.
TEST_F(PacketLib, APacketThatCannotBeSentLeavesTheRingAsItWas) {
    struct Case {
        const char* expression;
        u32 data_words;
    } cases[] = {{"packetIndx >= 2", 0}, {"packetIndx < RB_BUF_SIZE", 1023}};
    // Each row and the last check from the fixture's reset, on a ring of
    // 1024 words.
    const auto arrange = [this] {
        RESTART_FIXTURE();
        start_cp("", 0x2000);
        ASSERT_EQ(lib().host_write_index(), 0u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        arrange();
        EXPECT_ASSERTION(
            {
                lib().open_type3_packet(0x10);
                for (u32 i = 0; i < c.data_words; ++i) lib().push(i);
                lib().close_packet(false);
            },
            literal(std::string("Assertion failed: ") + c.expression));
        EXPECT_EQ(FIFO_cfgptr->write_index, 0u) << "ring untouched";
        EXPECT_EQ(plat_peek32(FIFO_cfgptr->pm4buf_laddress), 0u) << "ring untouched";
    }
    arrange();
    lib().open_type3_packet(0x10);
    for (u32 i = 0; i < 1022; ++i) lib().push(i);
    lib().close_packet(false);  // 1023 words fit
    EXPECT_EQ(FIFO_cfgptr->write_index, 1023u);
}

TEST_F(PacketLib, InitWithoutAPlacedRingIsAnAssertion) {
    ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
    EXPECT_ASSERTION(Korva4Lib::instance()->init(false),
                     literal("Assertion failed: FIFO_cfgptr->pm4buf_location != FIFO_RB_LOC_UNDEFINED"));
}

TEST_F(PacketLib, InitPlacesTheSyncWordAndTracesItsSummaryOnce) {
    start_cp();
    trace_on();
    Korva4Lib& k = lib();
    const u32 sync = QRL_cfgptr->mem_size - 32;
    EXPECT_EQ(k.sync_location(), sync);
    EXPECT_EQ(plat_peek32(QRL_cfgptr->mem_mapping + sync), 0x01010101u);
    EXPECT_EQ(reg(SCRATCH_ADDR), sync);
    EXPECT_EQ(reg(SCRATCH_UMSK), 0xFFu);
    EXPECT_EQ(Korva4Lib::RB_BUF_SIZE, 0x4000u);
    char base[64];
    std::snprintf(base, sizeof base, "\tRing Buffer  Base   = 0x%x\n", FIFO_cfgptr->pm4buf_gaddress);
    const std::string summary = trace();
    for (const std::string& part : {std::string("\nCompleted Initialization of Korva4Lib:\n\n"), std::string(base),
                                    std::string("\tRB  buffer set to = 64 KBytes\n"),
                                    std::string("\tIB  buffer set to = 64 KBytes\n")})
        EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;

    // A second init warns and changes nothing.
    k.write_register(1, 0x715, false);
    const u32 written = k.host_write_index();
    plat_poke32(QRL_cfgptr->mem_mapping + sync, 7);
    k.init(false);
    EXPECT_EQ(trace().substr(summary.size()),
              "\n****WARNING**** - Attempt to re-initialize Korva4Lib.\n*** Command Ignored...\n");
    EXPECT_EQ(k.host_write_index(), written);
    EXPECT_EQ(plat_peek32(QRL_cfgptr->mem_mapping + sync), 7u);
}

TEST_F(PacketLib, ATracedPacketSaysItsTypeAndSize) {
    start_cp();
    Korva4Lib& k = lib();
    trace_on();
    k.open_type3_packet(0x10);
    for (u32 w : {1u, 2u, 3u}) k.push(w);
    k.close_packet(true);
    const std::string text = trace(), line = "Sending Packet Type 3 of 4 words.\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

// Free space is fetched from the processor only once the cached count is
// low; the read index is swapped as the interface's read-pointer mode says.
TEST_F(PacketLib, FreeSpaceFollowsTheReadPointer) {
    start_cp();
    Korva4Lib& k = lib();
    const u32 size = Korva4Lib::RB_BUF_SIZE;
    EXPECT_EQ(k.ring_free_space(), size - 1);
    for (u32 i = 0; i < size / 4 + 1; ++i) k.write_register(i, 0x715, false);
    EXPECT_EQ(k.ring_free_words(), size / 2 - 2);
    // The running processor has read up to the write index.
    EXPECT_EQ(k.ring_free_space(), size - 1);

    board().regs().poke(CP_RB_RPTR, 0x10);
    CmdPrcIf::instance()->set_RB_rptrSwap(3);
    EXPECT_EQ(k.read_rptr(), 0x00100000u);
    CmdPrcIf::instance()->set_RB_rptrSwap(0);
    EXPECT_EQ(k.read_rptr(), 0x10u);
}

TEST_F(PacketLib, WithoutAutoCommitPacketsWaitInTheRingUntilSubmitted) {
    start_cp();
    Korva4Lib& k = lib();
    board().regs().poke(0x1C54, 0);
    k.set_auto_commit(false);
    k.write_register(0x55, 0x715, false);
    EXPECT_EQ(ring(1), 0x55u);
    EXPECT_EQ(reg(0x1C54), 0u);
    k.submit();
    EXPECT_EQ(reg(0x1C54), 0x55u);
}

// A processor that never drains the ring: the wait shows its spinner in the
// trace and ends in the library's FIFO time-out report after 90 ticks.
TEST_F(PacketLib, AWaitForRingSpaceThatNeverEndsTimesOut) {
    const std::string out = testing::TempDir() + std::to_string(::getpid()) + "_ring_wait.txt";
    start_cp("fault = cp_frozen\n", 0x8000);
    Korva4Lib& k = lib();
    const u32 size = Korva4Lib::RB_BUF_SIZE;
    for (u32 i = 0; i < size / 4; ++i) k.write_register(i, 0x715, false);  // half the ring
    trace_on();
    EXPECT_EXIT(
        {
            std::freopen(out.c_str(), "w", stdout);
            k.wait_ring_space(size - 2);
        },
        testing::ExitedWithCode(1), "");
    std::ifstream in(out);
    std::stringstream report;
    report << in.rdbuf();
    EXPECT_EQ(report.str().rfind("B5QRL application terminated due to command FIFO TIMEOUT error.\n"
                                 "FIFO Function : FIFO_waitforpm4emptyfifo()",
                                 0),
              0u)
        << report.str();
    std::remove(out.c_str());
    const std::string spinner = trace();
    const std::string first = "\r                           Waiting for Buffer Space";
    const std::string second = "\rWaiting for Buffer Space                           ";
    EXPECT_NE(spinner.find(first + second + first), std::string::npos) << spinner;
    // One look at the ring a BIOS tick, 90 ticks without an armed count.
    size_t frames = 0;
    for (size_t at = spinner.find("Waiting"); at != std::string::npos; at = spinner.find("Waiting", at + 1)) ++frames;
    EXPECT_EQ(frames, 90u);
}
}  // namespace
