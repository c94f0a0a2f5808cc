// quibran's mode list (ml), test list (nl) and the installed-mode query at
// start-up, run end to end on the simulated PC.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using ModeList = ProgramTest;

namespace {
// The lines after the one that equals `first` (inclusive).
std::vector<std::string> from_line(const RunResult& r, const std::string& first) {
    std::vector<std::string> all = r.lines(), out;
    bool on = false;
    for (const std::string& l : all) {
        if (l == first) on = true;
        if (on) out.push_back(l);
    }
    return out;
}

// One line of the ml listing: "%4d x %4d - %2d<variant> bpp (%3d Hz): <kind>".
struct ModeLine {
    int x = 0, y = 0, bpp = 0, hz = 0;
    std::string variant, kind;
};
bool parse_mode_line(const std::string& s, ModeLine* m) {
    const size_t p = s.find(" bpp (");
    if (p == std::string::npos) return false;
    const std::string head = s.substr(0, p), tail = s.substr(p);
    char suffix[8] = {};
    if (std::sscanf(head.c_str(), "%d x %d - %d%7s", &m->x, &m->y, &m->bpp, suffix) < 3) return false;
    m->variant = suffix;
    if (m->variant != "" && m->variant != "a" && m->variant != "ci" && m->variant != "aRGB" && m->variant != "aBGR")
        return false;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%4d x %4d - %2d%s", m->x, m->y, m->bpp, suffix);
    if (head != buf) return false;
    if (std::sscanf(tail.c_str(), " bpp (%d Hz): ", &m->hz) != 1) return false;
    std::snprintf(buf, sizeof buf, " bpp (%3d Hz): ", m->hz);
    if (tail.compare(0, std::strlen(buf), buf) != 0) return false;
    m->kind = tail.substr(std::strlen(buf));
    return m->kind == "Specific refresh" || m->kind == "Installed";
}
}  // namespace

TEST_F(ModeList, TestNameList) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-nl"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> l = from_line(r, "Test name list:");
    ASSERT_GE(l.size(), 28u) << r.out;
    EXPECT_EQ(l[1], "===============");
    EXPECT_EQ(l[2], "#    Description                      Test name               Error ID ");
    EXPECT_EQ(l[3], "---  -------------------------------  ----------------------  ---------");
    EXPECT_EQ(l[4], "1    Fill ALL memory then read        tmemfull                0TB021");
    EXPECT_EQ(l[7], "4    VGA memory test                  VgaMaDr                 0VG010");
    // A name longer than its column pushes the error ID right.
    EXPECT_EQ(l[15], "12   Antialiased triangles            rq6_comprehensive_aa_param_tris  0GC044");
    EXPECT_EQ(l[24], "21   Text pattern                     Text                    0TD061");
    EXPECT_EQ(l[25], "");
    EXPECT_EQ(l[26], "Error ID prefix codes: 0=FB/PCI*, 1=AGP1X , 2=AGP2X , 4=AGP4X , 8=AGP8X ");
    EXPECT_EQ(l[27], "* = current status");
    EXPECT_EQ(l.size(), 28u);  // nothing after it: the program ends
}

TEST_F(ModeList, UsableModesOfThe32MBoard) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-ml"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> l = from_line(r, "Memory size = 32 M");
    ASSERT_FALSE(l.empty()) << r.out;
    int installed = 0, specific = 0;
    bool bios_640x480x8 = false;
    for (size_t i = 1; i < l.size(); ++i) {
        ModeLine m;
        ASSERT_TRUE(parse_mode_line(l[i], &m)) << i << ": '" << l[i] << "'";
        (m.kind == "Installed" ? installed : specific)++;
        if (m.kind == "Installed" && m.x == 640 && m.y == 480 && m.bpp == 8 && m.variant.empty()) {
            // BIOS rows carry the refresh of the BIOS's own timing.
            bios_640x480x8 = true;
            EXPECT_GE(m.hz, 59);
            EXPECT_LE(m.hz, 61);
        }
    }
    // Every row fits in 32 MB and the board's BIOS lists every BIOS mode at
    // every depth: the whole table.
    EXPECT_EQ(installed, 200);
    EXPECT_EQ(specific, 1270);
    EXPECT_TRUE(bios_640x480x8);
    EXPECT_TRUE(r.has_line("1024 x  768 - 16 bpp ( 60 Hz): Specific refresh"));
    EXPECT_TRUE(r.has_line(" 640 x  480 - 16a bpp ( 85 Hz): Specific refresh"));
    EXPECT_TRUE(r.has_line("1920 x 1080 - 32aBGR bpp ( 30 Hz): Specific refresh"));
    EXPECT_EQ(l.back(), "1920 x 1080 - 32aBGR bpp ( 30 Hz): Specific refresh");  // the table's last row
}

