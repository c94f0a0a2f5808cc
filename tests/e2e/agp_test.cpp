// quibran with AGP: no bridge, a configured AGP 3.x pair with its rate in
// the error IDs, rates and sizes the hardware refuses, the known-chipset
// listing of `fhb`, and Fast Write at either end.
#include <algorithm>

#include "tests/e2e/harness.h"

namespace {

// An AGP 3.x bridge of 4x in front of an 8x board, aperture 64 MB.
const std::string AGP3_BOARD8X =
    "agp_bridge = yes\n"
    "agp_bridge_rate = 4x\n"
    "board1.bus = 1\n"
    "board1.agp_rate = 8x\n";

// The helpers look only at how an output line begins, for lines whose remainder varies or should
// not matter. Both work on the captured output of a finished run, so one test can query several
// runs independently.
class AgpE2e : public ProgramTest {
  protected:
    // rfind with position 0 can match only at the start of the line, so it tests a prefix without
    // searching the rest. An empty prefix matches any line, and a run without output gives false.
    static bool has_prefix(const RunResult& r, const std::string& prefix) {
        const std::vector<std::string> l = r.lines();
        return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    // Counts matching lines, not occurrences within a line. The cast turns the iterator difference
    // type into int, so that callers can compare the result with a plain literal.
    static int count_prefix(const RunResult& r, const std::string& prefix) {
        const std::vector<std::string> l = r.lines();
        return static_cast<int>(
            std::count_if(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
};

// No machine text is passed here, so the machine has no bridge to detect and both detect flags
// must read 0.
TEST_F(AgpE2e, WithoutAnAgpBridgeTheRunEndsWithTheNoAgpError) {
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-agp", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    for (const char* line : {"AGP support enabled ...", "Error: AGP support is not available.", "Master detect = 0",
                             "Target detect = 0"})
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
    // Only the first six characters are compared, so text after the code may change freely. The
    // leading 0 is the FB/PCI digit of the prefix table that a configured run prints.
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB0AS");
}

// The 4x bridge limits the 8x board, so 4X is expected. The sizes agree with each other: 00000400
// is 1024 GART entries, and at 4 KB a page they map the 4 MB window, which is smaller than the 64
// MB aperture.
TEST_F(AgpE2e, AConfiguredPairRunsAtTheCommonRateWithItsBusDigit) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-agp4x", "-nl"}, AGP3_BOARD8X);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* line :
         {"Configuring AGP subsystem for AGP3.5 compliant chipset ...", "AGP configuration successful ...",
          "  AGP system size     = 64MB", "  AGP window size     = 4MB", "  AGP window address  = E0000000",
          "  AGP gart entries    = 00000400", "  sba                 = ON", "  rate                = 4X",
          "  AGP_BASE            = E0000000",
          "Error ID prefix codes: 0=FB/PCI , 1=AGP1X , 2=AGP2X , 4=AGP4X*, 8=AGP8X "})
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
    // The ID at the end of the listing begins with 4, the digit the prefix table marks with an
    // asterisk for AGP4X.
    EXPECT_TRUE(r.has_line("1    Fill ALL memory then read        tmemfull                4TB021")) << r.out;
    // The target rate gets its own line when it is set apart from the master's, as the -tagp4x
    // case of the next test shows.
    EXPECT_FALSE(has_prefix(r, "  target rate"));
}

// The rate fields are hexadecimal sums of the supported rates: 0C is 8 + 4 for the board, 04 is 4
// alone for the bridge. Asking for 8x therefore fails, and so does a ceiling of 2x, because the
// bridge offers nothing that low. Forcing with "!" still prints the mismatch but continues, while
// a separate 4x target leaves no mismatch to report.
TEST_F(AgpE2e, RatesTheHardwareRefusesFailUnlessForced) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit_code;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"8x against a 4x bridge",
         {"-agp8x", "-nl"},
         1,
         {"Error: AGP rates do not agree with hardware.", "Master mode 3, rate = 0C", "Target mode 3, rate = 04"},
         {"AGP configuration successful ..."}},
        {"8x forced",
         {"-agp8x!", "-nl"},
         0,
         {"Error: AGP rates do not agree with hardware.", "Master mode 3, rate = 0C", "Target mode 3, rate = 04",
          "AGP rate force flag enabled - error ignored ...", "AGP configuration successful ...",
          "  rate                = 8X"},
         {}},
        {"8x forced on the master, the target at 4x",
         {"-agp8x!", "-tagp4x", "-nl"},
         0,
         {"  rate                = 8X", "  target rate         = 4X", "AGP configuration successful ..."},
         {"Error: AGP rates do not agree with hardware."}},
        {"no rate: the highest both ends have", {"-agp", "-nl"}, 0, {"  rate                = 4X"}, {}},
        {"the highest lowered by agpmax", {"-agp", "-agpmax2x", "-nl"}, 1, {"Target mode 3, rate = 04"}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = {"-nw", "-ps", "-nordfload"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        RunResult r = run("quibran", args, AGP3_BOARD8X);
        EXPECT_EQ(r.exit_code, k.exit_code) << r.out << r.err;
        for (const std::string& line : k.present) EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
        for (const std::string& line : k.absent) EXPECT_FALSE(r.has_line(line)) << line << "\n" << r.out;
        // The ID is checked for failing cases only; the forced case prints the same error text yet
        // exits with 0.
        if (k.exit_code == 1) {
            EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB0AV");
        }
    }
}

