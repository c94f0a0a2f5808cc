// quibran's memory tests end to end: fill all memory (1), AGP/PCI
// intermixed (2) and byte swap (3) on sound and faulty boards, the swap and
// refresh options and their range errors, and the production status file.
#include <string>

#include "tests/e2e/harness.h"

namespace {

std::string header(const std::string& number, const std::string& name) {
    return "[" + number + std::string(3 - number.size(), ' ') + "] " + name + std::string(21, ' ') + ": ";
}
const std::string FILL = header("1", "Fill ALL memory then read      ");
const std::string AGPPCI = header("2", "AGP/PCI read/writes intermixed ");
const std::string SWAP = header("3", "Byte swap micro+macro read     ");

using MemTestsE2e = ProgramTest;

TEST_F(MemTestsE2e, SoundBoardsPass) {
    struct Case {
        std::vector<std::string> args;
        const char* machine;
        std::string line;
        int exit_code = 0;
    } cases[] = {
        {{"1"}, "", FILL + "PASS"},
        {{"-swap1", "1"}, "", FILL + "PASS"},
        {{"-swap3", "-refresh20", "1"}, "", FILL + "PASS"},
        {{"3"}, "", SWAP + "PASS"},
        {{"3"}, "board1.memory = 16M\n", SWAP + "PASS"},
        {{"-q", "2"}, "", AGPPCI + "PASS"},
        // Skipped without AGP: alone in the run, it leaves a run that tested nothing.
        {{"2"}, "", AGPPCI + "SKIPPED", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-nw", "-nordfload"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.line + " " + c.machine);
        RunResult r = run("quibran", args, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    }
}

TEST_F(MemTestsE2e, FaultyMemoryOrNoSwapFailsTheRun) {
    struct Case {
        std::vector<std::string> args;
        const char* machine;
        std::string header;
        std::vector<std::string> detail;
    } cases[] = {
        {{"1"}, "fault = stuck_vram 0x100000 4 0x10 1\n", FILL,
         {"    ERROR: 1 read errors found", "First fail: addr[0x100000] exp[0xeec2ce0e] act[0xeec2ce1e]"}},
        // The last dword of the window (mem_size - 256 bytes).
        {{"1"}, "fault = stuck_vram 0x1FFFEFC 4 0x10 1\n", FILL,
         {"    ERROR: 1 read errors found", "First fail: addr[0x1fffefc] exp[0x540c8642] act[0x540c8652]"}},
        // A read error that has gone when the address is read again (the
        // detail line holds 100 characters).
        {{"1"}, "fault = flaky_vram 0x100000 0x10 1 1\n", FILL,
         {"    ERROR: 1 read errors found (not all reads)", "First fail: addr[0x100000] exp[0xeec2ce0e] act[0xeec"}},
        // The AGP half of the compare: a stuck bit in the upper 32M.
        {{"-q", "2"}, "board1.memory = 64M\nfault = stuck_vram 0x2000000 4 0x10 1\n", AGPPCI,
         {"    ERROR: 1 agp errors found, 0 pci errors found"}},
        {{"3"}, "fault = no_byte_swap\n", SWAP,
         {"    16-bit swap dword error : addr[00000008] wr[5139BD73] rd[395173BD]"}},
        // A 64 MB board in a 64 MB aperture: the window may grow past the
        // aperture's upper half, which is all the AGP window has.
        {{"-q", "-mem3000000", "2"}, "board1.memory = 64M\n", AGPPCI,
         {"    ERROR: window 0x3000000 bytes at offset 0x0 does not fit the AGP window (0x2000000 bytes)"}},
        // The processor reaches memory only as far as the aperture is mapped:
        // a window past the mapping is not written, and fails the test.
        {{"-fmemapsize1000000", "1"}, "", FILL,
         {"    ERROR: window 0x1ffff00 bytes at offset 0x0 does not fit the mapped memory (0x1000000 bytes)"}},
        {{"-fmemapsize1000000", "3"}, "", SWAP,
         {"    ERROR: window 0x2000000 bytes at offset 0x0 does not fit the mapped memory (0x1000000 bytes)"}},
        {{"-fmemapsize1000000", "-q", "2"}, "", AGPPCI,
         {"    ERROR: window 0x1000 bytes at offset 0x0 does not fit the AGP window (0x0 bytes)"}},
        {{"-fmemsize8000000", "1"}, "", FILL,
         {"    ERROR: window 0x7ffff00 bytes at offset 0x0 does not fit the mapped memory (0x4000000 bytes)"}},
        {{"-fmemsize8000000", "3"}, "", SWAP,
         {"    ERROR: window 0x8000000 bytes at offset 0x0 does not fit the mapped memory (0x4000000 bytes)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-nw", "-nordfload", "-e"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.detail[0]);
        RunResult r = run("quibran", args, c.machine);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.header + "FAIL")) << r.out;
        for (const std::string& line : c.detail) EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
        // The production status file names the failing test.
        write("ERRORID.TMP", "PASS\n");
        args.insert(args.begin(), "-ps");
        EXPECT_EQ(run("quibran", args, c.machine).exit_code, 1);
        EXPECT_NE(read("ERRORID.TMP"), "PASS\n");
    }
}

TEST_F(MemTestsE2e, OptionValuesOutOfRangeEndTheRunWithoutPass) {
    struct Case {
        const char* option;
        const char* message;
    } cases[] = {
        {"-swap4", "Improper swap value specified!"},
        {"-swap-1", "Improper swap value specified!"},
        {"-refresh1ff", "Improper refresh rate value specified!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        write("ERRORID.TMP", "PASS\n");
        RunResult r = run("quibran", {"-nw", "-nordfload", "-ps", c.option, "1"});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.message)) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), "");
    }
}

}  // namespace
