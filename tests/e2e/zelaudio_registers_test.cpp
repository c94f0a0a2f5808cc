// zelaudio's decoder register read-back (test 1), DSP queries (test 2) and
// codec patterns (test 6) end to end, with the faults each catches and the
// firmware guard.
#include <string>
#include <vector>

#include "tests/e2e/zelaudio_fixture.h"

namespace {

using ZelaudioRegisters = ZelaudioPaths;

const std::string REGISTERS = "VIP registers read                    ";

TEST_F(ZelaudioRegisters, TheThreeTestsPassOnTheDefaultBoard) {
    RunResult r = run("zelaudio", {"-nw", "-logext", "1", "2", "6"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    EXPECT_TRUE(logged(1).empty() && logged(2).empty() && logged(6).empty()) << read("ZELAUDIO.LOG");
    // Every query is logged with its answer: the transfer configuration
    // shows transfer 1 of the set-up, the VBI query its argument 2.
    const std::string log = read("ZELAUDIO.LOG");
    size_t queries = 0;
    for (size_t at = log.find("DSP CMD ["); at != std::string::npos; at = log.find("DSP CMD [", at + 1)) ++queries;
    EXPECT_EQ(queries, 22u) << log;
    EXPECT_NE(log.find("DSP CMD [28] Return:0x21, Info:0x2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DSP CMD [20] Return:0x21, Info:0x0\n"), std::string::npos) << log;
}

TEST_F(ZelaudioRegisters, RegisterFaults) {
    struct Case {
        const char* name;
        std::string machine;
        std::vector<std::string> args;
        const char* detail;
    } cases[] = {
        {"power-on value", "fault = decoder_reg_value board1 0x80C 0x80001\n", {"-nw", "1"},
         "    Register 80ch, Default 80000: Read[80001h]"},
        {"unstable", "fault = decoder_reg_unstable board1 0x5E8\n", {"-nw", "1"},
         "    Register 5e8h: First Read[0h], Second Read[1h]"},
        {"DSP query", "fault = dsp_answer board1 20 0x25\n", {"-nw", "2"}, "    DSP Command [20] returns no ACK"},
        {"codec bit", "fault = codec_stuck board1 0x10 1 1\n", {"-nw", "6"},
         "    Pat 0, Register 10h: Read [1h], Expected [0h]"},
    };
    for (const Case& c : cases) {
        RunResult r = run("zelaudio", c.args, c.machine);
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.detail)) << c.name << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Failure detected.")) << c.name;
    }
}

// A codec bit that sticks outside the register's mask is not tested.
TEST_F(ZelaudioRegisters, ACodecBitOutsideTheMaskPasses) {
    RunResult r = run("zelaudio", {"-nw", "6"}, "fault = codec_stuck board1 0x00 0x8000 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
}

// With `logext` the first pass reports every difference and the second
// pass is skipped; without it the first difference ends the pass.
TEST_F(ZelaudioRegisters, LogextReportsEveryDifferenceOfTheFirstPass) {
    const std::string machine =
        "fault = decoder_reg_value board1 0x80C 0x80001\nfault = decoder_reg_value board1 0x824 7\n"
        "fault = decoder_reg_unstable board1 0x5E8\n";
    RunResult r = run("zelaudio", {"-nw", "-logext", "1"}, machine);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(logged(1), (std::vector<std::string>{"Register 80ch, Default 80000: Read[80001h]",
                                                   "Register 824h, Default 0: Read[7h]"}));
    r = run("zelaudio", {"-nw", "1"}, machine);
    EXPECT_TRUE(r.has_line("    Register 80ch, Default 80000: Read[80001h]")) << r.out;
    EXPECT_EQ(r.out.find("824h"), std::string::npos) << r.out;

    r = run("zelaudio", {"-nw", "-logext", "6"}, "fault = codec_stuck board1 0x10 0x0101 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::vector<std::string> texts = logged(6);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Pat 0, Register 10h: Read [101h], Expected [0h]");
    EXPECT_EQ(texts.back(), "Pat 5678, Register 10h: Read [5779h], Expected [5678h]");
}

// Without the firmware file the guard fails the mode through the end hook:
// no time-out is reported.
TEST_F(ZelaudioRegisters, AFirmwareThatCannotBeDownloadedFailsTheTest) {
    std::filesystem::remove(path("bk2_pmem.bin"));
    RunResult r = run("zelaudio", {"-nw", "-nodsphc", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("    Failed to download bk2_pmem.bin")) << r.out;
    EXPECT_TRUE(r.has_line(summary(1, REGISTERS, "FAIL"))) << r.out;
    EXPECT_TRUE(r.has_line("   720 x  480 - 24 bpp ( 58 Hz): TEST FAILURE")) << r.out;
    EXPECT_EQ(r.out.find("TIMEOUT"), std::string::npos) << r.out;
}

}  // namespace
