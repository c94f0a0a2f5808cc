// zelaudio's decoder start on the simulated board: the register writes in
// order, the firmware file, and the title.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_paths.h"
#include "videoin/decoder.h"
#include "tests/qrl/qrl_fixture.h"
#include "decoder_regs/reset_values.h"
#include "videoin/videoin.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"
#include "zelaudio/zelaudio.h"

namespace {
using namespace qrl_decoder;

// Runs the decoder start-up on a simulated board and checks the register writes it makes, the chip
// it detects, the firmware file it asks for and the title that follows. Each test works in a
// temporary directory of its own, so a firmware file exists only where the test puts one. open()
// brings the board up, empties the shared log and then routes decoder writes through the logging
// function, so the log holds only what comes later. The log is a static because that function is a
// free one with no fixture to reach; clock_stops() and places() search it by position.
std::vector<std::pair<u16, u32>>& writes() {
    static std::vector<std::pair<u16, u32>> w;
    return w;
}
// Records the write and then passes it on, so the log keeps the order of issue while the simulated
// chip still takes the value.
void logging_write(u16 off, u32 v) {
    writes().emplace_back(off, v);
    vip_auto_write32(off, v);
}

class ZelaudioDecoderStart : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        shell_set_defaults(&cl);
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("zelaudio_start_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        // The options must be attached first: zelaudio_option_defaults gets only the shell record
        // and fills o_ through this pointer.
        cl.program_options = &o_;
        zelaudio_option_defaults(&cl);
    }
    void TearDown() override {
        // Steps out of the directory before deleting it, because the working directory belongs to
        // the whole process and later tests read it.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        QrlTest::TearDown();
    }
    void open(const std::string& text = "") {
        ASSERT_EQ(detect_and_open(text), 1);
        // The log outlives the fixture, so entries of an earlier test are dropped here.
        writes().clear();
        decoder_reg_path.write32 = logging_write;
    }
    // An empty file is enough for a start that only has to find its firmware.
    void firmware() { std::fclose(std::fopen("bk2_pmem.bin", "wb")); }
    // Places in the write log of CLOCK_SEL_CNTL = 0 directly followed by
    // MASTER_CNTL = 0xFC.
    std::vector<size_t> clock_stops() const {
        std::vector<size_t> at;
        // Written as i + 1 < size() because size() is unsigned: with an empty log, size() - 1
        // would wrap round.
        for (size_t i = 0; i + 1 < writes().size(); ++i)
            if (writes()[i] == std::pair<u16, u32>{CLOCK_SEL_CNTL, 0} &&
                writes()[i + 1] == std::pair<u16, u32>{MASTER_CNTL, 0xFC})
                at.push_back(i);
        return at;
    }
    std::vector<size_t> places(u16 off, u32 v) const {
        std::vector<size_t> at;
        for (size_t i = 0; i < writes().size(); ++i)
            if (writes()[i] == std::pair<u16, u32>{off, v}) at.push_back(i);
        return at;
    }
    ZelaudioOptions o_{};
    std::filesystem::path old_dir_, dir_;
};
}  // namespace

TEST_F(ZelaudioDecoderStart, SecondGenerationWithFirmware) {
    open("board1.decoder_revision = 1\n");
    firmware();
    // Differs from the default word 0x0107001C, so a match in the log can only stem from this
    // option.
    o_.dsp_pll = 0x010C8036;
    ::testing::internal::CaptureStdout();
    zelaudio_start_decoder(&cl, &o_);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(o_.chip_id, zel_product::DECODER2_CHIP_ID);
    EXPECT_EQ(decoder_device.direct_mode, 0);
    // Defaults (with the DSP PLL word), the clock stop, the defaults again.
    const auto plls = places(DSP_PLL_CNTL, 0x010C8036);
    const auto stops = clock_stops();
    // The counts are asserted because the comparisons below index both lists.
    ASSERT_EQ(plls.size(), 2u);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_LT(plls[0], stops[0]);
    EXPECT_GT(plls[1], stops[0]);

    char title[96];
    zelaudio_format_title(&o_, title, sizeof title);
    EXPECT_STREQ(title, "ZELAUDIO Test Program (A12 - VIP mode 0)");

    // Emptied again so that the one pair counted below comes from the stop call alone.
    writes().clear();
    zelaudio_stop_decoder_clocks();
    EXPECT_EQ(clock_stops().size(), 1u);
}

