// quibran running the VGA memory test end to end: the verdict, the summary,
// the expanded mode line, a stuck bit in text and planar memory, the
// production status file, IDFILE.LOG and the track file.
#include <string>

#include "tests/e2e/harness.h"

namespace {

// The fixed left part of the summary row of test 4, to which a test appends the verdict it
// expects. The blanks take part in the comparison, so a change to the row's column widths breaks
// the tests that use it.
const std::string HEADER = "[4  ] VGA memory test                " + std::string(21, ' ') + ": ";
const std::string MODE_LINE = "   640 x  480 -  8 bpp ( 60 Hz): ";

class VgaMemE2e : public ProgramTest {
  protected:
    // The lines of the summary that follow the run, in order.
    void expect_summary(const RunResult& r, const std::string& chip, int passes, int repeats,
                        const std::string& verdict_line, const std::string& last) {
        // The chip name and the pass counts are joined into one string, so a single search proves
        // that these lines stand together and in this order. With 3 and 3 it holds "Test suite ran
        // 3 of 3 times."
        const std::string block = "TEST RESULT SUMMARY:\n====================\nBrix6 " + chip +
                                  " detected.\n32M video memory.\nTest suite ran " + std::to_string(passes) +
                                  " of " + std::to_string(repeats) + " times.\nChecking test status array ...\n";
        const size_t at = r.out.find(block);
        // A fatal assertion leaves only this helper, so the calling test still goes on with its
        // own checks. The verdict is sought from the block onwards, so the same text printed
        // earlier in the run does not count.
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(verdict_line, at), std::string::npos) << r.out;
        EXPECT_TRUE(r.has_line(last)) << r.out;
    }
};

TEST_F(VgaMemE2e, SoundMemoryPassesWithAndWithoutTheDualCrtcBlock) {
    struct Case {
        const char* machine;
        const char* chip;
    } cases[] = {{"", "BA"}, {"board1.device = HA\n", "HA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        RunResult r = run("quibran", {"-nw", "-nordfload", "4"}, c.machine);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        expect_summary(r, c.chip, 1, 1, HEADER + "PASS\n", "No failures detected.");
        EXPECT_FALSE(r.has_line(MODE_LINE + "TEST PASSED")) << "mode lines only with -e";
    }
}

TEST_F(VgaMemE2e, SuiteRepeatsAndTheExpandedModeLine) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-e", "-r3", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_summary(r, "BA", 3, 3, HEADER + "PASS\n" + MODE_LINE + "TEST PASSED\n", "No failures detected.");
}

// A bit stuck at 1 shows only where the pattern writes a 0. In the last case 1c7181f4 has bit 0
// clear and reads back as 1c7181f5; its address lies F230h, or 62000 bytes, above A0000h.
TEST_F(VgaMemE2e, AStuckBitInTextOrPlanarMemoryFailsTheRun) {
    struct Case {
        const char* fault;
        const char* detail;
    } cases[] = {
        {"fault = stuck_vga 0xB8000 4 0x1 1\n",
         "    dword 1st pass error: mode[3] page[0] addr[000b8000] wr[00000000] rd[00000001]"},
        {"fault = stuck_vga 0xA0000 4 0x100 1\n",
         "    dword 1st pass error: mode[10] page[0] map[0] addr[000a0000] wr[00000000] rd[00000100]"},
        // Past the planar pages' 28000 bytes: only the linear mode 13h reaches it.
        {"fault = stuck_vga 0xAF230 4 0x1 1\n",
         "    dword 1st pass error: mode[13] page[0] addr[000af230] wr[1c7181f4] rd[1c7181f5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        RunResult r = run("quibran", {"-nw", "-nordfload", "-e", "4"}, c.fault);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        // The verdict, error ID, mode line and detail form one string, so they must follow each
        // other without a line between them.
        expect_summary(r, "BA", 1, 1,
                       HEADER + "FAIL\n    Error ID 0VG010\n" + MODE_LINE + "TEST FAILURE\n" + c.detail + "\n",
                       "Failure detected.");
    }
}

TEST_F(VgaMemE2e, ProductionStatusGetsTheErrorIdOfTheFailure) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-ps", "4"}, "fault = stuck_vga 0xB8000 4 0x1 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Without -e no mode line comes between the error ID and the closing line, and this unbroken
    // string checks that too.
    EXPECT_NE(r.out.find(HEADER + "FAIL\n    Error ID 0VG010\nFailure detected.\n"), std::string::npos) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "0VG010\n");
}

TEST_F(VgaMemE2e, IdfileLinesWithTimeAndInTheNoRunForm) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-idf", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string timed = read("IDFILE.LOG");
    // The measured time can differ from run to run, so only the length of the line, its first 39
    // characters and the presence of a decimal point are checked.
    ASSERT_EQ(timed.size(), std::string("0VG010 VGA memory test                    0.22\n").size()) << timed;
    EXPECT_EQ(timed.substr(0, 39), "0VG010 VGA memory test                 ");
    EXPECT_NE(timed.find('.'), std::string::npos);

    // The no-run form skips the test: a run that tested nothing ends with 1.
    r = run("quibran", {"-nw", "-nordfload", "-idf!", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // The second run appends to the log that the first one left in the same directory, so the
    // timed line must still be there unchanged.
    EXPECT_EQ(read("IDFILE.LOG"), timed + "0VG010 VGA memory test                 N/A\n");
    expect_summary(r, "BA", 1, 1, HEADER + "SKIPPED\n", "No failures detected.");
}

TEST_F(VgaMemE2e, TheTrackFileFollowsTheRun) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-track:trk.txt", "4"}, "start_time = 08:30:00\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("trackfile: trk.txt")) << r.out;
    // The machine's start_time makes the time stamp predictable, which allows the whole file to be
    // compared.
    EXPECT_EQ(read("trk.txt"), "Running QUIBRAN\n0VG010: Test#004 - 08:30:00\n");
}

TEST_F(VgaMemE2e, SelectionsThatLeaveNothingToRun) {
    // Both lists select test 4 and take it out again, the first by its number and the second by a
    // name.
    for (auto args : {std::vector<std::string>{"-nw", "-nordfload", "4", "^4"},
                      std::vector<std::string>{"-nw", "-nordfload", "4", "^VgaMaDr"}}) {
        RunResult r = run("quibran", args);
        EXPECT_EQ(r.exit_code, 1) << r.err;  // a run that tested nothing
        expect_summary(r, "BA", 1, 1, "No tests were run.\n", "No failures detected.");
        EXPECT_EQ(r.out.find("[4  ]"), std::string::npos) << r.out;
    }
}

}  // namespace
