// quibran's start-up: adapter detection and aperture opening on good and
// faulty simulated boards, with their messages, error ids and exit codes.
#include <algorithm>

#include "tests/e2e/harness.h"

namespace {
// Adds one helper to ProgramTest, so a test can pin the exact end of the output without depending
// on the lines printed before it.
class StartupFailure : public ProgramTest {
  protected:
    // The lines from the first one equal to `first` to the end of stdout.
    static std::vector<std::string> from(const RunResult& r, const std::string& first) {
        // Both iterators must come from one vector, hence the local copy. If no line equals
        // `first`, find gives end() and the result is empty, so a missing message shows up as a
        // mismatch in the caller's comparison.
        std::vector<std::string> l = r.lines();
        auto it = std::find(l.begin(), l.end(), first);
        return std::vector<std::string>(it, l.end());
    }
};

// A run that starts without a selection shows the test menu; these keys
// leave it at once.  A start-up that went well then reaches the summary,
// and the run, which tested nothing, ends with 1.
const char* const LEAVE_MENU = "keys = 0 ENTER\n";
// A failed start and a good start that ran no test both exit with 1, so this line, not the exit
// code, shows that start-up got through.
const char* const NOTHING_RUN = "No tests were run.";

// Twelve fields and the closing empty line, 13 entries in all; the 13u in DetectionFailuresTable
// counts the same dump. With no adapter found, each field is still zero.
const std::vector<std::string> EMPTY_DETECT_DUMP = {
    "DEBUG: pcidevices    = 0", "DEBUG: bn            = 00", "DEBUG: dn            = 00",
    "DEBUG: rom_seg       = 0000", "DEBUG: io_base       = 0000", "DEBUG: instance      = 0",
    "DEBUG: rom_instance  = 0", "DEBUG: chip_type     = 0000", "DEBUG: chip_version  = 0",
    "DEBUG: chip_foundary = 0", "DEBUG: chip_minor    = 0", "DEBUG: WinDetectFlag = 0", "",
};

TEST_F(StartupFailure, NoAdapterOfTheMaker) {
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload"}, "fault = no_adapter\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Comparing the whole tail with a single line also proves that nothing follows the message
    // when -debug is absent.
    EXPECT_EQ(from(r, "This program requires an ZEL Brix6 based video adapter."),
              std::vector<std::string>{"This program requires an ZEL Brix6 based video adapter."});
    EXPECT_FALSE(r.has_line("detect(): Step 1 failed."));
    ASSERT_TRUE(exists("ERRORID.TMP"));
    // Only the six-character id at the start is pinned; the rest of the file may vary.
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB00X");

    r = run("quibran", {"-nw", "-ps", "-nordfload", "-debug"}, "fault = no_adapter\n");
    EXPECT_EQ(r.exit_code, 1);
    std::vector<std::string> want = {"detect(): Step 1 failed.", "detect(): Valid ZEL devices not found.",
                                     "This program requires an ZEL Brix6 based video adapter."};
    // Under -debug the order is step lines, message, then dump, so the dump is appended last.
    want.insert(want.end(), EMPTY_DETECT_DUMP.begin(), EMPTY_DETECT_DUMP.end());
    EXPECT_EQ(from(r, "detect(): Step 1 failed."), want);
}

TEST_F(StartupFailure, DetectionFailuresTable) {
    struct Case {
        const char* machine;
        std::vector<std::string> steps;
    } cases[] = {
        {"board1.rom = none\n", {"detect(): Step 2 failed.", "detect(): Valid ROM segment not found."}},
        {"fault = bad_rom\n", {"detect(): Step 2 failed.", "detect(): Valid ROM segment not found."}},
        {"fault = stuck_register board1 0x10\n", {"detect(): Step 4 failed.", "detect(): Register test failed."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        RunResult r = run("quibran", {"-nw", "-nordfload", "-debug"}, k.machine);
        EXPECT_EQ(r.exit_code, 1);
        // Two step lines, the message and the 13-line dump make 16. Only the length is checked,
        // because the dump's values can depend on how far detection got.
        EXPECT_EQ(from(r, k.steps[0]).size(), 2u + 1u + 13u);
        EXPECT_EQ(from(r, k.steps[1]).front(), k.steps[1]);
        EXPECT_TRUE(r.has_line("This program requires an ZEL Brix6 based video adapter."));
    }
}

TEST_F(StartupFailure, StuckScratchRegisterAndItsSkip) {
    const char* stuck = "fault = stuck_register board1 0x10\n";
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload"}, stuck);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.has_line("This program requires an ZEL Brix6 based video adapter."));
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB00X");

    // The same stuck register stops detection at step 4 in the table above; with -fregtest the
    // start goes on to the menu, so this run needs the keys that leave it.
    r = run("quibran", {"-nw", "-nordfload", "-fregtest"}, std::string(stuck).append(LEAVE_MENU));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(r.has_line(NOTHING_RUN)) << r.out;
    EXPECT_FALSE(r.has_line("This program requires an ZEL Brix6 based video adapter."));
    EXPECT_FALSE(r.has_line("Error initializing Brix6 aperture."));
}

// The bare dpmi_map_fail is reported for the register mapping. Limited to 0xC0000000-0xCFFFFFFF it
// spares the registers, which the normal dump below shows at B0000000, and hits the memory
// aperture at C0000000.
TEST_F(StartupFailure, ApertureFailuresTable) {
    struct Case {
        const char* machine;
        const char* reason;
        const char* id;
    } cases[] = {
        {"board1.reg_bar = no\n", "No register aperture available.", "0TB00Y"},
        {"fault = dpmi_map_fail\n", "DPMI register aperture mapping call failed.", "0TB0AC"},
        {"fault = dpmi_map_fail 0xC0000000 0xCFFFFFFF\n", "DPMI memory aperture mapping call failed.", "0TB0AD"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        RunResult r = run("quibran", {"-nw", "-ps", "-nordfload"}, k.machine);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(from(r, "Error initializing Brix6 aperture."),
                  (std::vector<std::string>{"Error initializing Brix6 aperture.", k.reason}));
        EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), k.id);
    }
    // With debug the aperture dump follows the reason.
    RunResult r = run("quibran", {"-nw", "-nordfload", "-debug"}, "board1.reg_bar = no\n");
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<std::string> tail = from(r, "Error initializing Brix6 aperture.");
    // Message and reason, then eight aperture fields and an empty line. The assert stops the test
    // before tail is indexed.
    ASSERT_EQ(tail.size(), 2u + 9u);
    EXPECT_EQ(tail[2], "DEBUG: mem_size        = 02000000");
    EXPECT_EQ(tail[3], "DEBUG: reg_0_base      = 00000000");
    // The second register base is the first plus 0x10000, so with no register aperture it reads
    // 00010000 rather than zero.
    EXPECT_EQ(tail[4], "DEBUG: reg_1_base      = 00010000");
}

TEST_F(StartupFailure, ErrorWaitsForTheOneKeyUnlessNw) {
    // Without -nw the error prompts for a key; the script supplies an x ahead of the 1 that the
    // prompt names.
    RunResult r = run("quibran", {"-nordfload"}, "fault = no_adapter\nkeys = x 1\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.has_line("Press '1' key to continue ..."));
}

TEST_F(StartupFailure, NormalStartShowsTheBoardInTheDumps) {
    // The settings can be traced in the dump: 16M is 01000000 hex, and PB appears as 5042, the
    // ASCII codes of its two letters. The second memory base, C4000000, is C0000000 plus the
    // aperture size 04000000.
    RunResult r = run("quibran", {"-nw", "-nordfload", "-debug"},
                      std::string("board1.memory = 16M\nboard1.device = PB\n").append(LEAVE_MENU));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(r.has_line(NOTHING_RUN)) << r.out;
    const std::vector<std::string> dumps = from(r, "DEBUG: pcidevices    = 1");
    const std::vector<std::string> want = {
        "DEBUG: pcidevices    = 1",
        "DEBUG: bn            = 00",
        "DEBUG: dn            = 68",
        "DEBUG: rom_seg       = C0000",
        "DEBUG: io_base       = C000",
        "DEBUG: instance      = 0",
        "DEBUG: rom_instance  = 0",
        "DEBUG: chip_type     = 5042",
        "DEBUG: chip_version  = 0",
        "DEBUG: chip_foundary = 0",
        "DEBUG: chip_minor    = 0",
        "DEBUG: WinDetectFlag = 0",
        "",
        "DEBUG: mem_size        = 01000000",
        "DEBUG: reg_0_base      = B0000000",
        "DEBUG: reg_1_base      = B0010000",
        "DEBUG: reg_aper_size   = 00010000",
        "DEBUG: mem_0_base      = C0000000",
        "DEBUG: mem_1_base      = C4000000",
        "DEBUG: mem_aper_size   = 04000000",
        "DEBUG: agp_aper_offset = 01000000",
        "",
    };
    // Output continues after the two dumps, so only a prefix is compared; the assert keeps begin()
    // + want.size() within the vector.
    ASSERT_GE(dumps.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(dumps.begin(), dumps.begin() + static_cast<long>(want.size())), want);
}

TEST_F(StartupFailure, NoromRunsWithoutTheVideoBios) {
    // The same board without a ROM fails detection at step 2 in DetectionFailuresTable; here
    // -norom lets it reach the menu.
    RunResult r = run("quibran", {"-nw", "-nordfload", "-norom", "-noinstmodes"},
                      std::string("board1.rom = none\n").append(LEAVE_MENU));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(r.has_line(NOTHING_RUN)) << r.out;
    EXPECT_FALSE(r.has_line("This program requires an ZEL Brix6 based video adapter."));
    EXPECT_FALSE(r.has_line("Error initializing Brix6 aperture."));
}
}  // namespace
