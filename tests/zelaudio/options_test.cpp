// zelaudio's option record through the parser's callback, and the DSP clock
// table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "videoin/decoder.h"
#include "shell/parser.h"
#include "tests/qrl/qrl_fixture.h"
#include "zelaudio/zelaudio.h"

namespace {
// Hands option strings to the parser's callback one at a time and checks the record it fills, its
// handled flag and its printed text. The callback receives an index and not a string, so take()
// plants the text in slot 0 of the shell's global argument list and restores the old entry
// afterwards. The DSP clock table is checked separately against the arithmetic its words must
// obey, and the clock option against fixed and computed words.
class ZelaudioOptionsTest : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        cl.program_options = &o_;
        zelaudio_option_defaults(&cl);
    }
    // The option as the parser hands it: by its index in the argument list.
    i16 take(const char* option) {
        std::snprintf(arg_, sizeof arg_, "%s", option);
        // The list is global and arg_ dies with the fixture, so the old entry has to go back
        // before the test ends.
        saved_list_ = shell_arg_list[0];
        saved_count_ = shell_arg_count;
        shell_arg_list[0] = arg_;
        shell_arg_count = 1;
        // Neither 0 nor 1, so a callback that never sets the flag is noticed.
        i16 handled = 7;
        ::testing::internal::CaptureStdout();
        zelaudio_parse_option(&cl, 0, 1, &handled);
        printed_ = ::testing::internal::GetCapturedStdout();
        shell_arg_list[0] = saved_list_;
        shell_arg_count = saved_count_;
        return handled;
    }
    ZelaudioOptions o_{};
    char arg_[64] = {};
    char* saved_list_ = nullptr;
    i16 saved_count_ = 0;
    std::string printed_;
};

// Packs m into the low 11 bits, n from bit 11 up and a 1 at bit 24. For m = 54 and n = 400 that is
// 0x01000000 + 0xC8000 + 0x36 = 0x010C8036, which stands for 27 * 400 / 54 = 200 MHz.
constexpr u32 pll(u32 m, u32 n) { return (1u << 24) | (n << 11) | m; }
}  // namespace

TEST_F(ZelaudioOptionsTest, Defaults) {
    ZelaudioOptions d;
    // Filled with a pattern so that a field the defaults leave out cannot pass by already being
    // zero.
    std::memset(&d, 0x5A, sizeof d);
    cl.program_options = &d;
    zelaudio_option_defaults(&cl);
    EXPECT_EQ(d.file_format, 1);
    EXPECT_EQ(d.nodsphc, 0);
    EXPECT_EQ(d.swap, 1);
    EXPECT_EQ(d.square, 0);
    EXPECT_EQ(d.internal_generation, 1);
    EXPECT_EQ(d.needcapfile, 0);
    EXPECT_EQ(d.dsp_pll, 0u);
    EXPECT_EQ(d.rfreq, 3000.0);
    EXPECT_EQ(d.lfreq, 300.0);
    EXPECT_EQ(d.samptr1, 10664);
    EXPECT_EQ(d.samptr2, 48000);
    EXPECT_STREQ(d.capfile, "capture.aud");
    EXPECT_EQ(d.amp, 10922);
    EXPECT_EQ(d.cmdretry, 32);
}

TEST_F(ZelaudioOptionsTest, DspClockTableFollowsTheReferenceRule) {
    int rows = 0;
    for (const DspPllRow* r = dspf_pll_table; r->mhz != 0; ++r) ++rows;
    EXPECT_EQ(rows, DSPF_PLL_ROWS);
    struct Case {
        u32 mhz, word;
    } cases[] = {{200, pll(54, 400)}, {201, pll(36, 268)}, {207, pll(30, 230)},
                 {216, pll(28, 224)}, {349, pll(54, 698)}, {350, pll(134, 1737)}};
    for (const Case& c : cases) EXPECT_EQ(dspf_pll_table[c.mhz - 200].pll, c.word) << c.mhz;
    // Stops before the last row, 350 MHz, whose word is not exact: 1737 * 27 = 46899, but 350 *
    // 134 = 46900.
    for (int i = 0; i < DSPF_PLL_ROWS - 1; ++i) {
        const DspPllRow& r = dspf_pll_table[i];
        const u32 m = r.pll & 0x7FF, n = (r.pll >> 11) & 0x1FFF;
        EXPECT_EQ(r.mhz, 200u + i);
        // The reduced fraction is scaled up until m is at least 28: 207 / 27 is 23 / 3, and the
        // first multiple of 3 that fits is 30, giving n = 230.
        EXPECT_GE(m, 28u) << r.mhz;
        EXPECT_EQ(n * 27, r.mhz * m) << r.mhz;
        EXPECT_EQ(r.pll >> 24, 1u) << r.mhz;
    }
}

