// zellb's firmware download on the simulated board: over the bus its probe
// finds, injected with its own FIFO injection, and its shuttle-bus wait
// that gives up after ten periods without asking.
#include "zellb/decoder_bus.h"
#include "videoin/dsp_download.h"
#include "videoin/dsp_host.h"
#include "tests/videoin/firmware_fixture.h"
#include "zellb/zellb.h"

// Downloads the firmware to the simulated decoder through zellb's own bus access and judges it by
// the return value, the printed text and the chip's state. A test opens the machine, probes so
// that the bus is known, and then routes the library's decoder access to zellb; the download
// depends on both steps.
class ZellbDownloadTest : public FirmwareTest {
  protected:
    sim::Machine& open_zellb(const std::string& text) {
        sim::Machine& m = open(text);
        EXPECT_EQ(probe_decoder(), 1);
        zellb_route_decoder_access();
        return m;
    }
};

TEST_F(ZellbDownloadTest, TheFirmwareGoesOverEitherBusWithZellbsInjection) {
    struct Case {
        const char* what;
        const char* machine;
        const char* injecting;
    } cases[] = {
        {"VIP", "", "Allocated 0x3B20 B buffer\n"},
        {"I2C", "board1.vip0 = none\nboard1.i2c_decoder = 0x44\n", "Injecting over I2C in progress...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_zellb(c.machine);
        copy_fixture("bk2_pmem.hex");
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsp_download_firmware("bk2_pmem.hex"), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.injecting), std::string::npos) << out.substr(0, 2000);
        EXPECT_EQ(out.find("Injecting over VIP in progress..."), std::string::npos) << "not the library's injection";
        // The answer holds two values: 0xA521 has the status 0x21 = 33 in its low byte, and the
        // rest, 0xA500, is the info 42240.
        EXPECT_TRUE(has_line(out, "Host Command \"download completed\": 0xA521 (status:33=DSP_OK, info:42240)"));
        testing::internal::CaptureStdout();
        // A DSP that answers a ping is running, which the download's own messages alone would not
        // prove.
        EXPECT_EQ(dsphc_ping(), 1);
        testing::internal::GetCapturedStdout();
        sim::shutdown();
    }
}

TEST_F(ZellbDownloadTest, AStuckTransferIsGivenUpAfterTenPeriodsWithoutAKey) {
    // The waiting key is there to be left alone: had the wait asked for one, the keyboard would be
    // exhausted at the end.
    sim::Machine& m = open_zellb("fault = shuttle_stuck\nkeys = x\n");
    copy_fixture("bk2_pmem.bin");
    testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_download_firmware("bk2_pmem.bin"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "30c=0x3C3C4000 & mask=0x4000 = 0x4000\n"), 10u);
    EXPECT_EQ(count_of(out, "After 1 s SB transfer is not completed. Press any key (ESC to quit)...\n"), 10u);
    EXPECT_FALSE(m.keyboard().exhausted()) << "no key is read";
}

// The segment file is read back only as the regular file the download made.
TEST_F(ZellbDownloadTest, TheInjectionNeverReadsThroughASymbolicLink) {
    open_zellb("");
    // Four valid words, the full 16 bytes asked for, so only the link can be the reason for
    // refusing the file.
    std::ofstream("words.txt") << "1 2 3 4\n";
    std::filesystem::create_symlink("words.txt", "linked.txt");
    testing::internal::CaptureStdout();
    inject_fifo_file("linked.txt", 16, 7, 0);
    EXPECT_TRUE(has_line(testing::internal::GetCapturedStdout(), "Cannot open linked.txt"));
    EXPECT_TRUE(chip().fifo(sim::Decoder2::FIFO_D).empty());
}
