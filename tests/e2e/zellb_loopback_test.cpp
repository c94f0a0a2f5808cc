// zellb's colour-bar loopback end to end over its three paths (the
// adapter's own first-generation decoder, the capture board's, the
// second-generation decoder on VIP or I2C): the TV output cabled back
// passes, and a fault on the loop (no signal, a pulled cable, a colour
// error) fails the path it is on with the message of its kind.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {
// The machine descriptions of the three paths are the ones docs/programs.md gives;
// the first row of each table shows every row of its path passing on them.
const std::string ONBOARD_LOOP = "board1.vip1 = decoder1\nboard1.tv_cables = onboard\n";

const char* const MODE_54 = "   640 x  480 - 24 bpp ( 60 Hz): TEST FAILURE";
const char* const MODE_64 = "   800 x  600 - 24 bpp ( 60 Hz): TEST FAILURE";

// The summary's lines of one test: the verdict, and for a failure the
// error ID and each mode's message.
std::vector<std::string> verdict(const std::string& test_line, const std::string& id, const std::string& message,
                                 const std::vector<std::string>& modes = {MODE_54, MODE_64}) {
    if (message.empty()) return {test_line + ": PASS"};
    std::vector<std::string> out{test_line + ": FAIL", "    Error ID " + id};
    for (const std::string& m : modes) out.insert(out.end(), {m, "    " + message});
    return out;
}
const std::string TEST1 = "[1  ] S-video Loopback using ORV                       ";
const std::string TEST2 = "[2  ] Composite Loopback using ORV                     ";
const std::string TEST3 = "[3  ] S-video Loopback   Kinetra I                     ";
const std::string TEST4 = "[4  ] Composite Loopback Kinetra I                     ";
const std::string TEST5 = "[5  ] S-Video Loopback   KinetraII                     ";
const std::string TEST6 = "[6  ] Composite Loopback KinetraII                     ";

