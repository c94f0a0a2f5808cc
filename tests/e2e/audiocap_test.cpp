// zelaudio's test 8, the captured-audio analysis, end to end: the verdict on
// the capture windows and on the capture file, the failure texts on the
// screen and in the log, the reader's errors, the missing video mode and
// the pictures of the spectrum screen.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/png_picture.h"

namespace {

class AudiocapE2e : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        write("bk2_pmem.bin", "");
    }
    // The lines the analysis wrote to the log, without their "Test #  8: ".
    std::vector<std::string> logged() const {
        std::vector<std::string> texts;
        const std::string log = read("ZELAUDIO.LOG");
        const std::string mark = "Test #  8: ";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
            texts.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
        return texts;
    }
};

// Stereo words of a 300 Hz left and 3000 Hz right tone of the loopback's
// amplitude, from sample 0 on, as a capture file holds them; `swapped`
// exchanges the two bytes of every sample.
std::string tone_file(size_t words, bool swapped = false) {
    std::string bytes;
    for (size_t i = 0; i < words; ++i) {
        const double t = 2 * std::numbers::pi * static_cast<double>(i) / 32000.0;
        const auto left = static_cast<uint16_t>(static_cast<int16_t>(std::trunc(10922 * std::sin(300 * t))));
        const auto right = static_cast<uint16_t>(static_cast<int16_t>(std::trunc(10922 * std::sin(3000 * t))));
        for (const uint16_t s : {left, right}) {
            bytes += static_cast<char>(swapped ? s >> 8 : s & 0xFF);
            bytes += static_cast<char>(swapped ? s & 0xFF : s >> 8);
        }
    }
    return bytes;
}

const std::vector<std::string> SILENT_POINT_TEXTS = {
    "[1]Left Freq:Expected[ 300.0] Read[  62.5]",  "[1]Left Min Amp:Expected[   8.0] Read[   0.0]",
    "[1]Right Freq:Expected[3000.0] Read[  62.5]", "[1]Right Min Amp:Expected[   8.0] Read[   0.0]",
    "[2]Left Freq:Expected[ 300.0] Read[  62.5]",  "[2]Left Min Amp:Expected[   8.0] Read[   0.0]",
    "[2]Right Freq:Expected[3000.0] Read[  62.5]", "[2]Right Min Amp:Expected[   8.0] Read[   0.0]",
};

