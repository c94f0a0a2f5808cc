// The decoder's video-standard set-up on the simulated board: the three
// host commands per standard (with the firmware downloaded when it does not
// answer) and their failures, and the direct-register writes per standard.
#include <vector>

#include "videoin/dsp_host.h"
#include "tests/videoin/firmware_fixture.h"
#include "videoin/video_standard.h"

namespace {
using namespace qrl_decoder;
// Machine line for a DSP whose firmware already runs. Rows that leave it out make the set-up try
// the download first.
const char* const FIRMWARE = "board1.dsp_firmware = running\n";

// The commands after the ping and after a download's start command, each
// with argument 0.
std::vector<u32> selections(const std::vector<sim::DecoderDsp::Command>& commands) {
    // Searching backwards finds the last 0x152, and base() then points just past it. With no 0x152
    // in the list, base() is the beginning and the whole list is scanned. For example 9, 0x152, 9,
    // 0x134 yields 0x134 alone.
    auto from = std::find_if(commands.rbegin(), commands.rend(), [](const auto& c) { return c.word == 0x152; });
    std::vector<u32> w;
    for (auto c = from.base(); c != commands.end(); ++c) {
        if (c->word == 9) continue;
        w.push_back(c->word);
        EXPECT_EQ(c->argument, 0u) << std::hex << c->word;
    }
    return w;
}

// The value last written to a register.
u32 written(u16 offset) {
    // Returned when the register was not written at all, so a missing write fails the comparison
    // instead of passing as 0. Otherwise the last write wins and earlier values go unchecked.
    u32 v = 0xDEADBEEF;
    for (const auto& [off, value] : decoder_write_log())
        if (off == offset) v = value;
    return v;
}
}  // namespace

class VideoStandardTest : public FirmwareTest {};

TEST_F(VideoStandardTest, HostModeSelectsStandardConnectorAndStreamFormat) {
    struct Case {
        const char* what;
        u32 (*setup)();
        // The low bytes 0x34, 0x37 and 0x41 are the same for the three standards; the first
        // command differs for each, the second differs for SECAM alone.
        std::vector<u32> commands;
    } cases[] = {
        {"NTSC", decoder_setup_ntsc, {0x134, 0x137, 0x141}},
        {"PAL", decoder_setup_pal, {0x534, 0x137, 0x141}},
        {"SECAM", decoder_setup_secam, {0xF34, 0x237, 0x141}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(FIRMWARE);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.setup(), SELECT_VIDEO_OK);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(selections(chip().dsp().commands), c.commands);
        // Three lines for three selections, so the ping must not report its answer in this form.
        EXPECT_EQ(count_of(out, "Host Command ret: 0x21 (status:33=DSP_OK, info:0)\n"), 3u) << out;
        sim::shutdown();
    }
}

TEST_F(VideoStandardTest, HostModeFailuresEndTheSelection) {
    struct Case {
        const char* what;
        std::string machine;
        bool fixture;  // bk2_pmem.bin in the directory
        u32 result;
        // The list ends with the command that failed, which shows that no later selection is sent.
        // The fault lines name a command by its low byte: 0x34 hits 0x134, 0x37 hits 0x137.
        std::vector<u32> commands;
        const char* line;
    } cases[] = {
        {"busy first command", std::string(FIRMWARE).append("fault = dsp_answer 0x34 0x26\n"), false,
         SELECT_VIDEO_NOT_OK, {0x134}, "***ERROR***: Host Command has not returned DSP_OK status!"},
        {"unanswered connector", std::string(FIRMWARE).append("fault = dsp_answer 0x37 never\nkeys = ESC\n"), false,
         SELECT_VIDEO_NO_ANSWER, {0x134, 0x137}, "After 5 s DSP has not finished. Press ESC to quit, any key for next 5 s..."},
        {"no firmware file", "", false, SELECT_VIDEO_NO_FIRMWARE, {}, "Failed to download bk2_pmem.bin"},
        {"firmware downloaded first", "", true, SELECT_VIDEO_OK, {0x134, 0x137, 0x141}, "Host Command ret: 0x21 (status:33=DSP_OK, info:0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.machine);
        // The file has to be in place before the set-up runs, because the set-up is what looks for
        // it.
        if (c.fixture) copy_fixture("bk2_pmem.bin");
        testing::internal::CaptureStdout();
        EXPECT_EQ(decoder_setup_ntsc(), c.result);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(has_line(out, c.line)) << out.substr(0, 3000);
        EXPECT_EQ(selections(chip().dsp().commands), c.commands);
        // Proves that the ESC of the unanswered row was really consumed by the prompt.
        EXPECT_TRUE(sim::current().keyboard().exhausted());
        sim::shutdown();
    }
}

TEST_F(VideoStandardTest, DirectModeWritesTheStandardsRegisters) {
    struct Case {
        const char* what;
        const char* machine;
        u32 (*setup)();
        // The first value depends on both standard and revision word: NTSC loses the 0x66 part at
        // revision word 0, whereas SECAM has it there. The last value is 240 or 288 (0xF0, 0x120)
        // above 720 (0x2D0).
        u32 adc_cntl1, standard_select, scaler_out;
        bool ntsc;  // the block reset and the PLL
    } cases[] = {
        {"NTSC", "", decoder_setup_ntsc, 0x6611115, 0x4000, 0xF002D0, true},
        {"NTSC, revision word 0", "board1.decoder_revision = 0\n", decoder_setup_ntsc, 0x11115, 0x4000, 0xF002D0, true},
        {"PAL", "", decoder_setup_pal, 0x11115, 0x4001, 0x12002D0, false},
        {"SECAM", "board1.decoder_revision = 0\n", decoder_setup_secam, 0x6611115, 0x4002, 0x12002D0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.machine);
        // Set before the set-up call, which then writes registers itself; the empty command list
        // checked below shows that the DSP is left out.
        decoder_device.direct_mode = 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.setup(), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(written(ADC_CNTL1), c.adc_cntl1);
        EXPECT_EQ(written(SCALER_OUT_WINDOW), c.scaler_out);
        EXPECT_EQ(written(decoder_register_offset("STANDARD_SELECT")), c.standard_select);
        EXPECT_EQ(chip().peek(CLOCK_SEL_CNTL) & 0x20, 0u);
        size_t resets = 0, plls = 0;
        for (const auto& [off, v] : decoder_write_log()) {
            // A write counts as a reset when bits 2, 3, 5 and 7 are all set, so the write that
            // releases them is not counted.
            resets += off == MASTER_CNTL && (v & 0xAC) == 0xAC;
            if (off == VIN_PLL_CNTL) {
                ++plls;
                EXPECT_EQ(v, 0x061A4042u);
            }
        }
        // NTSC holds the block twice, once for its reset and once around the PLL write; PAL and
        // SECAM do neither.
        EXPECT_EQ(resets, c.ntsc ? 2u : 0u) << "block reset and PLL programming hold the video-input block";
        EXPECT_EQ(plls, c.ntsc ? 1u : 0u);
        EXPECT_TRUE(chip().dsp().commands.empty());
        sim::shutdown();
    }
}
