// The captured-audio analysis on a simulated PC: the verdicts of the two
// points for both decoder generations and both modes, the sample mapping,
// the file reader, and the screen the operator sees after the first point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "zelaudio/audio_analysis.h"
#include "zelaudio/capture_windows.h"
#include "zelaudio/fft.h"
#include "tests/png_picture.h"
#include "tests/zelaudio/zelaudio_fixture.h"
#include "shell/fonts.h"
#include "shell/runner.h"
#include "tests/state_rows.h"
#include "inc/zel_product.h"
#include "zelaudio/zelaudio.h"

namespace {
using zel_product::DECODER1_CHIP_ID;
using zel_product::DECODER2_CHIP_ID;

// About a third of the largest 16-bit sample, 32767.
constexpr i32 AMPLITUDE = 10922;

// Two tones (0 Hz: silence) of the loopback's amplitude.
struct Tones {
    double left, right;
};
constexpr Tones SILENCE{0, 0};
// 512 samples at 32000 Hz give spectrum bins 62.5 Hz apart. 300 Hz lies at 4.8 and is read as bin
// 5, 312.5 Hz, while 3000 Hz is bin 48 exactly. This is why the expected texts show 312.5 for a
// tone of 300.
constexpr Tones TONE_PAIR{300, 3000};

i16 tone_sample(double hz, int i) {
    // The fraction is cut towards zero, so both half-waves have the same steps. At 0 Hz the sine
    // is 0 throughout, which makes silence.
    return static_cast<i16>(std::trunc(AMPLITUDE * std::sin(2 * std::numbers::pi * hz * i / 32000.0)));
}

// The left channel is the low half. Both samples pass through u16 first: without that, a negative
// left sample would be sign-extended and fill the right half with ones.
u32 stereo_word(i16 left, i16 right) { return static_cast<u16>(left) | static_cast<u32>(static_cast<u16>(right)) << 16; }

void fill_window(u8* window, Tones t) {
    // 512 words of 4 bytes fill 2048 bytes, the size of a capture window. memcpy is used because
    // the window is a byte array.
    for (int i = 0; i < 512; ++i) {
        const u32 w = stereo_word(tone_sample(t.left, i), tone_sample(t.right, i));
        std::memcpy(window + 4 * i, &w, 4);
    }
}

// The tests put samples into the two capture windows or into a capture file, run the analysis on a
// simulated machine, and read the verdict from the returned status and result_.detail_line. The
// picture tests look at the monitor's files or at video memory instead.
class AudioAnalysis : public ZelaudioTest {
  protected:
    // Boots the machine, opens the library and builds test 8's context in
    // mode 234 with the decoder given.
    void open(u16 chip = DECODER2_CHIP_ID, const std::string& machine = "") {
        ASSERT_EQ(detect_and_open(machine), 1);
        prepare_run();
        options_.chip_id = chip;
        build_context("0QW008", "Audio Capture Analysis (from file)    ", 7);
    }
    i16 analyse(i16 mode, Tones point1, Tones point2) {
        // Window 1 holds the samples of the first point and window 2 those of the second. Both are
        // refilled on each call, so no tone is left from an earlier case.
        fill_window(capture_window_1, point1);
        fill_window(capture_window_2, point2);
        return analyze_audio_capture(&test_, mode);
    }
    void write_file(const char* name, const std::vector<u32>& words) {
        // The name is relative, so the file lands in the working directory. A failing ASSERT ends
        // just this helper.
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(words.data(), 4, words.size(), f);
        std::fclose(f);
    }
};

TEST_F(AudioAnalysis, VerdictOfThePoints) {
    // The 300 Hz tone is read as 312.5 Hz, and the cases move the expected frequency away from it.
    // (340 - 312.5) / 340 is 8.1 % and passes, (350 - 312.5) / 350 is 10.7 % and fails, so the two
    // enclose the limit. For the second generation one bad point is enough to fail; for the first,
    // both have to be bad.
    struct Case {
        const char* name;
        u16 chip;
        i16 mode;
        double lfreq;
        Tones point1, point2;
        const char* detail;  // empty: the mode passes
    } cases[] = {
        {"the tone pair is within the loopback's limits", DECODER2_CHIP_ID, 4, 300, TONE_PAIR, TONE_PAIR, ""},
        {"and too loud for decoder audio", DECODER2_CHIP_ID, 5, 300, TONE_PAIR, TONE_PAIR,
         "    [1]Right Max Amp:Expected[  20.0] Read[  42.7]"},
        {"silence fails, the right channel's amplitude judged last", DECODER2_CHIP_ID, 4, 300, SILENCE, SILENCE,
         "    [1]Right Min Amp:Expected[   8.0] Read[   0.0]"},
        {"312.5 Hz is 8.1 % off 340 Hz", DECODER2_CHIP_ID, 4, 340, TONE_PAIR, TONE_PAIR, ""},
        {"and 10.7 % off 350 Hz", DECODER2_CHIP_ID, 4, 350, TONE_PAIR, TONE_PAIR,
         "    [1]Left Freq:Expected[ 350.0] Read[ 312.5]"},
        {"a failure at the first point only", DECODER2_CHIP_ID, 4, 300, SILENCE, TONE_PAIR,
         "    [1]Right Min Amp:Expected[   8.0] Read[   0.0]"},
        {"first generation: the right channel is not judged", DECODER1_CHIP_ID, 4, 300, {300, 0}, {300, 0}, ""},
        {"first generation: a failure at the first point only is not reported", DECODER1_CHIP_ID, 4, 300, SILENCE,
         TONE_PAIR, ""},
        {"first generation: failures at both points report the second's", DECODER1_CHIP_ID, 4, 300, SILENCE,
         SILENCE, "    [2]Left Min Amp:Expected[   8.0] Read[   0.0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.chip);
        options_.lfreq = c.lfreq;
        const i16 status = analyse(c.mode, c.point1, c.point2);
        // The expected status follows from the detail text: an empty one stands for a pass.
        EXPECT_EQ(status, c.detail[0] ? MR_FAILURE : MR_PASSED);
        EXPECT_STREQ(result_.detail_line, c.detail);
        // The result is cleared, or the detail line of a failed case would still be there when the
        // next case expects an empty one.
        result_ = MODE_RESULT{};
    }
}

TEST_F(AudioAnalysis, SampleValueOfAChannel) {
    struct Case {
        // With the swap flag set, the half-word is used as it is; without it, its bytes are
        // exchanged, so 2A2B is read as 2B2A. Values up to 0x7FFE are positive. From 0x7FFF on,
        // 0xFFFF is subtracted: 0x7FFF becomes -32768, 0x8000 becomes -32767 and 0xFFFF becomes 0.
        // The result is divided by 65535 and so stays near half a unit at most.
        u32 word;
        int channel;
        bool swap;
        double value;
    } cases[] = {
        {0x00002A2B, CHANNEL_LEFT, true, 0x2A2B / 65535.0},
        {0x00002A2B, CHANNEL_LEFT, false, 0x2B2A / 65535.0},
        {0x2A2B0000, CHANNEL_RIGHT, true, 0x2A2B / 65535.0},
        {0x2A2B0000, CHANNEL_LEFT, true, 0.0},
        {0x00007FFE, CHANNEL_LEFT, true, 32766 / 65535.0},
        {0x00007FFF, CHANNEL_LEFT, true, -32768 / 65535.0},
        {0x00008000, CHANNEL_LEFT, true, -32767 / 65535.0},
        {0x0000FFFF, CHANNEL_LEFT, true, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture_sample_value(c.word, c.channel, c.swap), c.value) << std::hex << c.word << " " << c.swap;
}

TEST_F(AudioAnalysis, FileReader) {
    open();
    std::vector<u32> words(600);
    // The right half of word i is i and the left half i + 1, so a right sample tells which word it
    // came from, and a mix-up of the channels is off by one.
    for (u32 i = 0; i < words.size(); ++i) words[i] = i << 16 | (i + 1);
    struct Case {
        const char* name;
        // A point needs 512 words from its start. In a file of 600, start 89 leaves 511 and fails,
        // while start 88 leaves exactly 512 and passes.
        size_t file_words;  // 0: no file
        i32 samptr1;
        int point;
        const char* error;  // empty: read
    } cases[] = {
        {"no file", 0, 0, 1, "ERROR: Primary RAW Input file, capture.aud, cannot be opened."},
        {"250 words from the first point", 250, 0, 1, "Problem reading 1st point (No. bytes) raw data file"},
        {"nothing at the default second point", 25, 0, 2, "Problem reading 2nd point (No. bytes) raw data file"},
        {"511 words", 600, 89, 1, "Problem reading 1st point (No. bytes) raw data file"},
        {"512 words are enough", 600, 88, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before is removed, or the case without a file would find it.
        std::remove("capture.aud");
        if (c.file_words) write_file("capture.aud", std::vector<u32>(words.begin(), words.begin() + c.file_words));
        options_.samptr1 = c.samptr1;
        // 9.0 is far outside the range of a sample value, so an element that the reader did not
        // fill would stand out.
        std::vector<double> samples(512, 9.0);
        SampleReadError error{};
        ::testing::internal::CaptureStdout();
        const i16 ok = read_capture_file_samples(&test_, samples.data(), CHANNEL_RIGHT, c.point, &error);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.error[0] ? 0 : 1);
        EXPECT_STREQ(error.text, c.error);
        // The error text is returned to the caller and also printed, with a line end. A successful
        // read prints nothing.
        EXPECT_EQ(printed, c.error[0] ? std::string(c.error) + "\n" : "");
        if (ok) {  // the right channel of words 88 on
            EXPECT_EQ(samples[0], 88 / 65535.0);
            // The last sample comes from word 88 + 511 = 599, the final word of the file.
            EXPECT_EQ(samples[511], 599 / 65535.0);
        }
    }
}

// The screen as the monitor shows it: palette colours of the standard
// palette, and text read back cell by cell against the 8 x 14 font.
constexpr unsigned GREY = 0xAAAAAA, BLUE = 0x0000AA, RED = 0xAA0000, LIGHT_BLUE = 0x5555FF, BLACK = 0;

// Rows and columns count from 1, and a cell is 8 pixels wide and 16 lines high: row 18, column 5
// starts at x = 32, y = 272. Each cell is compared with the printable characters in turn, and the
// first exact match is taken. A cell that matches none becomes '?', so a wrong colour or a stray
// pixel shows up in the compared text.
std::string text_at(const PngPicture& p, int row, int column, size_t length, unsigned colour = GREY) {
    const FONT_DESC* font = font_8x14();
    std::string text;
    for (size_t n = 0; n < length; ++n) {
        const unsigned x0 = (column - 1 + n) * 8, y0 = (row - 1) * 16;
        char found = '?';
        for (int c = 32; c < 127 && found == '?'; ++c) {
            const u8* glyph = font->bitmap + font->offsets[c];
            bool same = true;
            for (unsigned y = 0; y < 16 && same; ++y)
                for (unsigned x = 0; x < 8 && same; ++x) {
                    const bool set = y >= 1 && y <= 14 && (glyph[y - 1] >> (7 - x) & 1);
                    same = p.pixel(x0 + x, y0 + y) == (set ? colour : BLACK);
                }
            if (same) found = static_cast<char>(c);
        }
        text += found;
    }
    return text;
}

TEST_F(AudioAnalysis, TheScreenAfterTheFirstPoint) {
    open(DECODER2_CHIP_ID, "monitor = " + dir_.string() + "\n");
    // Silence at the second point makes the mode fail, but the picture examined below is the
    // first, drawn from the tone pair.
    ASSERT_EQ(analyse(4, TONE_PAIR, SILENCE), MR_FAILURE);
    const std::vector<std::string>& files = sim::current().monitor().files;
    // There is one picture for each point. The count is an ASSERT because files[0] is used next.
    ASSERT_EQ(files.size(), 2u);
    const PngPicture p = read_png(files[0]);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.width, 640u);
    ASSERT_EQ(p.height, 480u);

    EXPECT_EQ(text_at(p, 1, 10, 15), "Left Channel[1]");
    EXPECT_EQ(text_at(p, 1, 47, 16), "Right Channel[1]");
    EXPECT_EQ(text_at(p, 18, 5, 19), "Main freq.= 312.5Hz");
    EXPECT_EQ(text_at(p, 18, 43, 19), "Main freq.=3000.0Hz");
    // Three times the main frequency that was read, 3 * 312.5, and not three times the 300 Hz put
    // in.
    EXPECT_EQ(text_at(p, 22, 5, 27), "3rd harmonic freq.= 937.5Hz");

    // The two channels' plots start at x = 10 and x = 320 and are 260 wide. In each, the samples
    // are in the box from y = 10 to 230 and the spectrum in the one from 250 to 470. The blue line
    // at 120 is the middle of the upper box, where a sample of 0 lies.
    for (const unsigned x0 : {10u, 320u}) {
        for (auto [x, y] : {std::pair{x0, 10u}, {x0, 230u}, {x0 + 260, 230u}, {x0, 250u}, {x0, 470u}, {x0 + 260, 470u}})
            EXPECT_EQ(p.pixel(x, y), GREY) << x << "," << y;
        EXPECT_EQ(p.pixel(x0 + 260, 120), BLUE) << x0;
    }
    // The left channel's dots, two samples a column, and its spectrum line
    // at bin 5.
    for (const int i : {0, 101, 300}) {
        const double v = capture_sample_value(stereo_word(tone_sample(300, i), 0), CHANNEL_LEFT, true);
        EXPECT_EQ(p.pixel(11 + i / 2, 120 - static_cast<int>(v * 200.0)), RED) << i;
    }
    std::vector<double> re(512), im(512), out_re(512), out_im(512);
    for (int i = 0; i < 512; ++i)
        re[i] = capture_sample_value(stereo_word(tone_sample(300, i), 0), CHANNEL_LEFT, true);
    fft_mixed_radix(512, re.data(), im.data(), out_re.data(), out_im.data());
    const unsigned top = 469 - 2 * static_cast<unsigned>(std::hypot(out_re[5], out_im[5]));
    EXPECT_EQ(p.pixel(16, top), LIGHT_BLUE);
    EXPECT_EQ(p.pixel(16, 469), LIGHT_BLUE);
    // The pixel above the top has to be black, which fixes the height exactly; the two checks
    // before it would also accept a line that is too long.
    EXPECT_EQ(p.pixel(16, top - 1), BLACK);
}

TEST_F(AudioAnalysis, ASpectrumTallerThanTheScreenIsCutAtItsTop) {
    open();
    sim::Adapter& b = board();
    // Video memory is filled with a mark first, so that a write outside the visible screen can be
    // found afterwards.
    std::memset(b.vram(), 0xA5, b.vram_size());
    // Every left sample -0.5: bin 0 is 256, its line starts at y = -43.
    for (int i = 0; i < 512; ++i) {
        const u32 w = 0x7FFF;
        std::memcpy(capture_window_1 + 4 * i, &w, 4);
        std::memcpy(capture_window_2 + 4 * i, &w, 4);
    }
    EXPECT_EQ(analyze_audio_capture(&test_, 4), MR_FAILURE);
    const u32 screen = 640 * 480;
    // A line of the screen takes 640 bytes, so offset 11 is column 11 of the top line, and 11 +
    // 469 * 640 is the foot of the same spectrum line. Both carry colour 3: the line is drawn over
    // its full visible height and not left out.
    EXPECT_EQ(b.vram()[11], 3);  // the second point's bin-0 line reaches line 0
    EXPECT_EQ(b.vram()[11 + 469 * 640], 3);
    u32 changed = 0;
    // Memory from 640 * 480 = 307200 to the end must still hold the mark. The part of the line
    // above the screen has to be cut, not written at an offset that ended up elsewhere.
    for (u32 at = screen; at < b.vram_size(); ++at) changed += b.vram()[at] != 0xA5;
    EXPECT_EQ(changed, 0u);
}

class AnalysisState : public StateTest {};

TEST_F(AnalysisState, TheProgramsResetBringsBackTheWindowsAndTheWorkingArrays) {
    // Each row gives a name, the address and size of a piece of state, and a function that changes
    // it. The change to window 2 is made in its last byte, so a reset that stopped short of the
    // end would be noticed.
    const std::vector<StateRow> rows = {
        {"window 1", capture_window_1, sizeof capture_window_1, [] { capture_window_1[7] = 1; }},
        {"window 2", capture_window_2, sizeof capture_window_2, [] { capture_window_2[2047] = 1; }},
        {"working arrays", &analysis_arrays, sizeof analysis_arrays, [] { analysis_arrays.magnitudes[3] = 2.0; }},
    };
    expect_reset_restores(rows, zelaudio_reset_state);
}

}  // namespace
