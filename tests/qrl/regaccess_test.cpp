// Register access paths: memory-mapped routines, the I/O window and its
// index/data pair, the PLL and memory-controller pairs, the sense routines.
#include "tests/assertion_ending.h"
#include "tests/qrl/qrl_fixture.h"

using namespace qrl_reg;

namespace {
// Tests call a library routine and check it against the simulated board through reg() and
// set_reg(), which reach the register file directly. A fault in one access path therefore cannot
// hide behind the same fault in its read-back. Where the bus cycles themselves matter, log_of()
// supplies them.
class RegAccess : public QrlTest {
  protected:
    // The default board, detected and opened.
    void open(const std::string& machine = "") { ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK); }
    // Logging is on only while fn runs and the log is emptied first, so the indexes and sizes
    // checked later count fn's accesses alone. The result is a copy, which a later access cannot
    // change. fn is a plain function pointer, so the lambdas passed in cannot capture.
    std::vector<sim::AccessRecord> log_of(void (*fn)()) {
        sim::Machine& m = sim::current();
        m.access_log.clear();
        m.log_accesses = true;
        fn();
        m.log_accesses = false;
        return m.access_log;
    }
};

TEST_F(RegAccess, MemoryMappedRoutinesReachTheApertureWithOneAccessEach) {
    open();
    QRL_regw32(BIOS_0_SCRATCH, 0x11223344);
    EXPECT_EQ(reg(BIOS_0_SCRATCH), 0x11223344u);
    // Byte 2 turns 0x11223344 into 0x11AB3344, then the 16-bit write at offset 0 replaces the low
    // half, giving 0x11ABCDEF. Each narrow write must leave the other lanes alone.
    QRL_regw8(BIOS_0_SCRATCH + 2, 0xAB);
    QRL_regw16(BIOS_0_SCRATCH, 0xCDEF);
    EXPECT_EQ(reg(BIOS_0_SCRATCH), 0x11ABCDEFu);
    EXPECT_EQ(QRL_regr8(BIOS_0_SCRATCH + 3), 0x11);
    EXPECT_EQ(QRL_regr16(BIOS_0_SCRATCH + 2), 0x11AB);
    EXPECT_EQ(QRL_regr32(BIOS_0_SCRATCH), 0x11ABCDEFu);
    auto log = log_of([] { (void)QRL_regr32(BIOS_1_SCRATCH); });
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, sim::AccessRecord::Mmio);
    EXPECT_EQ(log[0].width, 4);
}

TEST_F(RegAccess, NullRegisterPointerIsAnAssertion) {
    struct Case {
        void (*fn)();
        // The number that ends the expected message; it differs per routine, so each width and
        // direction has to stop in its own check.
        int line;
    } cases[] = {
        {[] { mmreg_regw8(0, 0); }, 39},      {[] { mmreg_regw16(0, 0); }, 62},
        {[] { mmreg_regw32(0, 0); }, 85},     {[] { (void)mmreg_regr8(0); }, 107},
        {[] { (void)mmreg_regr16(0); }, 127}, {[] { (void)mmreg_regr32(0); }, 147},
    };
    for (const Case& k : cases) {
        RESTART_FIXTURE();
        // Starting without detect() leaves the register pointer null, which is the state under
        // test.
        start();
        EXPECT_ASSERTION(k.fn(),
                    "Assertion failed: QRL_cfgptr->reg_pointer != NULL, file mmreg, line " + std::to_string(k.line));
    }
}

TEST_F(RegAccess, IoWindowDecodesTheFirst256BytesAndIndexesTheRest) {
    start();
    // Detection without QRL_openapp is enough here: the I/O routines need only what detect() sets
    // up.
    ASSERT_EQ(detect(0), 1);
    set_reg(CONFIG_CNTL, 0);  // read-only: the revision id
    EXPECT_EQ(QRL_ior32(CONFIG_MEMSIZE), 32u << 20);
    QRL_iow32(BIOS_0_SCRATCH, 0xA5A5A5A5);
    EXPECT_EQ(reg(BIOS_0_SCRATCH), 0xA5A5A5A5u);
    // A register above the window through MM_INDEX / MM_DATA, with lanes.
    ioind_regw32(DMA_VIPH_CHUNK_0, 0x01020304);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_0), 0x01020304u);
    // Lane 1 changes 0x01020304 to 0x0102EE04, and the upper half then becomes 0xBEEF, giving
    // 0xBEEFEE04.
    ioind_regw8(DMA_VIPH_CHUNK_0 + 1, 0xEE);
    ioind_regw16(DMA_VIPH_CHUNK_0 + 2, 0xBEEF);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_0), 0xBEEFEE04u);
    EXPECT_EQ(ioind_regr8(DMA_VIPH_CHUNK_0 + 3), 0xBE);
    EXPECT_EQ(ioind_regr16(DMA_VIPH_CHUNK_0 + 2), 0xBEEF);
    EXPECT_EQ(ioind_regr32(DMA_VIPH_CHUNK_0), 0xBEEFEE04u);
    EXPECT_EQ(ioind_regr32(CONFIG_REG_APER_SIZE), board().reg_aperture_size());
}

