// The packet library's indirect buffers on a simulated board: the words a
// closed packet leaves in the host buffer with its synchronisation write,
// the misuse the builders refuse, the launch through the ring in the queue
// modes that fetch and that replay, batches gathered in the indirect memory
// and its restart when full, and the synchronisation wait with its time-out.
#include <gtest/gtest.h>

#include <functional>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "primlib/pm4/cmdprcif.h"
#include "qrl/regmap.h"
#include "tests/primlib/packet_fixture.h"

namespace {
using namespace qrl_reg;

constexpr u32 SYNC_START = 0x01010101;
constexpr u16 TARGET_INDEX = (0x1C54 >> 2);  // a drawing-engine register the packets write
constexpr u32 TARGET = TARGET_INDEX * 4;

// The operations of one stream, so that IB and IB2 share their cases.
struct Stream {
    const char* name;
    void (Korva4Lib::*open0)(bool, u16);
    void (Korva4Lib::*open3)(u8);
    void (Korva4Lib::*push)(u32);
    void (Korva4Lib::*close)(bool);
    void (Korva4Lib::*type2)();
    void (Korva4Lib::*type1)(u32, u32, u32, u32);
    void (Korva4Lib::*into_ring)(bool);
    void (Korva4Lib::*into_indirect)(bool);
    u32 (Korva4Lib::*avail)() const;
    const std::vector<u32>& (Korva4Lib::*host)() const;
    u32 (Korva4Lib::*base)() const;
    u16 base_index, size_index;
    const char* avail_text;
    const char* closing;
};
const Stream IB{"IB",
                &Korva4Lib::open_ib_type0_packet,
                &Korva4Lib::open_ib_type3_packet,
                &Korva4Lib::push_ib,
                &Korva4Lib::close_ib_packet,
                &Korva4Lib::send_ib_type2_packet,
                &Korva4Lib::send_ib_type1_packet,
                &Korva4Lib::insert_ib_into_ring,
                &Korva4Lib::insert_ib_into_indirect,
                &Korva4Lib::get_IB_Avail,
                &Korva4Lib::ib_host,
                &Korva4Lib::ib_base,
                CP_IB_BASE >> 2,
                CP_IB_BUFSZ >> 2,
                "IB_Avail",
                "Closing Indirect Packet Type 3 of 5 words.\n"};
const Stream IB2{"IB2",
                 &Korva4Lib::open_ib2_type0_packet,
                 &Korva4Lib::open_ib2_type3_packet,
                 &Korva4Lib::push_ib2,
                 &Korva4Lib::close_ib2_packet,
                 &Korva4Lib::send_ib2_type2_packet,
                 &Korva4Lib::send_ib2_type1_packet,
                 &Korva4Lib::insert_ib2_into_ring,
                 &Korva4Lib::insert_ib2_into_indirect,
                 &Korva4Lib::get_IB2_Avail,
                 &Korva4Lib::ib2_host,
                 &Korva4Lib::ib2_base,
                 CP_IB2_BASE >> 2,
                 CP_IB2_BUFSZ >> 2,
                 "IB2_Avail",
                 "Closing Indirect 2 Packet Type 3 of 5 words.\n"};

class IndirectBuffers : public PacketTest {
  protected:
    // The processor started, with a fresh trace (a start closes it).
    void start_traced(u32 bytes = 0x20000, u32 mode = QUEUE_MODE) {
        start_cp("", bytes, mode);
        if (traced_) {
            LogTrace::enable(1);
        } else {
            trace_on();
            traced_ = true;
        }
    }
    bool traced_ = false;
    u32 sync_word() const { return plat_peek32(QRL_cfgptr->mem_mapping + QRL_cfgptr->mem_size - 32); }
    // A one-register packet writing `value` to the target register: four
    // words with the synchronisation write.
    static void target_packet(Korva4Lib& k, const Stream& s, u32 value) {
        (k.*s.open0)(false, TARGET_INDEX);
        (k.*s.push)(value);
        (k.*s.close)(false);
    }
    // `n` words of a stream's host buffer, from the start.
    static std::vector<u32> host(Korva4Lib& k, const Stream& s, u32 n) {
        const std::vector<u32>& h = (k.*s.host)();
        return {h.begin(), h.begin() + n};
    }
    // The launch pair the library writes into the ring.
    static std::vector<u32> launch(const Stream& s, u32 base, u32 words) {
        return {s.base_index, base, s.size_index, words};
    }
};

TEST_F(IndirectBuffers, AClosedPacketEndsWithTheNextSynchronisationWrite) {
    for (const Stream* s : {&IB, &IB2}) {
        SCOPED_TRACE(s->name);
        start_traced();
        Korva4Lib& k = lib();
        const u32 before = (k.*s->avail)();
        (k.*s->open3)(0x10);
        (k.*s->push)(0xD0);
        (k.*s->push)(0xD1);
        (k.*s->close)(true);
        EXPECT_EQ(host(k, *s, 5), (std::vector<u32>{0xC0011000, 0xD0, 0xD1, 0x00000578, SYNC_START + 1}));
        EXPECT_EQ(before - (k.*s->avail)(), 5u);
        const std::string text = trace();
        EXPECT_EQ(text.substr(text.size() - std::strlen(s->closing)), s->closing);
        // A type-1 packet takes three consecutive words, without a
        // synchronisation write.
        (k.*s->type1)(1, 0x7FF, 0xA, 0xB);
        EXPECT_EQ((k.*s->host)()[5], 0x403FF801u);
        EXPECT_EQ((k.*s->host)()[7], 0xBu);
        EXPECT_EQ(k.sync_counter(), SYNC_START + 1);
        primlib_reset_state();
    }
}

// Each misuse ends the run with its assertion; the host buffer is left as
// it was (said after the assertion's line, as the run ends).
TEST_F(IndirectBuffers, MisuseIsALibraryAssertionAndAppendsNothing) {
    struct Case {
        const char* name;
        const Stream* s;
        std::function<void(Korva4Lib&, const Stream&)> misuse;
        std::string expression;
    } cases[] = {
        {"type 1 with two free words", &IB,
         [](Korva4Lib& k, const Stream& s) {
             while ((k.*s.avail)() > 2) (k.*s.type2)();
             (k.*s.type1)(1, 2, 3, 4);
         },
         "IB_Avail"},
        {"IB2 type 1 with two free words", &IB2,
         [](Korva4Lib& k, const Stream& s) {
             while ((k.*s.avail)() > 2) (k.*s.type2)();
             (k.*s.type1)(1, 2, 3, 4);
         },
         "IB2_Avail"},
        {"close without a data word", &IB,
         [](Korva4Lib& k, const Stream& s) {
             (k.*s.open3)(0x10);
             (k.*s.close)(false);
         },
         "ibPacketCnt >= 2"},
        {"IB2 close without a data word", &IB2,
         [](Korva4Lib& k, const Stream& s) {
             (k.*s.open0)(false, TARGET_INDEX);
             (k.*s.close)(false);
         },
         "ib2PacketCnt >= 2"},
        {"open while open", &IB,
         [](Korva4Lib& k, const Stream& s) {
             (k.*s.open3)(0x10);
             (k.*s.open3)(0x10);
         },
         "!packetOpenIB"},
        {"push without a packet", &IB2, [](Korva4Lib& k, const Stream& s) { (k.*s.push)(1); }, "packetOpenIB2"},
        {"IB2 insertion while an IB packet is open", &IB2,
         [](Korva4Lib& k, const Stream& s) {
             k.open_ib_type3_packet(0x10);
             (k.*s.into_ring)(false);
         },
         "!packetOpen && !packetOpenIB && !packetOpenIB2"},
        {"insertion of a host buffer filled to its last word", &IB,
         [](Korva4Lib& k, const Stream& s) {
             while ((k.*s.avail)() > 0) (k.*s.type2)();
             (k.*s.into_indirect)(false);
         },
         "_hostIBIndx < FIFO_cfgptr->indirect_memsize / 4"},
        {"type 1 register index", &IB, [](Korva4Lib& k, const Stream& s) { (k.*s.type1)(0x800, 1, 0, 0); },
         "regIndex1 < 0x800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RESTART_FIXTURE();
        start_cp("", 0x2000);
        const Stream& s = *c.s;
        EXPECT_ASSERTION(c.misuse(lib(), s), literal("Assertion failed: " + c.expression + ", file pm4lib"));
        // What the buffer holds beyond the type-2 fillers the misuse
        // appended on its way.
        const std::vector<u32>& h = (Korva4Lib::instance()->*s.host)();
        u32 filled = 0;
        for (u32 i = 0; i < Korva4Lib::IB_BUF_SIZE; ++i)
            if (h[i] != 0x80000000) ++filled;
        EXPECT_EQ(filled, 0u) << "non-filler words";
    }
}

TEST_F(IndirectBuffers, WithoutAnIndirectBufferTheFirstPacketIsRefused) {
    for (const Stream* s : {&IB, &IB2}) {
        SCOPED_TRACE(s->name);
        RESTART_FIXTURE();
        start_cp("", 0x2000, CP_CSQ_CNTL_PBM_IDIS);
        EXPECT_EQ((lib().*s->avail)(), 0u);
        EXPECT_ASSERTION((lib().*s->open3)(0x10),
                    literal(std::string("Assertion failed: ") + s->avail_text + ", file pm4lib"));
    }
}

// The processor runs the launched buffer: in the modes that fetch it and in
// mode 15, where the library replays it through the indirect queue, also
// when the launch is submitted only later.  IB2 runs where the indirect
// path is bus master.
TEST_F(IndirectBuffers, ALaunchedBufferRunsAndItsSynchronisationWordArrives) {
    struct Case {
        const char* name;
        const Stream* s;
        u32 mode;
        bool auto_commit;
    } cases[] = {
        {"IB, bus master", &IB, CP_CSQ_CNTL_PBM_IBM, true},
        {"IB, replayed", &IB, CP_CSQ_CNTL_PPIO_IPIO, true},
        {"IB, replayed, submitted later", &IB, CP_CSQ_CNTL_PPIO_IPIO, false},
        {"IB, replayed, vertex form", &IB, CP_CSQ_CNTL_PPIO_IPIO_VTX, true},
        {"IB2, queue by programmed I/O", &IB2, CP_CSQ_CNTL_PPIO_IBM, true},
        {"IB2, bus master", &IB2, CP_CSQ_CNTL_PBM_IBM, true},
        {"IB2, vertex form of 3", &IB2, CP_CSQ_CNTL_PPIO_IBM_VTX, true},
        {"IB2, vertex form of 4", &IB2, CP_CSQ_CNTL_PBM_IBM_VTX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stream& s = *c.s;
        start_traced(0x20000, c.mode);
        set_reg(TARGET, 0);
        Korva4Lib& k = lib();
        k.set_auto_commit(c.auto_commit);
        const u32 from = FIFO_cfgptr->write_index;
        const u32 start = FIFO_cfgptr->indirect_count;
        target_packet(k, s, 0x12345678);
        (k.*s.into_ring)(false);
        EXPECT_EQ(ring_words(from, from + 4), launch(s, (k.*s.base)() + start * 4, 4));
        EXPECT_EQ(FIFO_cfgptr->indirect_start, start + 4);
        if (!c.auto_commit) {
            EXPECT_EQ(sync_word(), SYNC_START);
            k.submit();
        }
        EXPECT_EQ(reg(TARGET), 0x12345678u);
        EXPECT_EQ(sync_word(), SYNC_START + 1);
        const size_t traced = trace().size();
        k.wait_for_sync(SYNC_START + 1, true);
        EXPECT_EQ(trace().substr(traced), "waiting for sync  0x01010102 .... found after 1 tries\n");
        primlib_reset_state();
    }
}

TEST_F(IndirectBuffers, InModeFifteenAnIb2LaunchRunsNothingAndIsLogged) {
    start_cp("", 0x20000, CP_CSQ_CNTL_PPIO_IPIO);
    set_reg(TARGET, 0);
    target_packet(lib(), IB2, 0x12345678);
    lib().insert_ib2_into_ring(false);
    EXPECT_EQ(reg(TARGET), 0u);
    EXPECT_EQ(sync_word(), SYNC_START);
    const std::vector<std::string>& log = board().blocks().cp.log;
    EXPECT_NE(std::find(log.begin(), log.end(), "indirect buffer 2 launched in queue mode 15: not run"), log.end());
}

TEST_F(IndirectBuffers, TheSynchronisationWordFollowsTheScratchSwap) {
    start_cp();
    Korva4Lib& k = lib();
    CmdPrcIf::instance()->set_scratchSwap(2);
    target_packet(k, IB, 1);
    k.insert_ib_into_ring(false);
    EXPECT_EQ(sync_word(), 0x02010101u);
}

// Words put into the indirect memory join the pending batch; the next
// insertion into the ring launches all of them at once.
TEST_F(IndirectBuffers, InsertionsIntoTheIndirectMemoryLaunchAsOneBatch) {
    start_traced();
    Korva4Lib& k = lib();
    const u32 from = FIFO_cfgptr->write_index;
    const u32 start = FIFO_cfgptr->indirect_count;
    for (u32 words : {10u, 20u}) {
        for (u32 i = 0; i < words; ++i) k.send_ib_type2_packet();
        k.insert_ib_into_indirect(true);
        EXPECT_EQ(FIFO_cfgptr->write_index, from);  // nothing launched yet
    }
    EXPECT_EQ(k.get_IB_Avail(), Korva4Lib::IB_BUF_SIZE - 30);
    k.open_type3_packet(0x10);
    k.push(0);
    k.close_packet(false);  // a ring packet between them changes nothing
    const u32 launch_at = FIFO_cfgptr->write_index;
    k.open_ib_type3_packet(0x10);
    k.push_ib(1);
    k.push_ib(2);
    k.close_ib_packet(false);
    k.insert_ib_into_ring(true);
    EXPECT_EQ(ring_words(launch_at, launch_at + 4), launch(IB, k.ib_base() + start * 4, 35));
    EXPECT_EQ(sync_word(), SYNC_START + 1);
    EXPECT_EQ(k.get_IB_Avail(), Korva4Lib::IB_BUF_SIZE);
    const std::string text = trace();
    for (const char* line : {"Inserting IB data into Indirect Buffer. Total of 10 words.\n",
                             "Inserting IB data into Indirect Buffer. Total of 20 words.\n",
                             "Inserting IB data into Ring Buffer. Total of 5 words.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// A full indirect memory: the pending batch is launched, the library waits
// for the last synchronisation value copied into it (not for one that
// precedes it, which the word has already passed) and refills the memory
// from its start.
TEST_F(IndirectBuffers, AFullIndirectMemoryIsRunDryAndRefilledFromItsStart) {
    start_traced(0x2000);  // 1024 words of indirect memory
    Korva4Lib& k = lib();
    for (u32 i = 0; i < 986; ++i) k.send_ib_type2_packet();
    target_packet(k, IB, 1);  // sync 0x01010102
    k.insert_ib_into_ring(false);
    target_packet(k, IB, 2);  // sync 0x01010103, the last one copied
    for (u32 i = 0; i < 6; ++i) k.send_ib_type2_packet();
    k.insert_ib_into_indirect(false);
    target_packet(k, IB, 3);  // sync 0x01010104, still in the host buffer
    for (u32 i = 0; i < 31; ++i) k.send_ib_type2_packet();
    const u32 from = FIFO_cfgptr->write_index;
    k.insert_ib_into_ring(true);
    std::vector<u32> expected = launch(IB, k.ib_base() + 990 * 4, 10);
    for (u32 w : launch(IB, k.ib_base(), 35)) expected.push_back(w);
    EXPECT_EQ(ring_words(from, from + 8), expected);
    EXPECT_EQ(FIFO_cfgptr->indirect_start, 35u);
    EXPECT_EQ(reg(TARGET), 3u);
    EXPECT_EQ(sync_word(), SYNC_START + 3);
    const std::string text = trace();
    EXPECT_NE(text.find("We think the IB is full\n"), std::string::npos) << text;
    EXPECT_NE(text.find("waiting for sync  0x01010103 .... found after 1 tries\n"), std::string::npos) << text;
}

// A synchronisation word that never comes: with no time-out armed the wait
// gives up after 90 BIOS ticks in the FIFO time-out report of the
// command-processor idle wait.
TEST_F(IndirectBuffers, ASynchronisationWordThatNeverComesTimesOut) {
    const std::string out = testing::TempDir() + std::to_string(::getpid()) + "_sync_wait.txt";
    for (const char* fault : {"fault = cp_frozen\n", "fault = cp_no_writeback\n"}) {
        SCOPED_TRACE(fault);
        start_cp(fault);
        Korva4Lib& k = lib();
        target_packet(k, IB, 1);
        k.insert_ib_into_ring(false);
        EXPECT_EXIT(
            {
                std::freopen(out.c_str(), "w", stdout);
                k.wait_for_sync(SYNC_START + 1, false);
            },
            testing::ExitedWithCode(1), "");
        std::ifstream in(out);
        std::stringstream report;
        report << in.rdbuf();
        EXPECT_EQ(report.str().rfind("B5QRL application terminated due to command FIFO TIMEOUT error.\n"
                                     "FIFO Function : FIFO_waitforpm4idle()",
                                     0),
                  0u)
            << report.str();
        std::remove(out.c_str());
        primlib_reset_state();
    }
}
}  // namespace
