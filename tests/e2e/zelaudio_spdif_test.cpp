// zelaudio's SPDIF test (test 7) against the receiver board and its
// streaming tests (12 and 13) end to end, with the faults they catch.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/zelaudio_fixture.h"

namespace {

const std::string SPDIF = "Kinetra 2 SPDIF Test (use board 905)  ";
// The description is padded because summary() adds its own blanks and the verdict directly behind
// it; without the padding the row would not match.
const std::string SWEAR = "Play I swear from I2S                 ";

// Gives each test small data files of known content in place of the program's own, so a test can
// remove or replace one without touching the originals.
class ZelaudioSpdif : public ZelaudioPaths {
  protected:
    void SetUp() override {
        // The base set-up comes first because it prepares the working directory and copies the
        // firmware that the audio tests load.
        ZelaudioPaths::SetUp();
        // 64 words of SPDIF data, as the test injects it.
        std::string hex;
        // Each line is one word of eight hex digits: even lines hold 00008001 and odd ones
        // 00007fff, so the low half swings between -32767 and 32767 when read as signed 16 bits.
        for (int i = 0; i < 64; ++i) hex += "0000" + std::string(i % 2 ? "7fff" : "8001") + "\n";
        write("spdif44k.hex", hex);
        // 40 KB of samples: a whole and a part sending.
        std::string pcm(40960, '\0');
        // The cast keeps the low eight bits, so the bytes step by 7 and wrap: index 37 gives 259,
        // stored as 3. The pattern repeats after 256 bytes.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i * 7);
        write("tutmusic.pcm", pcm);
        write("iswear.pcm", pcm);
    }
    // Collects the answer lines in the order they were printed, so a test can check one by its
    // position. Only lines that begin with the prefix count.
    static std::vector<std::string> host_answers(const RunResult& r) {
        std::vector<std::string> answers;
        for (const std::string& l : r.lines())
            if (l.rfind("Host Command ret: ", 0) == 0) answers.push_back(l);
        return answers;
    }
};

TEST_F(ZelaudioSpdif, HostModePassesWithEveryAnswerPrinted) {
    RunResult r = run("zelaudio", {"-nw", "7"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    const std::vector<std::string> answers = host_answers(r);
    // This must be a fatal assertion, since the indexes 3 and 6 below would otherwise run past a
    // shorter list.
    ASSERT_EQ(answers.size(), 8u) << r.out;
    // The status is the low byte of the answer and the info stands above it: 0x821 splits into
    // 0x21, which is 33, and 8.
    EXPECT_EQ(answers[3], "Host Command ret: 0x821 (status:33=DSP_OK, info:8)");
    EXPECT_EQ(answers[6], "Host Command ret: 0x21 (status:33=DSP_OK, info:0)");
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FAILURE ID"), std::string::npos) << r.out;
}

// Answers the run reports and goes on with.
TEST_F(ZelaudioSpdif, UnexpectedAnswersAreReportedAndTheRunGoesOn) {
    // The status 0x26 is 38 and not the 33 of DSP_OK, which brings both warnings but leaves the
    // exit code at 0.
    RunResult r = run("zelaudio", {"-nw", "7"}, "fault = dsp_answer board1 0x1B 0x26\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("***WARNING***: 1 Host Command has not returned DSP_OK status!")) << r.out;
    EXPECT_TRUE(r.has_line("***WARNING***: Host Command has not returned DSP_OK status!")) << r.out;

    // The answer 0x21 carries the DSP_OK status with an info of 0, so this report does not come
    // from a bad status.
    r = run("zelaudio", {"-nw", "7"}, "fault = dsp_answer board1 28 0x21\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<std::string> lines = r.lines();
    // Counting the lines also catches a report that is printed twice, which a plain search would
    // let through.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FAILURE ID=28: Transfer 3"), 1) << r.out;
}

TEST_F(ZelaudioSpdif, DirectPath) {
    RunResult r = run("zelaudio", {"-nw", "-nodsphc", "7"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(host_answers(r).empty()) << r.out;
    // The port is left on: the board sees a signal at the next check.
    r = run("zelaudio", {"-nw", "-nodsphc", "-rs2", "7"});
    // The single pass above succeeds, so the failure comes from the repeat that -rs2 asks for. Its
    // code 0x10 is the one a missing board gives as well.
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("    SPDIF Automated Test. Error: Code 0x10")) << r.out;
}

TEST_F(ZelaudioSpdif, BoardFaults) {
    struct Case {
        const char* name;
        std::string machine;
        const char* detail;
        const char* printed;
    } cases[] = {
        {"no board", "fault = no_spdif_receiver\n", "    SPDIF Automated Test. Error: Code 0x10", nullptr},
        {"no signal", "fault = spdif_no_signal\n", "    SPDIF Automated Test. Error: Code 0x30", "No SPDIF detected!"},
    };
    for (const Case& c : cases) {
        RunResult r = run("zelaudio", {"-nw", "7"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.detail)) << c.name << "\n" << r.out;
        if (c.printed != nullptr) {
            EXPECT_TRUE(r.has_line(c.printed)) << c.name << "\n" << r.out;
        }
    }
    // With `debug` the error waits for a key.
    RunResult r = run("zelaudio", {"-nw", "-debug", "7"}, "fault = no_spdif_receiver\n");
    // No key is scripted here, so the wait itself ends the run with 4. The next run supplies a
    // key, gets past the wait and ends with the ordinary failure code 1.
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    EXPECT_TRUE(r.has_line("***ERROR: Code 0x10")) << r.out;
    EXPECT_TRUE(r.has_line("Press any key to continue...")) << r.out;
    r = run("zelaudio", {"-nw", "-debug", "7"}, "fault = no_spdif_receiver\nkeys = x\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
}

// The test runs unattended: a data file it cannot read fails it at once,
// with no key to wait for (a wait would end the run with exit code 4).
TEST_F(ZelaudioSpdif, AnUnreadableDataFileFailsWithoutWaiting) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        // Tells whether the file can be opened at all. An empty file opens and fails only when its
        // size is taken, so the message about opening must be absent for it.
        bool opens;
    } cases[] = {
        {"missing", [](const std::string&) {}, false},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
        {"empty", [](const std::string& p) { std::ofstream{p}; }, true},
    };
    for (const Case& c : cases) {
        // Clears what the set-up or the case before left behind, including the empty directory.
        // Removing a path that does not exist is not an error, so the case after "missing" works
        // too.
        std::filesystem::remove(path("spdif44k.hex"));
        c.make(path("spdif44k.hex"));
        RunResult r = run("zelaudio", {"-nw", "7"});
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.has_line("***ERROR: Cannot open \"spdif44k.hex\"!"), !c.opens) << c.name << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Failed to determine the size of spdif44k.hex file!")) << c.name << "\n" << r.out;
        EXPECT_TRUE(r.has_line("    SPDIF Automated Test. Error: Code 0x20")) << c.name << "\n" << r.out;
    }
}

// The operator's '1' passes the test only if nothing else went wrong: the underflow and the failed
// allocation end with 1 although the same key is given.
TEST_F(ZelaudioSpdif, IswearVerdicts) {
    struct Case {
        const char* name;
        std::string machine;
        int exit_code;
        const char* detail;
    } cases[] = {
        {"pass", "keys = 1\n", 0, nullptr},
        {"operator's fail", "keys = 0\n", 1, "    Audio Test Fail"},
        {"underflow", "fault = spdif_underflow\nkeys = 1\n", 1, "    spdif_port_cntl = 000800a0"},
        {"no memory", "fault = no_dpmi_memory 0x10000\nkeys = 1\n", 1, "    MEMORY ALLOCATION ERROR!"},
    };
    for (const Case& c : cases) {
        RunResult r = run("zelaudio", {"-nw", "13"}, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        if (c.detail != nullptr) {
            EXPECT_TRUE(r.has_line(c.detail)) << c.name << "\n" << r.out;
        }
    }
    // The file is removed only after the loop, because the cases above need it. Here too the key
    // '1' cannot turn the failure into a pass.
    std::filesystem::remove(path("iswear.pcm"));
    RunResult r = run("zelaudio", {"-nw", "13"}, "keys = 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line(summary(13, SWEAR, "FAIL"))) << r.out;
}

TEST_F(ZelaudioSpdif, MusicAppendsTheSpdifStatus) {
    // The earlier line shows that the program appends to the log and does not overwrite it.
    write("spdif.log", "earlier\n");
    RunResult r = run("zelaudio", {"-nw", "-injectfile", "12"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read("spdif.log"), "earlier\nspdif_port_cntl = 00080000, spdif_channel_stat = 00000000\n");
    r = run("zelaudio", {"-nw", "12"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;

    // The file has to go before a directory can take its name. The directory makes the log
    // impossible to open as a file, which is reported but does not fail the test.
    std::filesystem::remove(path("spdif.log"));
    std::filesystem::create_directory(path("spdif.log"));
    r = run("zelaudio", {"-nw", "12"}, "keys = x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("ripper read file failed")) << r.out;
}

}  // namespace
