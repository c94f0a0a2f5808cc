// zelaudio with the files the build writes beside it: every row of its
// table passes on the default machine with the key script docs/programs.md gives,
// a fault of the audio paths fails its rows in the same run, and the
// program's own spectral analysis finds the tone pairs of the sample files.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/zelaudio_fixture.h"

namespace {

// '1' ends test 3's round; ESC ends the picture loops of tests 9, 10 and 11
// (each behind WAIT, so that the polls for a key between the tests leave it
// for the test's read).  Then the shell's check after test 11 takes a
// SPACE, the next ends test 12's tone (the check after it takes it), and '1'
// is test 13's verdict.
const std::string KEYS = "keys = WAIT 1 WAIT ESC WAIT ESC WAIT ESC SPACE SPACE 1\n";

class ZelaudioSamples : public ZelaudioPaths {
  protected:
    void SetUp() override {
        ZelaudioPaths::SetUp();
        for (const char* name : {"spdif44k.hex", "tutmusic.pcm", "iswear.pcm"})
            std::filesystem::copy_file(program_dir() + "/" + name, path(name));
    }
    // The summary's verdict of each test, by number.
    static std::map<int, std::string> verdicts(const RunResult& r) {
        std::map<int, std::string> v;
        for (const std::string& l : r.lines()) {
            const size_t colon = l.rfind(": ");
            if (l.rfind('[', 0) == 0 && colon != std::string::npos) v[std::stoi(l.substr(1))] = l.substr(colon + 2);
        }
        return v;
    }
};

TEST_F(ZelaudioSamples, EveryRowPassesAndAnAudioFaultFailsItsRows) {
    struct Case {
        const char* name;
        std::string fault;
        std::vector<int> failing;
        std::vector<std::string> details;
    } cases[] = {
        {"default machine", "", {}, {}},
        {"analog loop unplugged",
         "fault = codec_loop_open\n",
         {5, 8},
         {"    Error ID 0QW005", "    Error ID 0QW008", "    [1]Right Min Amp:Expected[   8.0] Read[   0.0]"}},
        {"no SPDIF signal",
         "fault = spdif_no_signal\n",
         {7},
         {"    Error ID 0QW007", "    SPDIF Automated Test. Error: Code 0x30"}},
    };
    for (const Case& c : cases) {
        RunResult r = run("zelaudio", {"-nw", "*"}, KEYS + c.fault);
        EXPECT_EQ(r.exit_code, c.failing.empty() ? 0 : 1) << c.name << "\n" << r.out << r.err;
        const std::map<int, std::string> v = verdicts(r);
        ASSERT_EQ(v.size(), 13u) << c.name << "\n" << r.out;
        for (const auto& [n, verdict] : v) {
            const bool fails = std::find(c.failing.begin(), c.failing.end(), n) != c.failing.end();
            EXPECT_EQ(verdict, fails ? "FAIL" : "PASS") << c.name << ": test " << n;
        }
        for (const std::string& d : c.details) EXPECT_TRUE(r.has_line(d)) << c.name << ": " << d << "\n" << r.out;
    }
}

// The analysis of test 8 takes a sample file as its capture file: each
// holds its tone pair at both analysis points.  The analysis reads its data
// as 32 kHz samples, so the 441 and 4410 Hz of the 44.1 kHz SPDIF data show
// at 320 and 3200 Hz; its words go into a binary file first.  The music's
// tones are not those of the other file.
TEST_F(ZelaudioSamples, TheSampleFilesHoldTheirTonePairs) {
    std::istringstream hex(read("spdif44k.hex"));
    std::string words;
    for (std::string line; std::getline(hex, line);) {
        const auto w = static_cast<uint32_t>(std::stoul(line, nullptr, 16));
        for (int b = 0; b < 4; ++b) words += static_cast<char>(w >> (8 * b));
    }
    ASSERT_EQ(words.size(), 8192u * 4);
    write("spdif44k.aud", words);

    struct Case {
        std::vector<std::string> args;
        const char* failure;
    } cases[] = {
        {{"-capfiletutmusic.pcm"}, nullptr},
        {{"-capfileiswear.pcm", "-lfreq=1000", "-rfreq=2000"}, nullptr},
        {{"-capfilespdif44k.aud", "-lfreq=320", "-rfreq=3200", "-samptr1=0", "-samptr2=4096"}, nullptr},
        {{"-capfiletutmusic.pcm", "-lfreq=1000", "-rfreq=2000"}, "    [1]Right Freq:Expected[2000.0] Read[3000.0]"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-nw", "-needcapfile"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("8");
        RunResult r = run("zelaudio", args);
        const std::string name = c.args[0];
        EXPECT_EQ(r.exit_code, c.failure == nullptr ? 0 : 1) << name << "\n" << r.out << r.err;
        if (c.failure == nullptr) {
            EXPECT_TRUE(r.has_line("No failures detected.")) << name << "\n" << r.out;
        } else {
            EXPECT_TRUE(r.has_line(c.failure)) << name << "\n" << r.out;
        }
    }
}

}  // namespace
