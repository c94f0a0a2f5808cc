// zelaudio's audio-path tests end to end on the simulated board with the
// fixture firmware: the loopback (test 5) and the decoder's audio (test 4)
// judged by the analysis, the unplugged loop, the loopback's transfer
// errors, the capture file, and the operator's round of test 3 with its
// channel keys and an unacknowledging tuner.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/zelaudio_fixture.h"

namespace {

const std::string LOOPBACK = "UDA1380 VIP->I2S->Vout->Vin->I2S->VIP ";
const std::string DECODER_AUDIO = "UDA1380 Kinetra2->I2S->VIP            ";
const std::string OPERATOR_ROUND = "UDA1380 Kinetra2->I2S                 ";
const std::string TUNER_TYPE_1 = "board1.tuner = 1\nboard1.i2c_board_devices = tuner\n";

TEST_F(ZelaudioPaths, LoopbackAndDecoderAudioPass) {
    RunResult r = run("zelaudio", {"-nw", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    EXPECT_FALSE(r.has_line(summary(5, LOOPBACK, "FAIL"))) << r.out;

    r = run("zelaudio", {"-nw", "-ps", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
}

// The loop unplugged: the loopback captures silence at both points; the
// decoder's own audio takes the codec's digital path and still passes.
TEST_F(ZelaudioPaths, AnUnpluggedLoopFailsTheLoopbackOnly) {
    const std::string machine = "fault = codec_loop_open\n";
    RunResult r = run("zelaudio", {"-nw", "-logext", "5"}, machine);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line(summary(5, LOOPBACK, "FAIL"))) << r.out;
    EXPECT_TRUE(r.has_line("    Error ID 0QW005")) << r.out;
    EXPECT_TRUE(r.has_line("    [1]Right Min Amp:Expected[   8.0] Read[   0.0]")) << r.out;
    const std::vector<std::string> texts = logged(5);
    ASSERT_EQ(texts.size(), 8u) << read("ZELAUDIO.LOG");
    EXPECT_EQ(texts[3], "[1]Right Min Amp:Expected[   8.0] Read[   0.0]");
    EXPECT_EQ(texts[7], "[2]Right Min Amp:Expected[   8.0] Read[   0.0]");

    r = run("zelaudio", {"-nw", "-ps", "5", "4"}, machine);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line(summary(5, LOOPBACK, "FAIL"))) << r.out;
    EXPECT_FALSE(r.has_line(summary(4, DECODER_AUDIO, "FAIL"))) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "0QW005\n");
}

TEST_F(ZelaudioPaths, LoopbackTransferErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string machine;
        const char* detail;
    } cases[] = {
        {"no inject file", {"-nw", "-injectfile", "5"}, "", "    FILE ACCESS ERROR!"},
        {"no work block", {"-nw", "5"}, "fault = no_dpmi_memory 0x1400000\n", "    MEMORY ALLOCATION ERROR!"},
        {"no data buffer", {"-nw", "4"}, "fault = no_dpmi_memory 0x13A000\n", "    MEMORY ALLOCATION ERROR!"},
        {"a silent codec", {"-nw", "5"}, "fault = i2c_no_ack board1 0x30\n", "    HARDWARE ERROR!"},
    };
    for (const Case& c : cases) {
        RunResult r = run("zelaudio", c.args, c.machine);
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.detail)) << c.name << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Failure detected.")) << c.name;
    }
}

// The capture file in both formats; the analysis reads the binary one back.
// A file of the tone pair, injected, comes back through the loop.
TEST_F(ZelaudioPaths, CaptureAndInjectFiles) {
    RunResult r = run("zelaudio", {"-nw", "-needcapfile", "-capfileCAP.AUD", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    const std::string binary = read("CAP.AUD");
    ASSERT_EQ(binary.size(), 640000u);

    r = run("zelaudio", {"-nw", "-needcapfile", "-textfile", "-capfileCAP.TXT", "5"});
    const std::string text = read("CAP.TXT");
    ASSERT_EQ(text.size(), 160000u * 9);
    for (size_t i = 0; i < 160000; i += 997) {
        uint32_t w = 0;
        std::memcpy(&w, binary.data() + 4 * i, 4);
        char line[16];
        std::snprintf(line, sizeof line, "%08x\n", static_cast<unsigned>(w));
        ASSERT_EQ(text.substr(9 * i, 9), line) << i;
    }

    write("inject.aud", binary);
    r = run("zelaudio", {"-nw", "-injectfile", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
}

// Test 3: '+' and '-' retune within the round and '1' passes it; a tuner
// that never acknowledges fails it whatever the operator says, and '0'
// fails it as the operator's verdict.  With `logext` the log names the
// visual failure in both cases.
TEST_F(ZelaudioPaths, OperatorRoundWithChannelKeys) {
    RunResult r = run("zelaudio", {"-nw", "-logext", "3"}, TUNER_TYPE_1 + "keys = + + - 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    EXPECT_TRUE(logged(3).empty());

    struct Case {
        std::string machine;
        const char* detail;
    } cases[] = {
        {TUNER_TYPE_1 + "fault = i2c_no_ack board1 0xC6\nkeys = 1\n", "    I2C ACK Failure"},
        {TUNER_TYPE_1 + "keys = + 0\n", "    TV Visual Test Failure"},
    };
    for (const Case& c : cases) {
        r = run("zelaudio", {"-nw", "-logext", "3"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << c.machine << r.out << r.err;
        EXPECT_TRUE(r.has_line(summary(3, OPERATOR_ROUND, "FAIL"))) << r.out;
        EXPECT_TRUE(r.has_line(c.detail)) << r.out;
        EXPECT_EQ(logged(3), std::vector<std::string>{"TV Visual Test Failure"});
    }
}

}  // namespace