class ZellbLoopback : public ProgramTest {
  protected:
    // The summary from the first test's line to the last verdict line.
    static std::vector<std::string> summary(const RunResult& r) {
        std::vector<std::string> l = r.lines(), out;
        bool in = false;
        for (const std::string& s : l) {
            if (s.size() > 5 && s[0] == '[' && s[4] == ']') in = true;
            if (s == "No failures detected." || s == "Failure detected.") break;
            if (in) out.push_back(s);
        }
        return out;
    }
    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(ZellbLoopback, FaultsOnTheLoopFailTheirPath) {
    struct Case {
        const char* name;
        std::string machine;
        int exit_code;
        std::string svideo, composite;  // the messages, empty for a pass
    };
    const Case cases[] = {
        {"loop cabled", ONBOARD_LOOP, 0, "", ""},
        {"no cable", "board1.vip1 = decoder1\n", 1, "Fail to capture S-Video.", "Fail to capture TV Composite."},
        {"no signal", ONBOARD_LOOP + "fault = tv_no_signal\n", 1, "Fail to capture S-Video.",
         "Fail to capture TV Composite."},
        // Saturation halved: bars 1 to 6 fail, their edges are still found.
        {"saturation", ONBOARD_LOOP + "fault = tv_saturation 0.5\n", 1, "TV S-Video Capture with pixels failures.",
         "TV Composite Capture with pixels failures."},
        // Hue off by 12 degrees: the bars are found, their hue fails.
        {"hue 12", ONBOARD_LOOP + "fault = tv_hue 12\n", 1, "TV S-Video Capture with pixels failures.",
         "TV Composite Capture with pixels failures."},
        // Hue off by 40 degrees: only the white bar is found.
        {"hue 40", ONBOARD_LOOP + "fault = tv_hue 40\n", 1, "Fail to capture S-Video.",
         "Fail to capture TV Composite."},
        // Luma at 80 %: the white bar is still found, the bars' luma fails.
        {"luma 80 %", ONBOARD_LOOP + "fault = tv_luma 0.8 0\n", 1, "TV S-Video Capture with pixels failures.",
         "TV Composite Capture with pixels failures."},
        {"composite pulled", ONBOARD_LOOP + "fault = tv_unplugged composite\n", 1, "",
         "Fail to capture TV Composite."},
        {"S-video pulled", ONBOARD_LOOP + "fault = tv_unplugged svideo\n", 1, "Fail to capture S-Video.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run("zellb", {"-nw", "3", "4"}, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(summary(r), joined(verdict(TEST3, "0TS003", c.svideo), verdict(TEST4, "0TS004", c.composite)))
            << r.out;
        EXPECT_TRUE(r.has_line(c.exit_code == 0 ? "No failures detected." : "Failure detected.")) << r.out;
    }
}

TEST_F(ZellbLoopback, LogextWritesTheFailureToTheLog) {
    const RunResult r = run("zellb", {"-nw", "-logext", "4"}, ONBOARD_LOOP + "fault = tv_saturation 0.5\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::string log = read("ZELLB.LOG");
    const std::string line = "Test #  4: TV Composite Capture with pixels failures.\n";
    // Once per mode.
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
}

TEST_F(ZellbLoopback, OverlayWaitsForAKeyAfterTheSubTests) {
    // `-overlay`: a key after every sub-test (one in each mode); with none
    // left the run ends with exit code 4.
    RunResult r = run("zellb", {"-nw", "-overlay", "4"}, ONBOARD_LOOP + "keys = WAIT a\n");
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    r = run("zellb", {"-nw", "-overlay", "4"}, ONBOARD_LOOP + "keys = WAIT a WAIT b\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // `-overlayerror`: only after a failing one.
    r = run("zellb", {"-nw", "-overlayerror", "4"}, ONBOARD_LOOP);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    r = run("zellb", {"-nw", "-overlayerror", "4"}, ONBOARD_LOOP + "fault = tv_no_signal\n");
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    r = run("zellb", {"-nw", "-overlayerror", "4"}, ONBOARD_LOOP + "fault = tv_no_signal\nkeys = WAIT a WAIT b\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
}

// The capture board in the second slot takes the adapter's TV output.
const std::string CAPTURE_LOOP =
    "boards = 2\nboard2.device = QE\nboard2.class = multimedia\nboard2.vip0 = decoder1\nboard2.rom = none\n"
    "board1.tv_cables = capture\n";

TEST_F(ZellbLoopback, TheCaptureBoardPathFailsOnTheFaultsOfItsLoop) {
    struct Case {
        const char* name;
        std::string machine;
        int exit_code;
        std::string svideo, composite;
    };
    const std::string no_board = "Cannot set up the PCI ORV for loopback test.";
    const Case cases[] = {
        {"loop cabled", CAPTURE_LOOP, 0, "", ""},
        {"no capture board", "board1.tv_cables = capture\n", 1, no_board, no_board},
        {"no signal", CAPTURE_LOOP + "fault = tv_no_signal board1\n", 1, "Fail to capture S-Video.",
         "Fail to capture TV Composite."},
        {"saturation", CAPTURE_LOOP + "fault = tv_saturation board1 0.5\n", 1,
         "TV S-Video Capture with pixels failures.", "TV Composite Capture with pixels failures."},
        {"S-video pulled", CAPTURE_LOOP + "fault = tv_unplugged board1 svideo\n", 1, "Fail to capture S-Video.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run("zellb", {"-nw", "1", "2"}, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(summary(r), joined(verdict(TEST1, "0TS001", c.svideo), verdict(TEST2, "0TS002", c.composite)))
            << r.out;
    }
}

// The decoder's firmware, which the program downloads from its working
// directory, beside it (as the build writes it beside the programs).
class ZellbSecondGeneration : public ZellbLoopback {
  protected:
    void SetUp() override {
        ZellbLoopback::SetUp();
        copy_firmware();
    }
    void copy_firmware() {
        std::filesystem::copy_file(program_dir() + "/bk2_pmem.bin", path("bk2_pmem.bin"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

const std::string DECODER2_LOOP = "board1.tv_cables = decoder2\n";
const std::string ON_I2C = "board1.vip0 = none\nboard1.i2c_decoder = 0x21\n";

// Saturation is not judged on this path; a hue or luma error and a missing
// signal are, and so is a decoder whose DSP has no firmware: it never
// locks.
TEST_F(ZellbSecondGeneration, TheDecoderPathFailsOnTheFaultsOfItsLoop) {
    struct Case {
        const char* name;
        std::string machine;
        int exit_code;
        std::string svideo, composite;
        bool firmware = true;  // "bk2_pmem.bin" in the working directory
    };
    const std::string svideo_fail = "Fail : S-video Loopback", composite_fail = "Fail : Composite video Loopback";
    const Case cases[] = {
        {"on VIP", DECODER2_LOOP, 0, "", ""},
        {"on I2C at 0x21", DECODER2_LOOP + ON_I2C, 0, "", ""},
        {"saturation halved", DECODER2_LOOP + "fault = tv_saturation 0.5\n", 0, "", ""},
        {"hue 12", DECODER2_LOOP + "fault = tv_hue 12\n", 1, svideo_fail, composite_fail},
        {"no signal", DECODER2_LOOP + "fault = tv_no_signal\n", 1, svideo_fail, composite_fail},
        {"no cable", "", 1, svideo_fail, composite_fail},
        {"composite pulled", DECODER2_LOOP + "fault = tv_unplugged composite\n", 1, "", composite_fail},
        // The lock forced: off on a cabled loop, on without a cable (the
        // captured fields are black).
        {"lock forced off", DECODER2_LOOP + "board1.tv_signal = no\n", 1, svideo_fail, composite_fail},
        {"lock forced on", "board1.tv_signal = yes\n", 1, svideo_fail, composite_fail},
        {"luma 80 %", DECODER2_LOOP + "fault = tv_luma 0.8 0\n", 1, svideo_fail, composite_fail},
        {"no firmware", DECODER2_LOOP, 1, svideo_fail, composite_fail, false},
        {"no firmware, on I2C", DECODER2_LOOP + ON_I2C, 1, svideo_fail, composite_fail, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firmware)
            copy_firmware();
        else
            std::filesystem::remove(path("bk2_pmem.bin"));
        const RunResult r = run("zellb", {"-nw", "5", "6"}, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(r.has_line("Failed to download bk2_pmem.bin"), !c.firmware) << r.out;
        EXPECT_EQ(summary(r), joined(verdict(TEST5, "0TS005", c.svideo, {MODE_64}),
                                     verdict(TEST6, "0TS006", c.composite, {MODE_64})))
            << r.out;
    }
}

}  // namespace