TEST_F(AudiocapE2e, SilentWindowsFailAtBothPoints) {
    RunResult r = run("zelaudio", {"-nw", "-logext", "8"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("    [1]Right Min Amp:Expected[   8.0] Read[   0.0]")) << r.out;
    EXPECT_EQ(logged(), SILENT_POINT_TEXTS);

    // The first-generation decoder: the right channel is drawn but not
    // judged, and the failure is reported at the second point.
    r = run("zelaudio", {"-nw", "-logext", "8"}, "board1.vip0 = decoder1\nmonitor = .\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("    [2]Left Min Amp:Expected[   8.0] Read[   0.0]")) << r.out;
    EXPECT_EQ(logged(), (std::vector<std::string>{SILENT_POINT_TEXTS[0], SILENT_POINT_TEXTS[1],
                                                  SILENT_POINT_TEXTS[4], SILENT_POINT_TEXTS[5]}));
    const PngPicture first = read_png(path("Audio_Capture_Analysis__from_file_-640x480x8-001.png"));
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.pixel(321, 120), 0xAA0000u);  // the right channel's first dot
    EXPECT_EQ(first.pixel(321, 469), 0x5555FFu);  // and its bin 0
}

TEST_F(AudiocapE2e, CaptureFileOfTheTonePair) {
    const size_t words = 48000 + 524;  // through the second point's 2096 bytes
    struct Case {
        const char* name;
        bool swapped;
        std::vector<std::string> options;
        int exit_code;
    } cases[] = {
        {"little-endian samples", false, {}, 0},
        {"byte-swapped samples", true, {}, 1},
        {"byte-swapped samples read with -noswap", true, {"-noswap"}, 0},
    };
    for (const Case& c : cases) {
        write("capture.aud", tone_file(words, c.swapped));
        std::vector<std::string> args = {"-nw", "-needcapfile", "-ps"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("8");
        RunResult r = run("zelaudio", args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(read("ERRORID.TMP"), c.exit_code ? "0QW008\n" : "PASS\n") << c.name;
    }
}

// Each channel's read prints its error; the first is the mode's error.
TEST_F(AudiocapE2e, CaptureFileThatCannotBeRead) {
    const std::string NOT_OPENED = "ERROR: Primary RAW Input file, capture.aud, cannot be opened.";
    const std::string FIRST = "Problem reading 1st point (No. bytes) raw data file";
    const std::string SECOND = "Problem reading 2nd point (No. bytes) raw data file";
    struct Case {
        const char* name;
        size_t file_bytes;  // 0: no file
        std::vector<std::string> options;
        std::vector<std::string> lines;  // the reader's lines, in this order
    } cases[] = {
        {"no capture file", 0, {}, {NOT_OPENED, NOT_OPENED, NOT_OPENED, NOT_OPENED}},
        {"1000 bytes from the first point", 1000, {"-samptr1=0"}, {FIRST, FIRST, SECOND, SECOND}},
        {"nothing at the default points", 100, {}, {FIRST, FIRST, SECOND, SECOND}},
        {"the second point is still analysed", 2400, {"-samptr1=100", "-samptr2=0"}, {FIRST, FIRST}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path("capture.aud"));
        if (c.file_bytes) write("capture.aud", tone_file(c.file_bytes / 4));
        std::vector<std::string> args = {"-nw", "-logext", "-needcapfile"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("8");
        RunResult r = run("zelaudio", args);
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
        std::vector<std::string> printed;
        for (const std::string& l : r.lines())
            if (l.rfind("ERROR: Primary", 0) == 0 || l.rfind("Problem reading", 0) == 0) printed.push_back(l);
        EXPECT_EQ(printed, c.lines) << c.name;
        EXPECT_TRUE(r.has_line("    " + c.lines.front())) << c.name << "\n" << r.out;
        EXPECT_EQ(logged(), std::vector<std::string>{}) << c.name << ": nothing analysed from stale samples";
    }
}

TEST_F(AudiocapE2e, WithoutItsVideoModeTheTestFails) {
    RunResult r = run("zelaudio", {"-nw", "8"}, "fault = bios_mode_missing board1 0x101\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("    Cannot Set the video Mode")) << r.out;
}

// Each point leaves one picture: the first point's waveform in red and
// spectrum in light blue, the second's in green and cyan over it.
TEST_F(AudiocapE2e, ThePicturesOfThePoints) {
    RunResult r = run("zelaudio", {"-nw", "8"}, "monitor = .\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    struct Point {
        const char* file;
        unsigned waveform, spectrum;
    } points[] = {
        {"Audio_Capture_Analysis__from_file_-640x480x8-001.png", 0xAA0000, 0x5555FF},
        {"Audio_Capture_Analysis__from_file_-640x480x8-002.png", 0x00AA00, 0x00AAAA},
    };
    for (const Point& p : points) {
        const PngPicture pic = read_png(path(p.file));
        ASSERT_TRUE(pic.ok) << p.file;
        ASSERT_EQ(pic.width, 640u);
        ASSERT_EQ(pic.height, 480u);
        for (const unsigned x0 : {10u, 320u}) {
            EXPECT_EQ(pic.pixel(x0, 10), 0xAAAAAAu) << p.file;         // axes
            EXPECT_EQ(pic.pixel(x0 + 260, 470), 0xAAAAAAu) << p.file;
            EXPECT_EQ(pic.pixel(x0 + 1, 120), p.waveform) << p.file;   // silence on the zero line
            EXPECT_EQ(pic.pixel(x0 + 256, 120), p.waveform) << p.file;
            EXPECT_EQ(pic.pixel(x0 + 257, 120), 0x0000AAu) << p.file;  // the zero line beyond the dots
            EXPECT_EQ(pic.pixel(x0 + 1, 469), p.spectrum) << p.file;   // zero magnitudes: one pixel a bin
            EXPECT_EQ(pic.pixel(x0 + 1, 468), 0u) << p.file;
        }
    }
}

}  // namespace
