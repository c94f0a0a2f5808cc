// quibran with the command processor: a ring in PCI memory without bus
// mastering, with and without `bmchkskip`, a ring at the top of video
// memory, and one too large for video memory.
#include "tests/e2e/harness.h"

namespace {

class Pm4E2e : public ProgramTest {};

TEST_F(Pm4E2e, APciRingWithoutBusMasteringFailsUnlessTheCheckIsSkipped) {
    // Both runs get this same machine, so only the option makes their outcomes differ.
    const std::string no_bm = "board1.bus_master = no\n";
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-pm4", "4"}, no_bm);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    for (const char* line : {"PM4 mode flag enabled ...", "Allocating PM4 resources for PCI ...",
                             "Error: PM4 in PCI space requires bus mastering, which is disabled."})
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
    EXPECT_FALSE(r.has_line("PM4 configuration successful ..."));
    // Only the leading six-character ID is compared, so text after it cannot fail the check.
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB0AR");

    r = run("quibran", {"-nw", "-nordfload", "-bmchkskip", "-pm4", "4"}, no_bm);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The option does not silence the check: the error line still appears, but the run configures
    // PM4 and exits 0.
    EXPECT_TRUE(r.has_line("Error: PM4 in PCI space requires bus mastering, which is disabled.")) << r.out;
    EXPECT_TRUE(r.has_line("PM4 configuration successful ...")) << r.out;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
}

TEST_F(Pm4E2e, ARingInVideoMemoryTakesItsTop) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-pm4infb", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The default board has 32 MB and the ring takes 00100000h bytes, 1 MB, which leaves the 31M
    // expected here.
    for (const char* line : {"Allocating PM4 resources for Frame Buffer ...", "PM4 configuration successful ...",
                             "  PM4 ring buffer mem size (in bytes) = 00100000",
                             "  PM4 init and microcode load done.", "31M video memory."})
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;

    // 2000000h is 32 MB, the largest size the option accepts, so the refusal comes from the
    // allocation: the buffer needs 4000h bytes more than the whole video memory.
    r = run("quibran", {"-nw", "-ps", "-nordfload", "-pm4infb", "-pm4memsize2000000", "-pm4userptr", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Error: PM4 buffer (02004000h bytes) does not fit in video memory (02000000h bytes)."))
        << r.out << r.err;
    // A missing bus master gives this ID too, so the message above tells the failures apart.
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB0AR");
}

}  // namespace