TEST_F(RegAccess, IoindByteWriteIndexesTheDwordAndWritesTheLane) {
    start();
    ASSERT_EQ(detect(0), 1);
    // Offset 0x31 splits into dword 0x30 for the index and lane 1 for the data port, hence the
    // byte write at io_base + 5. The ioind routines use the index pair even for an offset that the
    // window could reach directly.
    auto log = log_of([] { ioind_regw8(0x31, 0x5A); });
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].addr, qrl_cfg.io_base + MM_INDEX);
    EXPECT_EQ(log[0].width, 4);
    EXPECT_EQ(log[0].value, 0x30u);
    EXPECT_EQ(log[1].addr, qrl_cfg.io_base + 5u);
    EXPECT_EQ(log[1].width, 1);
    EXPECT_EQ(log[1].value, 0x5Au);
}

// Reads of CLOCK_CNTL_DATA in a log.
int data_reads(const std::vector<sim::AccessRecord>& log) {
    int n = 0;
    // The mask drops the aperture base and the byte lane, so a narrow read at CLOCK_CNTL_DATA + 2
    // counts as well.
    for (const auto& r : log)
        if (!r.write && (r.addr & 0xFFFC) == CLOCK_CNTL_DATA) ++n;
    return n;
}

TEST_F(RegAccess, PllReadsMakeThreeDummyReadsFirst) {
    open();
    QRL_pllw32(qrl_pll::P2PLL_DIV_0, 0xCAFEBABE);
    EXPECT_EQ(QRL_pllr32(qrl_pll::P2PLL_DIV_0), 0xCAFEBABEu);
    auto log = log_of([] { (void)QRL_pllr32(qrl_pll::P2PLL_DIV_0); });
    // Three dummy reads plus the one whose value is returned.
    EXPECT_EQ(data_reads(log), 4);
    ASSERT_GE(log.size(), 5u);
    EXPECT_TRUE(log[0].write);
    EXPECT_EQ(log[0].width, 1);
    EXPECT_EQ(log[0].value, qrl_pll::P2PLL_DIV_0);  // read: no write enable
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(log[i].width, 4) << i;
    log = log_of([] { (void)QRL_pllr8(qrl_pll::P2PLL_DIV_0, 2); });
    EXPECT_EQ(data_reads(log), 4);
    // The last access is the real read, and it alone has the requested width and lane. Byte 2 of
    // 0xCAFEBABE is 0xFE.
    EXPECT_EQ(log.back().width, 1);
    EXPECT_EQ(log.back().addr & 0xFFFF, CLOCK_CNTL_DATA + 2);
    EXPECT_EQ(QRL_pllr8(qrl_pll::P2PLL_DIV_0, 2), 0xFE);
    EXPECT_EQ(QRL_pllr16(qrl_pll::P2PLL_DIV_0, 3), 0xCAFE);  // lane AND 2
}

TEST_F(RegAccess, PllWritesSetTheWriteEnableAndKeepTheHighIndexBits) {
    open();
    QRL_regw32(CLOCK_CNTL_INDEX, 0x00000300);  // divider select in bits 8-9
    auto log = log_of([] { QRL_pllw8(qrl_pll::VCLK_ECP_CNTL, 5, 0x77); });
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].value, 0x80u | qrl_pll::VCLK_ECP_CNTL);
    // The byte-wide index write is what preserves the divider select: a 32-bit write of the same
    // value would clear bits 8-9.
    EXPECT_EQ(log[0].width, 1);
    EXPECT_EQ(log[1].addr & 0xFFFF, CLOCK_CNTL_DATA + 1);  // lane 5 AND 3
    EXPECT_EQ(QRL_regr32(CLOCK_CNTL_INDEX) & 0x300, 0x300u);
    QRL_pllw16(qrl_pll::VCLK_ECP_CNTL, 2, 0x1234);
    EXPECT_EQ(QRL_pllr32(qrl_pll::VCLK_ECP_CNTL) >> 16, 0x1234u);
}

TEST_F(RegAccess, PardoClearsTheIndexByteAfterEveryPllAccess) {
    open("board1.device = PC\n");
    void (*accesses[])() = {
        [] { QRL_pllw8(0x12, 0, 1); },  [] { QRL_pllw16(0x12, 0, 1); }, [] { QRL_pllw32(0x12, 1); },
        [] { (void)QRL_pllr8(0x12, 0); }, [] { (void)QRL_pllr16(0x12, 0); }, [] { (void)QRL_pllr32(0x12); },
    };
    for (auto fn : accesses) {
        // A nonzero seed, and a nonzero PLL index in each access, make a final 0 proof that the
        // routine cleared the byte.
        QRL_regw8(CLOCK_CNTL_INDEX, 0x55);
        fn();
        EXPECT_EQ(QRL_regr8(CLOCK_CNTL_INDEX), 0);
    }
    // Other chips leave the index as the access wrote it.
    open();
    (void)QRL_pllr32(0x12);
    // The access was a read, so the byte is the bare index without the 0x80 write enable.
    EXPECT_EQ(QRL_regr8(CLOCK_CNTL_INDEX), 0x12);
}