// The parser's default idle clock follows the host bridge: 0x20 on the
// Intel i850, else 2; `agpmic:` sets it.
TEST_F(AgpE2e, TheIdleClockFollowsTheHostBridge) {
    struct Case {
        const char* name;
        std::string machine;
        std::vector<std::string> extra;
        // The idle clock sits in the low digits of this value, on top of a constant 800: 800 + 2
        // gives 802, 800 + 20 gives 820, and agpmic:7 gives 807, all in hexadecimal.
        const char* cntl;
    } cases[] = {
        {"AGP 3.x bridge", AGP3_BOARD8X, {}, "  AGP_CNTL            = 00000802"},
        {"Intel i850", "agp_bridge = yes\nagp_chipset = i850\nboard1.bus = 1\n", {},
         "  AGP_CNTL            = 00000820"},
        {"agpmic:7", AGP3_BOARD8X, {"-agpmic:7"}, "  AGP_CNTL            = 00000807"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = {"-nw", "-nordfload", "-agp", "-nl"};
        args.insert(args.end(), k.extra.begin(), k.extra.end());
        RunResult r = run("quibran", args, k.machine);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(r.has_line(k.cntl)) << r.out;
    }
    // The loop checks only the register value, so this run confirms that the i850 was recognised
    // by name and not handled as a generic AGP3.5 bridge.
    RunResult r = run("quibran", {"-nw", "-nordfload", "-agp", "-nl"},
                      "agp_bridge = yes\nagp_chipset = i850\nboard1.bus = 1\n");
    EXPECT_TRUE(r.has_line("Configuring AGP subsystem for Intel i850 (P4) chipset ...")) << r.out;
}

// 256 MB is asked of the default 64 MB aperture. The size option alone, without -agp, is enough to
// reach this check.
TEST_F(AgpE2e, ARequestedSizeAboveTheBridgesApertureIsRefused) {
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-agpsize256", "-nl"}, AGP3_BOARD8X);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    for (const char* line : {"Error: Requested AGP size is larger than system AGP size.", "Requested size = 256MB",
                             "System size    = 64MB"})
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 6), "0TB0AT");

    // The size of the bridge itself is accepted.
    r = run("quibran", {"-nw", "-nordfload", "-agpsize16", "-nl"}, AGP3_BOARD8X + "agp_aperture = 16M\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The request replaces the 4 MB window of the runs that give no size. With 16 MB asked of 16
    // MB, this pins the boundary: equal is accepted, only larger is refused.
    EXPECT_TRUE(r.has_line("  AGP window size     = 16MB")) << r.out;
}

TEST_F(AgpE2e, ARunWithTestsShowsTheAgpSizesInItsSummary) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-agp", "4"}, AGP3_BOARD8X);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // These summary lines have no padding before the equals sign, so the similar lines of the
    // configuration listing cannot satisfy them.
    EXPECT_TRUE(r.has_line("AGP system size = 64MB")) << r.out;
    EXPECT_TRUE(r.has_line("AGP window size = 4MB")) << r.out;
}

TEST_F(AgpE2e, FhbWithoutOptionsListsTheKnownChipsets) {
    RunResult r = run("quibran", {"-nw", "-fhb"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    // The count is exact, so adding or removing a known chipset means changing this number too.
    // The exit code is 1 although the listing is complete.
    EXPECT_EQ(count_prefix(r, "Chipset: "), 61) << r.out;
    EXPECT_TRUE(r.has_line("Chipset: Intel 440LX         , pmcode = 0.")) << r.out;
    EXPECT_TRUE(r.has_line("Chipset: Intel Montara       , pmcode = 60.")) << r.out;
    EXPECT_TRUE(r.has_line("Error: FHB flag has no options.")) << r.out;
}

TEST_F(AgpE2e, FastWriteThatCannotBeSetUpFailsTheRun) {
    // Seeding the file with PASS lets the later inequality prove that the failed run did not leave
    // an old result in place.
    write("ERRORID.TMP", "PASS\n");
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload", "-fw", "4"}, AGP3_BOARD8X + "board1.agp_fw = yes\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Error: Fast Write not supported!")) << r.out;
    EXPECT_TRUE(r.has_line("No tests were run.")) << r.out;
    EXPECT_TRUE(r.has_line("Failure detected.")) << r.out;
    EXPECT_NE(read("ERRORID.TMP"), "PASS\n");

    // Without `nw` the driver asks for '1' after the error, and the exit
    // routine of the failed run asks once more.
    r = run("quibran", {"-ps", "-nordfload", "-fw", "4"}, AGP3_BOARD8X + "keys = 1 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count_prefix(r, "Press '1' key to continue ..."), 2) << r.out;

    // With Fast Write enabled on the bridge as well as the board, the same options succeed; the
    // first run had it on the board alone.
    r = run("quibran", {"-nw", "-ps", "-nordfload", "-fw", "4"},
            AGP3_BOARD8X + "agp_bridge_fw = yes\nboard1.agp_fw = yes\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(r.has_line("Error: Fast Write not supported!")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
}

}  // namespace