TEST_F(ZelaudioOptionsTest, DspClockOption) {
    ASSERT_EQ(detect_and_open(), 1);
    EXPECT_EQ(take("-dspf200"), 1);
    EXPECT_EQ(o_.dsp_pll, 0x010C8036u);
    EXPECT_EQ(take("-dspf250.5"), 1);
    ::testing::internal::CaptureStdout();
    // A fractional frequency has no table row, so its word must equal the one calculated directly.
    const u32 computed = decoder_calc_pll(27.0, 250.5f);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(o_.dsp_pll, computed);
    // NaN compares false with both limits, so a test for below 200 or above 350 alone would let it
    // through.
    for (const char* out : {"-dspf199.9", "-dspf350.1", "-dspfnan", "-dspfNAN", "-dspf-nan"}) {
        // A marker value, to show that a refused frequency leaves the field untouched.
        o_.dsp_pll = 5;
        EXPECT_EQ(take(out), 0) << out;
        EXPECT_EQ(printed_, "Frequency is out of range\n") << out;
        EXPECT_EQ(o_.dsp_pll, 5u) << out;
    }
}

TEST_F(ZelaudioOptionsTest, OptionTable) {
    // The rows pin the matching rules too: capitals and a leading slash are accepted, -nulls does
    // not pass for -null, and -capfile without a name is refused. File names are cut to 12
    // characters.
    struct Case {
        const char* option;
        i16 handled;
        bool (*check)(const ZelaudioOptions&);
    } cases[] = {
        {"-null", 1, [](const ZelaudioOptions&) { return true; }},
        {"-nulls", 0, [](const ZelaudioOptions&) { return true; }},
        {"-NoSwapping", 1, [](const ZelaudioOptions& o) { return o.swap == 0; }},
        {"/squarewave", 1, [](const ZelaudioOptions& o) { return o.square == 1; }},
        {"-nodsphc", 1, [](const ZelaudioOptions& o) { return o.nodsphc == 1; }},
        {"-textfile", 1, [](const ZelaudioOptions& o) { return o.file_format == 0; }},
        {"-injectfile", 1, [](const ZelaudioOptions& o) { return o.internal_generation == 0; }},
        {"-needcapfile", 1, [](const ZelaudioOptions& o) { return o.needcapfile == 1; }},
        {"-rfreq=1234.5", 1, [](const ZelaudioOptions& o) { return o.rfreq == 1234.5; }},
        {"-lfreq=440", 1, [](const ZelaudioOptions& o) { return o.lfreq == 440.0; }},
        {"-amp=100", 1, [](const ZelaudioOptions& o) { return o.amp == 100; }},
        {"-samptr1=5", 1, [](const ZelaudioOptions& o) { return o.samptr1 == 5; }},
        {"-samptr2=48000", 1, [](const ZelaudioOptions& o) { return o.samptr2 == 48000; }},
        {"-samptr2=65535", 1, [](const ZelaudioOptions& o) { return o.samptr2 == 65535; }},
        {"-cmdretry5", 1, [](const ZelaudioOptions& o) { return o.cmdretry == 5; }},
        {"-capfile", 0, [](const ZelaudioOptions& o) { return std::strcmp(o.capfile, "capture.aud") == 0; }},
        {"-capfileTEST.AUD", 1, [](const ZelaudioOptions& o) { return std::strcmp(o.capfile, "TEST.AUD") == 0; }},
        {"-capfileABCDEFGH.IJKL", 1,
         [](const ZelaudioOptions& o) { return std::strcmp(o.capfile, "ABCDEFGH.IJK") == 0; }},
        // A value that does not scan leaves its field and is still taken.
        {"-amp=x", 1, [](const ZelaudioOptions& o) { return o.amp == 10922; }},
        {"-rfreq=", 1, [](const ZelaudioOptions& o) { return o.rfreq == 3000.0; }},
        {"-samptr1=q", 1, [](const ZelaudioOptions& o) { return o.samptr1 == 10664; }},
        {"-bogus", 0, [](const ZelaudioOptions&) { return true; }},
    };
    for (const Case& c : cases) {
        // Reset for each row, since the rows with unreadable values expect to find the defaults.
        zelaudio_option_defaults(&cl);
        EXPECT_EQ(take(c.option), c.handled) << c.option;
        EXPECT_TRUE(c.check(o_)) << c.option;
    }
}
