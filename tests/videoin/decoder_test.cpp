// The decoder chip on the simulated board: detection, default registers,
// PLLs, block resets, the PLL search and the chip's power-on values.
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "videoin/decoder.h"
#include "tests/qrl/qrl_fixture.h"
#include "decoder_regs/reset_values.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

namespace {
using namespace qrl_decoder;

// Decoder register writes seen on the register path, in order.
std::vector<std::pair<u16, u32>>& path_writes() {
    static std::vector<std::pair<u16, u32>> w;
    return w;
}
void logging_write(u16 off, u32 v) {
    path_writes().emplace_back(off, v);
    vip_auto_write32(off, v);
}
u32 last_write(u16 off) {
    u32 v = 0xDEADBEEF;
    for (const auto& [o, value] : path_writes())
        if (o == off) v = value;
    return v;
}
}  // namespace

class DecoderTest : public QrlTest {
  protected:
    sim::Decoder2& chip(int device = 0) { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[device]); }
    void open(const std::string& text = "") {
        ASSERT_EQ(detect_and_open(text), 1);
        path_writes().clear();
        decoder_reg_path.write32 = logging_write;
    }
    u32 read(u32 off) {
        u32 v = 0;
        decoder_read_reg(off, &v);
        return v;
    }
};

TEST_F(DecoderTest, DetectionReadsDevicesInOrderUntilAChipAnswers) {
    open("board1.vip0 = none\nboard1.vip2 = decoder1\n");
    sim::Machine& m = sim::current();
    m.log_accesses = true;
    u16 chip_id = 0xFFFF;
    EXPECT_EQ(decoder_detect(&chip_id), 1);
    EXPECT_EQ(decoder_device.vip_device, 2);
    EXPECT_EQ(chip_id, zel_product::DECODER1_CHIP_ID);
    std::vector<u32> devices;
    for (const sim::AccessRecord& r : m.access_log)
        if (r.write && r.addr == qrl_viph::VIPH_REG_ADDR) devices.push_back(r.value >> 14 & 3);
    EXPECT_EQ(devices, (std::vector<u32>{0, 1, 2}));
    sim::shutdown();

    open("board1.vip0 = none\n");
    EXPECT_EQ(decoder_detect(&chip_id), 0);
    EXPECT_EQ(chip_id, 0);
    EXPECT_EQ(decoder_device.vip_device, 0xFF);
}

TEST_F(DecoderTest, DefaultsFollowTheModeTheRevisionAndTheDspPllOption) {
    struct Case {
        const char* what;
        const char* machine;
        i16 direct;
        u32 dsp_option;
        u32 adc_cntl1;  // 0xDEADBEEF: not written
        u32 dsp_pll;
    } cases[] = {
        {"direct, revision 0", "board1.decoder_revision = 0\n", 1, 0, 0x11115, 0x0107001C},
        {"direct, revision 1", "", 1, 0, 0x6611115, 0x0107001C},
        {"direct, DSP option", "", 1, 0x01234567, 0x6611115, 0x01234567},
        {"host mode", "", 0, 0, 0xDEADBEEF, 0x0107001C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.machine);
        decoder_device.direct_mode = c.direct;
        decoder_load_defaults(c.dsp_option);
        EXPECT_EQ(last_write(ADC_CNTL1), c.adc_cntl1);
        EXPECT_EQ(read(DSP_PLL_CNTL), c.dsp_pll);
        EXPECT_EQ(read(I2C_SLVCNTL), 0x249u);
        sim::shutdown();
    }
}

// In host-command mode the defaults are four writes in this order; the
// chip's power-on value of I2C_SLVCNTL already is 0x249, so only the write
// list shows that it is written.
TEST_F(DecoderTest, HostModeDefaultsAreFourWritesInOrder) {
    open();
    const u32 pll0 = chip().peek(PLL_CNTL0), pll1 = chip().peek(PLL_CNTL1);
    decoder_device.direct_mode = 0;
    decoder_load_defaults(0x01234567);
    EXPECT_EQ(path_writes(), (std::vector<std::pair<u16, u32>>{{DSP_PLL_CNTL, 0x01234567},
                                                               {PLL_CNTL0, pll0 | 0x2000},
                                                               {I2C_SLVCNTL, 0x249},
                                                               {PLL_CNTL1, pll1 | 0x30003}}));
}

TEST_F(DecoderTest, TheAudioPllKeepsItsFlipSlipAndDtoBits) {
    open();
    decoder_write_reg(AUD_PLL_CNTL, 0xFFFFFFFF);
    decoder_set_pll(0x0C1A4042, 1);
    EXPECT_EQ(read(AUD_PLL_CNTL), 0xF0C00000u | 0x0C1A4042u);
    decoder_set_pll(0x060D2021, 3);
    EXPECT_EQ(read(VIN_PLL_CNTL), 0x060D2021u);
    EXPECT_EQ(read(MASTER_CNTL) & 0xAC, 0u) << "the block leaves reset";
    decoder_set_pll(0x1, 7);  // no such PLL: nothing is written
    EXPECT_EQ(read(VIN_PLL_CNTL), 0x060D2021u);
}

