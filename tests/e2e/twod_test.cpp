// quibran's 2D engine tests end to end: lines (5), host data (6) and the
// moving blit (7) pass against the shipped reference data, really compare
// (they fail against zeros), and each engine fault makes one of them fail.
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using TwoDE2e = ProgramTest;

// The summary line of a test: "[n  ] name ... : RESULT".
bool summary(const RunResult& r, const std::string& number, const std::string& result) {
    const std::string head = "[" + number + std::string(3 - number.size(), ' ') + "] ";
    for (const std::string& l : r.lines())
        if (l.rfind(head, 0) == 0 && l.size() >= result.size() &&
            l.compare(l.size() - result.size(), result.size(), result) == 0)
            return true;
    return false;
}
bool has_prefix(const RunResult& r, const std::string& prefix) {
    for (const std::string& l : r.lines())
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST_F(TwoDE2e, AllThreePassAgainstTheShippedReferenceData) {
    RunResult r = run("quibran", {"-nw", "5", "6", "7"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* n : {"5", "6", "7"}) EXPECT_TRUE(summary(r, n, ": PASS")) << n << "\n" << r.out;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
}

// With the command processor configured (its ring in video memory or in
// PCI memory, its microcode loaded) the 2D tests still draw the same frames.
TEST_F(TwoDE2e, AllThreePassWithTheCommandProcessorConfigured) {
    for (const char* placement : {"-pm4infb", "-pm4"}) {
        SCOPED_TRACE(placement);
        RunResult r = run("quibran", {"-nw", placement, "5", "6", "7"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(r.has_line("  PM4 init and microcode load done.")) << r.out;
        for (const char* n : {"5", "6", "7"}) EXPECT_TRUE(summary(r, n, ": PASS")) << n << "\n" << r.out;
    }
}

// The 2D tests draw through the command processor when it is configured:
// a frozen one makes the run end in the FIFO time-out instead of passing.
TEST_F(TwoDE2e, AFrozenCommandProcessorStopsTheLineTest) {
    RunResult r = run("quibran", {"-nw", "-ps", "-pm4infb", "-timeout:3", "5"}, "fault = cp_frozen\n");
    EXPECT_NE(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(summary(r, "5", ": PASS")) << r.out;
    EXPECT_FALSE(r.has_line("No failures detected.")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP").find("PASS"), std::string::npos);
}

// With `agp` every move is repeated through AGP memory and copied back, so
// the frame comes out as without it; an engine that could not reach AGP
// memory would copy back nothing.
TEST_F(TwoDE2e, MovingBlitThroughAgpMemoryPasses) {
    RunResult r =
        run("quibran", {"-nw", "-agp", "7"}, "agp_bridge = yes\nagp_chipset = i850\nboard1.bus = 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(summary(r, "7", ": PASS")) << r.out;
}

// With `tile` the set-up tiles each mode and puts the tiling back after it;
// the simulated adapter keeps its layouts linear, so the frames and their
// checksums are those of the untiled run.
TEST_F(TwoDE2e, TiledModesPassAsUntiledOnes) {
    RunResult r = run("quibran", {"-nw", "-tile", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Memory tile flag enabled ...")) << r.out;
    EXPECT_TRUE(summary(r, "5", ": PASS")) << r.out;
}

TEST_F(TwoDE2e, ZeroReferenceDataFails) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "5"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("    Error ID 0TR010")) << r.out;
    EXPECT_TRUE(r.has_line("   640 x  480 - 16 bpp ( 75 Hz): TEST FAILURE")) << r.out;
    EXPECT_TRUE(has_prefix(r, "    Expected checksum [00000000h], Read [")) << r.out;
    EXPECT_FALSE(summary(r, "5", ": PASS")) << r.out;
}

// Each fault of the engine shows in the test that draws with what it spoils.
TEST_F(TwoDE2e, EngineFaultsFailTheTests) {
    struct Case {
        const char* machine;
        std::vector<std::string> failing;
    } cases[] = {
        // The moving blit inverts its window an even number of times and
        // comes back whole; the host-data cells show the fault.
        {"fault = rop_wrong 0xCC\n", {"6"}},
        {"fault = blit_no_direction\n", {"7"}},
        {"fault = engine_stuck_bit 0x00010000 1\n", {"5", "6", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        RunResult r = run("quibran", {"-nw", "5", "6", "7"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        for (const std::string& n : c.failing) EXPECT_TRUE(summary(r, n, ": FAIL")) << n << "\n" << r.out;
        EXPECT_TRUE(has_prefix(r, "    Expected checksum [")) << r.out;
        EXPECT_TRUE(r.has_line("Failure detected.")) << r.out;
    }
}

}  // namespace