TEST_F(ModeList, SmallBoardListsOnlyWhatFits) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-ml"}, "board1.memory = 8M\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Memory size = 8 M"));
    // 1600x1200 at 32 bpp needs 7.68 MB: listed; 2048x1536 at 24 bpp needs
    // 9.4 MB: not; 2048x2048 at 16 bpp needs exactly 8 MB: listed.
    EXPECT_TRUE(r.has_line("1600 x 1200 - 32 bpp ( 60 Hz): Specific refresh"));
    EXPECT_TRUE(r.has_line("2048 x 2048 - 16 bpp ( 26 Hz): Specific refresh"));
    EXPECT_TRUE(r.has_line("2048 x 2048 - 15 bpp ( 26 Hz): Specific refresh"));
    EXPECT_EQ(r.out.find("2048 x 1536 - 24 bpp"), std::string::npos);
    EXPECT_EQ(r.out.find("2048 x 2048 - 24 bpp"), std::string::npos);
    EXPECT_EQ(r.out.find("2048 x 2048 - 32"), std::string::npos);
}

TEST_F(ModeList, WithoutInstalledModesNoBiosRowIsListed) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-noinstmodes", "-ml"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Memory size = 32 M"));
    EXPECT_EQ(r.out.find("): Installed"), std::string::npos);
    EXPECT_TRUE(r.has_line("1024 x  768 - 16 bpp ( 60 Hz): Specific refresh"));
}

TEST_F(ModeList, NoRomMeansNoInstalledModes) {
    RunResult r = run("quibran", {"-nw", "-norom", "-nordfload", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Error: Can't retrieve available installed modes list.")) << r.out;
    // With noinstmodes the run goes on to the tests and the summary.
    RunResult g = run("quibran", {"-nw", "-norom", "-nordfload", "-noinstmodes", "4"});
    EXPECT_FALSE(g.has_line("Error: Can't retrieve available installed modes list.")) << g.out;
    EXPECT_TRUE(g.has_line("TEST RESULT SUMMARY:")) << g.out;
}

TEST_F(ModeList, PicksAreListedWithFullreport) {
    const std::vector<std::string> args = {"-nw", "-nordfload", "-mode640,480,16", "-crtc1024,768,16a,85", "-nl"};
    RunResult quiet = run("quibran", args);
    EXPECT_EQ(quiet.exit_code, 0) << quiet.out << quiet.err;
    EXPECT_EQ(quiet.out.find("Pick "), std::string::npos) << quiet.out;

    std::vector<std::string> full_args = args;
    full_args.insert(full_args.begin() + 2, "-fullreport");
    RunResult r = run("quibran", full_args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> picks;
    for (const std::string& l : r.lines())
        if (l.rfind("Pick ", 0) == 0) picks.push_back(l);
    // crtc picks first, then every row of the picked mode in table order;
    // the BIOS row shows the refresh of the BIOS's timing.
    ASSERT_GE(picks.size(), 3u) << r.out;
    EXPECT_EQ(picks[0], "Pick crtc = 1024 x  768 - 16a @  85 Hz ...");
    EXPECT_EQ(picks[1].substr(0, 32), "Pick mode =  640 x  480 - 16 @  ") << picks[1];
    EXPECT_EQ(picks[1].substr(34), " Hz (Installed) ...") << picks[1];  // 59 to 61 Hz from the BIOS
    EXPECT_TRUE(picks[1][32] >= '5' && picks[1][32] <= '6') << picks[1];
    EXPECT_EQ(picks[2], "Pick mode =  640 x  480 - 16 @  60 Hz ...");
    EXPECT_EQ(picks.back(), "Pick mode =  640 x  480 - 16 @ 200 Hz ...");
    EXPECT_EQ(picks.size(), 2u + 12u);
}

// The driver with the program's own runner: suite repeats end in the summary.
TEST_F(ModeList, SuiteRepeatsReachTheSummary) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-ps", "-r3", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Test suite ran 3 of 3 times.")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");  // the hang marker was written over at the close
}
