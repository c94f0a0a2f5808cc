// zellb's option callback and per-mode hooks on the simulated PC: the
// capture board opened once with its memory size and ROM segment forced,
// the second-generation decoder prepared over I2C, and the video BIOS's TV
// queries.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "videoin/decoder.h"
#include "zellb/decoder_bus.h"
#include "platform/sim/chips/i2c_decoder.h"
#include "shell/parser.h"
#include "qrl/openapp.h"
#include "tests/qrl/qrl_fixture.h"
#include "shell/runner.h"
#include "inc/zel_product.h"
#include "zellb/zellb.h"

namespace {
// Drives zellb's option callback, its per-mode set-up functions and its BIOS queries, then checks
// the option record, the registers of each board and which adapter record is current. The fixture
// binds one option record, shell and configuration snapshot into a single test context, so what
// one call changes is seen by the next. A machine has to be opened before a hook runs, since that
// is when the snapshot is filled.
const std::string CAPTURE_BOARD_16M =
    "boards = 2\nboard2.device = QE\nboard2.class = multimedia\nboard2.vip0 = decoder1\nboard2.rom = none\n"
    "board2.memory = 16M\n";
}  // namespace

class ZellbHooks : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        // Has to come before the defaults, which are given only the shell and reach the options
        // through it.
        cl.program_options = &o_;
        zellb_option_defaults(&cl);
        t_.options = &o_;
        t_.cl = &cl;
        t_.var = &cl.var;
        t_.cfg = &snapshot_;
    }
    i16 take(const char* option) {
        // Neither 0 nor 1, so a callback that leaves the flag unset fails the comparison.
        i16 handled = 7;
        ::testing::internal::CaptureStdout();
        zellb_parse_option_text(&cl, option, &handled);
        printed_ = ::testing::internal::GetCapturedStdout();
        return handled;
    }
    void open(const std::string& machine) {
        // A failure here leaves only this helper; the test that called it goes on.
        ASSERT_EQ(detect_and_open(machine), 1);
        QRL_copy_cfg(&snapshot_);
    }
    ZellbOptions o_{};
    TEST t_{};
    QRL_CFG snapshot_{};
    std::string printed_;
};