TEST_F(DecoderTest, ResettingEveryBlockEndsWithTheWholePowerUp) {
    open();
    decoder_device.direct_mode = 1;
    sim::Machine& m = sim::current();
    const u64 start = m.clock().now_ns();
    decoder_reset_block(0);
    EXPECT_GE(m.clock().now_ns() - start, 16000000u) << "15 ms and 1 ms waits";
    EXPECT_EQ(read(CLOCK_SEL_CNTL), 0x1Bu);
    EXPECT_EQ(read(MASTER_CNTL), 0u);
    EXPECT_EQ(read(PLL_CNTL0) & 0x3, 0u);
    EXPECT_EQ(read(PLL_CNTL1) & 0x30003, 0u);
}

// Host-mode start-up after the direct defaults: a reset of every block puts
// the video and audio registers back at their power-on values.
TEST_F(DecoderTest, ABlockResetRestoresPowerOnValuesOfTheChip) {
    open();
    decoder_device.direct_mode = 1;
    decoder_load_defaults(0);
    decoder_power_up();
    EXPECT_EQ(read(FORCE_FAST_CNTL), 0x51u);
    EXPECT_EQ(read(AUD_CLK_DIVIDERS), 0x2104u);
    decoder_write_reg(CLOCK_SEL_CNTL, 0);
    decoder_write_reg(MASTER_CNTL, 0xFC);
    decoder_write_reg(FORCE_FAST_CNTL, 0x1);  // lost while held in reset
    decoder_device.direct_mode = 0;
    decoder_load_defaults(0);
    decoder_power_up();
    EXPECT_EQ(read(FORCE_FAST_CNTL), 0x451u);
    EXPECT_EQ(read(AUD_CLK_DIVIDERS), 0x1104u);
    EXPECT_EQ(read(ADC_CNTL1), 0x6611115u);
}

TEST_F(DecoderTest, TheChipPowersOnWithTheReadTestsResetValues) {
    open();
    for (const VIP_REGISTER_DEFAULT& r : vip_register_defaults)
        EXPECT_EQ(chip().peek(r.offset), r.reset_value) << std::hex << r.offset;
}

TEST_F(DecoderTest, PllSearchPrintsItsTripleAndFallsBackToTheNearest) {
    open();
    // 200 MHz from 27 MHz: M 108, 81 and 54 all hit it exactly; the last
    // one met (M 54, N 400) wins, the word of the dspf table.
    testing::internal::CaptureStdout();
    EXPECT_EQ(decoder_calc_pll(27.0, 200), 0x010C8036u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Calculating ...\nPLL output freq is 200.0000000000 MHz\n"
              "Target Freq is 200.0000000000 MHz, M = 54, N = 400, P = 1\nRegister Value (hex): 10c8036\n");

    // 10 MHz could take P 12 to 16, but 16 does not fit the 4-bit field:
    // the last exact triple with P 15 (VCO 150 MHz) is the result.
    testing::internal::CaptureStdout();
    EXPECT_EQ(decoder_calc_pll(27.0, 10), 0x0F064024u);  // M 36, N 200, P 15
    testing::internal::GetCapturedStdout();

    // No triple within 0.01 MHz: the nearest one, printed.
    testing::internal::CaptureStdout();
    const u32 near = decoder_calc_pll(27.0, 200.56f);
    const std::string near_out = testing::internal::GetCapturedStdout();
    ASSERT_NE(near, 0u);
    const double nf = 27.0 * (near >> 11 & 0x7FF) / (near & 0x7FF) / (near >> 24 & 0xF);
    EXPECT_NEAR(nf, 200.56, 0.05);
    EXPECT_NE(near_out.find("Register Value (hex): "), std::string::npos);

    // Nothing meets the limits: 0 after "Calculating ...".
    testing::internal::CaptureStdout();
    EXPECT_EQ(decoder_calc_pll(0.1, 200), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Calculating ...\n");

    // A target far below what P 15 reaches tries no P at all.
    testing::internal::CaptureStdout();
    EXPECT_EQ(decoder_calc_pll(27.0, 1e-20f), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Calculating ...\n");
}

TEST_F(DecoderTest, StopwatchLapsCountTimeStampTicks) {
    open();
    tsc_timer_start();
    delay_ms(5);
    tsc_timer_lap();
    u32 hi = 1, lo = 0;
    tsc_timer_read(&hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_GE(lo, 5000000u);
}
