// quibran's FIFO time-out: a hung engine in the 2D set-up's idle wait ends
// the run with the time-out report, the summary and exit code 1; the
// contiguous work buffer's messages; write combining on the simulated CPU.
#include <algorithm>

#include "tests/e2e/harness.h"

namespace {
class FifoTimeout : public ProgramTest {
  protected:
    // The lines from the first one equal to `first`, `count` of them.
    static std::vector<std::string> from(const RunResult& r, const std::string& first, size_t count) {
        std::vector<std::string> l = r.lines();
        auto it = std::find(l.begin(), l.end(), first);
        const size_t left = static_cast<size_t>(l.end() - it);
        return std::vector<std::string>(it, it + static_cast<long>(std::min(count, left)));
    }
};

const std::vector<std::string> REPORT = {
    "QUIBRAN application terminated due to FIFO timeout error.",
    "Current test  : Line slopes/dir/P/solid        ",
    "FIFO Function : FIFO_waitforidle()",
    "RBBM_STATUS      : 80000000",
    "CP_STAT(?)       : 80000000",
    "   Gui_fifocnt     = 0000h, PM4_fifocnt     = 0000h",
};

TEST_F(FifoTimeout, AHungEngineInTheTwoDSetUpEndsTheRunWithTheReport) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-timeout:3", "-log", "5"}, "fault = engine_busy\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(from(r, REPORT[0], REPORT.size()), REPORT) << r.out;
    EXPECT_TRUE(r.has_line("Failure detected.")) << r.out;
    EXPECT_FALSE(r.has_line("No failures detected."));
    EXPECT_TRUE(r.has_line("   Gui_active      = 1")) << r.out;
    // The wait timed out in the test's set-up: the mode timed out, and the
    // test is listed as failed, not as not executed.
    EXPECT_TRUE(r.has_line("[5  ] Line slopes/dir/P/solid        " + std::string(21, ' ') + ": FAIL")) << r.out;
    EXPECT_FALSE(r.has_line("[5  ] Line slopes/dir/P/solid        " + std::string(21, ' ') + ": TEST NOT EXECUTED"));
    // The report goes to the log as well.
    const std::string log = read("QUIBRAN.LOG");
    for (const std::string& line : REPORT) EXPECT_NE(log.find(line + "\n"), std::string::npos) << line;

    // With `tdbw` the debugger is asked for, but it stays disabled without
    // `reenabledbw`: the report follows at once.
    r = run("quibran", {"-nw", "-nordfload", "-tdbw", "-timeout:3", "5"}, "fault = engine_busy\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(from(r, REPORT[0], REPORT.size()), REPORT) << r.out;

    // The production status names the test.
    write("ERRORID.TMP", "PASS\n");
    r = run("quibran", {"-nw", "-ps", "-nordfload", "-timeout:3", "5"}, "fault = engine_busy\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(read("ERRORID.TMP"), "0TR010\n");

    // A sound engine passes the same wait with the time-out armed.
    r = run("quibran", {"-nw", "-t", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(r.has_line(REPORT[0]));
    EXPECT_TRUE(r.has_line("No failures detected."));
}

// Without a time-out the wait spins; on an engine that never goes idle it
// gives up with the library's assertion instead of hanging.
TEST_F(FifoTimeout, WithoutATimeOutAHungEngineEndsWithAnAssertion) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "5"}, "fault = engine_busy\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("Assertion failed: engine wait ended"), std::string::npos) << r.err;
    EXPECT_FALSE(r.has_line(REPORT[0]));
}

// The work buffer is contiguous memory above 64M when the XMS driver
// reports it, else a DPMI block with the reason on the screen.
TEST_F(FifoTimeout, TheWorkBufferSaysWhereItComesFrom) {
    struct Case {
        const char* machine;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"Top of extended memory in bytes = 08000000"}},
        {"xms_free = 16M\n", {"Top of extended memory in bytes = 05000000"}},
        {"xms = no\n", {"No XMS driver found. Using DPMI ..."}},
        {"fault = no_dos_memory\n",
         {"Top of extended memory in bytes = 04000000", "Not enough memory. Using DPMI ...",
          "Error: Can't retrieve available installed modes list."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        RunResult r = run("quibran", {"-nw", "-nordfload", "-nl"}, k.machine);
        EXPECT_EQ(from(r, k.lines[0], k.lines.size()), k.lines) << r.out;
    }
    // With skipnd4g the buffer is a DPMI block without a word about it.
    RunResult r = run("quibran", {"-nw", "-nordfload", "-skipnd4g", "-nl"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.has_line("Skipping ND4G ..."));
    EXPECT_EQ(r.out.find("Top of extended memory"), std::string::npos);
}

TEST_F(FifoTimeout, ChkemmRefusesAnExpandedMemoryManager) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-chkemm", "-nl"}, "emm = yes\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.has_line("Error: An Expanded Memory Manager such as EMM386.EXE is installed.")) << r.out;
    r = run("quibran", {"-nw", "-nordfload", "-chkemm", "-nl"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// `wc` makes the frame buffer write-combining in the lowest free MTRR pair.
TEST_F(FifoTimeout, WriteCombiningPrintsThePairItTook) {
    RunResult r = run("quibran", {"-nw", "-wc", "-debug", "5"}, "mtrr_used = 2\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> want = {"mtrr_cpu_vendor GenuineIntel", "mtrr_index 00000204",
                                           "mtrr_base0 C0000001",          "mtrr_base1 00000000",
                                           "mtrr_mask0 FE000000",          "mtrr_mask1 0000000F"};
    EXPECT_EQ(from(r, want[0], want.size()), want) << r.out;
}
}  // namespace