TEST_F(ZellbHooks, OptionsSetTheirFieldsOnly) {
    struct Case {
        const char* option;
        i16 handled;
        // Only the fields that the option changes are filled in; the loop lays them over the
        // defaults. -OVERLAYX shows that case and trailing text are ignored, while -overlayerror,
        // which begins the same way, must not set the overlay field. -orvidzz counts as handled
        // although it changes nothing.
        ZellbOptions want;  // from the defaults
    } cases[] = {
        {"-overlayerror", 1, [] { ZellbOptions o{}; o.overlayerror = 1; return o; }()},
        {"-OVERLAYX", 1, [] { ZellbOptions o{}; o.overlay = 1; return o; }()},
        {"-forcepal", 1, [] { ZellbOptions o{}; o.tv_standard = 1; return o; }()},
        {"-orvbndn1,2", 1, [] { ZellbOptions o{}; o.bndn_forced = 1; o.bn = 1; o.dn = 2; return o; }()},
        {"-orvbndn1f", 0, ZellbOptions{}},
        {"-orvid1234", 1, [] { ZellbOptions o{}; o.capture_device = 0x1234; return o; }()},
        {"-orvidzz", 1, ZellbOptions{}},
        {"-orvfreq29", 1, [] { ZellbOptions o{}; o.reference_clock = 29000000; return o; }()},
        {"-lp", 0, ZellbOptions{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Undoes the option of the case before, which would otherwise still be set in the shared
        // record.
        zellb_option_defaults(&cl);
        ZellbOptions want = o_;
        EXPECT_EQ(take(c.option), c.handled);
        if (c.want.overlay) want.overlay = 1;
        if (c.want.overlayerror) want.overlayerror = 1;
        if (c.want.tv_standard == 1) want.tv_standard = 1;
        if (c.want.bndn_forced) want.bndn_forced = 1, want.bn = c.want.bn, want.dn = c.want.dn;
        if (c.want.capture_device) want.capture_device = c.want.capture_device;
        if (c.want.reference_clock) want.reference_clock = c.want.reference_clock;
        // Comparing the whole record catches an option that also changes a field it should not.
        EXPECT_EQ(std::memcmp(&o_, &want, sizeof o_), 0);
    }
    zellb_option_defaults(&cl);
    take("-orvfreq29");
    // A second option must keep what the first one set.
    take("-orvid1234");
    EXPECT_EQ(o_.reference_clock, 29000000u);
    EXPECT_EQ(o_.capture_device, 0x1234);
}

// Phase 0 opens the capture board once: its own CONFIG_MEMSIZE and
// BIOS_1_SCRATCH are written, the adapter under test's are not, and the
// adapter under test's record is current again.
TEST_F(ZellbHooks, TheCaptureBoardIsOpenedOnceWithItsSizeAndRomSegment) {
    open(CAPTURE_BOARD_16M);
    const u32 adapter_scratch = reg(qrl_reg::BIOS_1_SCRATCH, 0);
    EXPECT_EQ(orv_test_setup(&t_, 0), 1);
    EXPECT_EQ(o_.capture_open, 1);
    EXPECT_EQ(QRL_cfgptr, &qrl_cfg);
    // 32 MB, although the machine gives this board 16 MB: the size is forced, not measured.
    EXPECT_EQ(reg(qrl_reg::CONFIG_MEMSIZE, 1), 0x2000000u);
    EXPECT_EQ(reg(qrl_reg::BIOS_1_SCRATCH, 1), 0x0208C000u);
    EXPECT_EQ(reg(qrl_reg::CONFIG_MEMSIZE, 0), 32u << 20);
    EXPECT_EQ(reg(qrl_reg::BIOS_1_SCRATCH, 0), adapter_scratch);
    EXPECT_EQ(zellb_capture_cfg()->dn, board(1).devfn());
    // Once open, the board is not searched again.
    set_reg(qrl_reg::BIOS_1_SCRATCH, 0, 1);
    EXPECT_EQ(orv_test_setup(&t_, 0), 1);
    // The zero written above survives; opening the board again would have put 0x0208C000 back.
    EXPECT_EQ(reg(qrl_reg::BIOS_1_SCRATCH, 1), 0u);
}

TEST_F(ZellbHooks, WithoutACaptureBoardTheSetUpTriesAgainNextMode) {
    open("");
    EXPECT_EQ(orv_test_setup(&t_, 0), 0);
    EXPECT_EQ(o_.capture_open, 0);
    EXPECT_EQ(QRL_cfgptr, &qrl_cfg);
    // Turned on between the two attempts, so any access in the log comes from the second. A set-up
    // that remembered its failure would leave the log empty.
    sim::current().log_accesses = true;
    EXPECT_EQ(orv_test_setup(&t_, 0), 0);
    EXPECT_FALSE(sim::current().access_log.empty());
    // Phase 1 succeeds even without the board.
    EXPECT_EQ(orv_test_setup(&t_, 1), 1);
}

// The decoder on I2C gets its defaults in phase 0 and its clocks stopped in
// phase 1; the overlay base follows the frame buffer in both.
TEST_F(ZellbHooks, TheSecondGenerationSetUpReachesTheDecoderOverI2c) {
    open("board1.vip0 = none\nboard1.i2c_decoder = 0x21\n");
    // Sends decoder register accesses through zellb's bus functions; it must be in place before
    // the set-up writes the decoder's defaults.
    decoder_reg_path = {decoder_bus_read32, decoder_bus_write};
    ASSERT_EQ(init_and_probe_decoder(), 1);
    sim::Decoder2& chip = board().blocks().i2c.decoder->chip();
    const u32 adc = decoder_register_offset("ADC_CNTL0");
    EXPECT_EQ(k2_test_setup(&t_, 0), 1);
    EXPECT_EQ(chip.peek(adc), 0x2211131u);
    // The low half of MC_FB_LOCATION counts in units of 64 KB; the shift turns it into a byte
    // address and drops the upper half.
    EXPECT_EQ(reg(qrl_reg::OV0_BASE_ADDR), reg(qrl_reg::MC_FB_LOCATION) << 16);
    EXPECT_EQ(k2_test_setup(&t_, 1), 1);
    EXPECT_EQ(chip.peek(qrl_decoder::CLOCK_SEL_CNTL), 0u);
    EXPECT_EQ(chip.peek(qrl_decoder::MASTER_CNTL), 0xFCu);
    EXPECT_EQ(reg(qrl_reg::OV0_BASE_ADDR), reg(qrl_reg::MC_FB_LOCATION) << 16);
}

// A016h answers the standard, A014h the same in BH and the connections in
// CL bits 4 and 5.
TEST_F(ZellbHooks, TheTvQueriesOfTheVideoBios) {
    struct Case {
        const char* machine;
        // The codes are not the BIOS's own numbers: 2 becomes 1 and 3 becomes 2, while 7 has no
        // code and gives 0, as does a BIOS without a setting.
        u8 standard, a014_standard, connections;
    } cases[] = {
        {"", 0, 0, 0},
        {"board1.bios_tv_standard = 2\nboard1.tv_connections = 1\n", 1, 1, 1},
        {"board1.bios_tv_standard = 3\nboard1.tv_connections = 3\n", 2, 2, 3},
        {"board1.bios_tv_standard = 7\nboard1.tv_connections = 2\n", 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        EXPECT_EQ(query_tv_standard_code(1), c.standard);
        EXPECT_EQ(query_tv_standard_code(0), c.a014_standard);
        // With both connections CL has bits 4 and 5 set, 0x30, which comes back as 3.
        EXPECT_EQ(query_tv_connection(), c.connections);
        sim::shutdown();
    }
}

TEST_F(ZellbHooks, MemorySizeOfTheRecordOrOfTheRegister) {
    open("");
    // With 0 the size goes to the register alone: the record, read with 0, stays at 32 MB, while
    // reading with 1 gives the register's 16 MB.
    QRL_set_memsize(16u << 20, 0);
    EXPECT_EQ(reg(qrl_reg::CONFIG_MEMSIZE), 16u << 20);
    EXPECT_EQ(QRL_get_memsize(0), 32u << 20);
    EXPECT_EQ(QRL_get_memsize(1), 16u << 20);
    // With 1 the record is changed as well.
    QRL_set_memsize(8u << 20, 1);
    EXPECT_EQ(QRL_get_memsize(0), 8u << 20);
}

TEST_F(ZellbHooks, TheTimeoutHandlerReportsTheWaitAndEndsWithOne) {
    open("keys = 1\n");
    shell_set_defaults(&cl);
    cl.program_options = &o_;
    cl.nw = 1;
    cl.var.current_test = 4;
    // The handler ends the process, so it runs in a child. The pattern is matched against standard
    // error only, hence dup2 first sends standard output there.
    EXPECT_EXIT((::dup2(2, 1), zellb_fifo_timeout_handler(2, 0x80000000u, 0)), ::testing::ExitedWithCode(1),
                "ZELLB application terminated due to FIFO timeout error\\.\n"
                "Current test  : S-Video Loopback   KinetraII\n"
                "FIFO Function : FIFO_waitforidle\\(\\)\n"
                "RBBM_STATUS      : 80000000\n"
                "(.|\n)*TEST RESULT SUMMARY");
}

// The unlisted test reports a missing decoder as its mode's error and, with
// `logext`, in the log; with the decoder it passes.
TEST_F(ZellbHooks, TheDecoderDetectionTestFailsWithoutTheDecoder) {
    const std::string log = ::testing::TempDir() + "zellb_k2_" + std::to_string(::getpid()) + ".log";
    for (const auto& [machine, want] : {std::pair<std::string, i16>{"board1.vip0 = none\n", MR_FAILURE},
                                        {"board1.vip0 = none\nboard1.i2c_decoder = 0x45\n", MR_PASSED}}) {
        SCOPED_TRACE(machine);
        open(machine);
        MODE_RESULT result{};
        t_.result = &result;
        t_.errid = "0TS00X";
        // Counted from 0, so the log calls it test 7.
        t_.index = 6;
        // Each repeat logs its own failure, which is why the expected text holds the line twice.
        cl.var.subtest_repeat = 2;
        cl.logext = 1;
        cl.var.log = std::fopen(log.c_str(), "w");
        ASSERT_NE(cl.var.log, nullptr);
        EXPECT_EQ(test_k2_detect(&t_), want);
        // Closing flushes the log, so it has to happen before the file is read back below.
        std::fclose(cl.var.log);
        cl.var.log = nullptr;
        std::string text;
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            char line[128];
            while (std::fgets(line, sizeof line, f)) text += line;
            std::fclose(f);
        }
        if (want == MR_FAILURE) {
            EXPECT_STREQ(result.detail_line, "    Kinetra 2 not detected");
            EXPECT_EQ(text, "Test #  7: Kinetra 2 not detected\nTest #  7: Kinetra 2 not detected\n");
        } else {
            EXPECT_EQ(text, "");
        }
        sim::shutdown();
    }
    std::remove(log.c_str());
}