TEST_F(RegAccess, MemoryControllerRegistersBehindTheirIndex) {
    open();
    QRL_mcw32(0x20, 0x89ABCDEF);
    QRL_mcw32(0x21, 0x01234567);
    EXPECT_EQ(board().blocks().memory_controller.at(0x20), 0x89ABCDEFu);
    EXPECT_EQ(QRL_mcr32(0x21), 0x01234567u);
    // Starting from 0x89ABCDEF, lane 3 gives 0x11ABCDEF; the 16-bit write then lands in the low
    // half and gives 0x11AB2233.
    QRL_mcw8(0x20, 7, 0x11);  // lane AND 3
    QRL_mcw16(0x20, 1, 0x2233);  // lane AND 2 = 0
    EXPECT_EQ(QRL_mcr32(0x20), 0x11AB2233u);
    EXPECT_EQ(QRL_mcr8(0x20, 3), 0x11);
    EXPECT_EQ(QRL_mcr16(0x20, 2), 0x11AB);
    auto log = log_of([] { (void)QRL_mcr32(0x21); });
    ASSERT_EQ(log.size(), 2u);  // no dummy reads
    EXPECT_EQ(log[0].value, 0x21u);
}

TEST_F(RegAccess, WaitForRegisterBitsEndsOnTheValueOrAfter20TicksWithABell) {
    open();
    set_reg(BIOS_0_SCRATCH, 0x5);
    u32 t0 = plat_ticks();
    wait_reg_bits(BIOS_0_SCRATCH, 0xF, 0x5);
    EXPECT_LT(plat_ticks() - t0, 2u);
    t0 = plat_ticks();
    // The low four bits stay 5 and never match 6, so this call runs to its time limit. The upper
    // bound of 22 leaves room for tick boundaries.
    wait_reg_bits(BIOS_0_SCRATCH, 0xF, 0x6);
    u32 spent = plat_ticks() - t0;
    EXPECT_GE(spent, 20u);
    EXPECT_LE(spent, 22u);
}

// A TV-out CRC that differs for each read.
TEST_F(RegAccess, ReadTvSignaturesKeepsDistinctValuesSortedDescending) {
    // Both are static because the capture-free hook lambda can reach only static storage. It does
    // no bounds check, so a row must list at least as many reads as the routine makes.
    static u32 next;
    static const u32* script;
    sense_access.tv_signature = [](int) { return script[next++]; };
    struct Case {
        int n, tries;
        std::vector<u32> reads;
        std::vector<u32> values;
        // In the last row the first 2 is kept at once, the second value uses up its three tries on
        // 2s and keeps 2, and the third takes 8 immediately: 1 + 3 + 1 = 5 reads, with 9 left
        // unread. Slots past n repeat the lowest value.
        u32 reads_made;
    } cases[] = {
        {1, 5, {7}, {7, 7, 7, 7}, 1},
        {2, 5, {7, 7, 7, 9}, {9, 7, 7, 7}, 4},
        {4, 5, {1, 2, 3, 4}, {4, 3, 2, 1}, 4},
        {4, 1, {5, 5, 5, 5}, {5, 5, 5, 5}, 4},  // one read per value, equal or not
        {3, 3, {2, 2, 2, 2, 8, 9}, {8, 2, 2, 2}, 5},
    };
    for (const Case& k : cases) {
        next = 0;
        script = k.reads.data();
        u32 values[4] = {};
        QRL_read_tv_signatures(0, k.n, k.tries, values);
        EXPECT_EQ(std::vector<u32>(values, values + 4), k.values) << k.n << "/" << k.tries;
        EXPECT_EQ(next, k.reads_made);
    }
}

TEST_F(RegAccess, MemoryMappedSignatureRestoresTheTvRegisters) {
    open("board1.device = PA\n");
    // Recognisable values, so that the checks after the call can tell a restored register from one
    // left changed.
    set_reg(TV_MASTER_CNTL, 0x0000001F);
    set_reg(TV_RGB_CNTL, 0x000000FF);
    set_reg(TV_VIDEO_PORT_SIG, 0x13572468);
    const u32 t0 = plat_ticks();
    EXPECT_EQ(QRL_tv_signature(2), 0x13572468u);
    EXPECT_LT(plat_ticks() - t0, 10u);  // the frame counter moves: no wait timed out
    EXPECT_EQ(reg(TV_MASTER_CNTL), 0x1Fu);
    EXPECT_EQ(reg(TV_RGB_CNTL), 0xFFu);
    // Not seeded above and not part of the restore check: it is expected to hold 8 once the call
    // returns.
    EXPECT_EQ(reg(TV_CRC_CNTL), 8u);
}
}  // namespace