TEST_F(ZelaudioDecoderStart, NoDspHostCommandsNeedsNoFirmwareAndNoClockStop) {
    open();
    // No firmware file is made here. With this flag at 0 the start would end the process, so
    // returning at all is part of the check.
    o_.nodsphc = 1;
    ::testing::internal::CaptureStdout();
    zelaudio_start_decoder(&cl, &o_);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(o_.chip_id, zel_product::DECODER2_CHIP_ID);
    EXPECT_EQ(decoder_device.direct_mode, 1);
    EXPECT_TRUE(clock_stops().empty());
    EXPECT_EQ(places(DSP_PLL_CNTL, 0x0107001C).size(), 1u);  // the defaults, loaded once
}

TEST_F(ZelaudioDecoderStart, FirstGenerationForcesNodsphcAndHasNoSuffix) {
    open("board1.vip0 = decoder1\n");
    zelaudio_start_decoder(&cl, &o_);
    EXPECT_EQ(o_.chip_id, zel_product::DECODER1_CHIP_ID);
    // The defaults left this at 0, so the start itself raised it.
    EXPECT_EQ(o_.nodsphc, 1);
    EXPECT_EQ(decoder_device.direct_mode, 1);
    EXPECT_TRUE(writes().empty());
    char title[96];
    zelaudio_format_title(&o_, title, sizeof title);
    EXPECT_STREQ(title, "ZELAUDIO Test Program");
}

TEST_F(ZelaudioDecoderStart, FailuresEndTheRun) {
    cl.nw = 1;
    open("board1.vip0 = none\n");
    // dup2 runs in the death test's child: the message goes to stdout, while the matcher reads
    // stderr.
    EXPECT_EXIT((::dup2(2, 1), zelaudio_start_decoder(&cl, &o_)), ::testing::ExitedWithCode(1),
                "\\*\\*\\*ERROR: Brix Kinetra Chip not detected!");
    open();
    EXPECT_EXIT((::dup2(2, 1), zelaudio_start_decoder(&cl, &o_)), ::testing::ExitedWithCode(1),
                "\\*\\*\\*ERROR: Failed to download bk2_pmem.bin!");
    // A FIFO of the firmware's name is no firmware, and is not waited on.
    ASSERT_EQ(::mkfifo("bk2_pmem.bin", 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so a start that merely
    // opened the name would hang here.
    EXPECT_EXIT((::dup2(2, 1), zelaudio_start_decoder(&cl, &o_)), ::testing::ExitedWithCode(1),
                "\\*\\*\\*ERROR: Failed to download bk2_pmem.bin!");
}

// The register read test compares the chip with its reset values after the
// start-up and a firmware download: the running firmware sets the clock and
// PLL bits the start-up changed, and the download's last transfer leaves
// the shuttle-bus registers at their reset values.
TEST_F(ZelaudioDecoderStart, AfterStartUpAndDownloadTheComparedRegistersReadTheirResetValues) {
    open();
    videoin_install();
    std::filesystem::copy_file(std::filesystem::path(test_program_dir()) / "bk2_pmem.bin", "bk2_pmem.bin");
    ::testing::internal::CaptureStdout();
    zelaudio_start_decoder(&cl, &o_);
    ASSERT_EQ(dsp_download_firmware(ZELAUDIO_DSP_FIRMWARE), 1);
    ::testing::internal::GetCapturedStdout();
    for (const VIP_REGISTER_DEFAULT& r : vip_register_defaults) {
        if (r.not_compared) continue;
        u32 v = 0;
        decoder_read_reg(r.offset, &v);
        EXPECT_EQ(v, r.reset_value) << std::hex << r.offset;
    }
}
