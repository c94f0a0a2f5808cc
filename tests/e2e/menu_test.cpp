// quibran without a test selection: the interactive test menu, read from
// the key script, with the '1' wait after each choice.
#include <algorithm>

#include "tests/e2e/harness.h"

namespace {

using MenuE2e = ProgramTest;

const char* const TITLE = "QUIBRAN Test Program - version 1.06 - 21 tests";
const char* const VGA_PASS = "[4  ] VGA memory test                                     : PASS";
const char* const PRESS_ONE = "Press '1' key to continue ...";

int count(const RunResult& r, const std::string& line) {
    const std::vector<std::string> l = r.lines();
    return static_cast<int>(std::count(l.begin(), l.end(), line));
}

// The chosen test runs, its report is read behind the '1' key, and the menu
// comes back until '0'.  The WAITs keep the answers from the test's poll
// for ESC.
TEST_F(MenuE2e, AChosenTestRunsAndTheMenuComesBack) {
    RunResult r = run("quibran", {"-nordfload"}, "keys = 4 ENTER WAIT 1 WAIT 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<std::string> l = r.lines();
    const auto title = std::find(l.begin(), l.end(), TITLE);
    ASSERT_NE(title, l.end()) << r.out;
    EXPECT_EQ(title[1], std::string(78, '='));
    EXPECT_EQ(title[2], "[1  ] - Fill ALL memory then read       [12 ] - Antialiased triangles          ");
    EXPECT_EQ(title[12], "[11 ] - Comprehensive Stencil           ");
    const auto chosen = std::find(l.begin(), l.end(), "Enter selection: 4");
    ASSERT_NE(chosen, l.end()) << r.out;
    EXPECT_EQ(chosen[1], VGA_PASS);
    EXPECT_EQ(chosen[2], PRESS_ONE);
    EXPECT_EQ(chosen[3], TITLE);
    EXPECT_EQ(count(r, TITLE), 2);
    EXPECT_TRUE(r.has_line("Enter selection: 0"));
    EXPECT_TRUE(r.has_line("Test suite ran 1 of 1 times.")) << r.out;
}

// What the operator types and what comes of it.
TEST_F(MenuE2e, SelectionsFromTheKeyboard) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* keys;
        int exit_code;
        int menus;        // times the menu was shown
        int vga_reports;  // times test 4 ran and was reported
        int one_prompts;
    } cases[] = {
        {"blanks and BACKSPACE", {"-nordfload"}, "SPACE SPACE 7 BACKSPACE 4 ENTER WAIT 1 WAIT 0 ENTER", 0, 2, 1, 1},
        // A session that ran no test tested nothing: it ends as a failed run
        // does, with the exit routine's '1' wait.
        {"a number past the table", {"-nordfload"}, "2 2 ENTER 0 ENTER WAIT 1", 1, 2, 0, 1},
        {"a word", {"-nordfload"}, "x y ENTER 0 ENTER WAIT 1", 1, 2, 0, 1},
        {"an empty line", {"-nordfload"}, "ENTER 0 ENTER WAIT 1", 1, 2, 0, 1},
        {"page keys on a single page", {"-nordfload"}, "n ENTER p ENTER e ENTER s ENTER 0 ENTER WAIT 1", 1, 5, 0,
         1},
        // The menu's '1' wait is not an error wait: `nw` keeps it.
        {"nw keeps the menu's wait", {"-nw", "-nordfload"}, "4 ENTER WAIT 1 WAIT 0 ENTER", 0, 2, 1, 1},
        {"nw without the '1'", {"-nw", "-nordfload"}, "4 ENTER WAIT 0 ENTER", 4, 1, 1, 1},
        // Without WAIT the test's poll for ESC takes the later keys.
        {"answers without WAIT", {"-nordfload"}, "4 ENTER 1 0 ENTER", 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        RunResult r = run("quibran", c.args, std::string("keys = ") + c.keys + "\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(count(r, TITLE), c.menus) << c.name << "\n" << r.out;
        // The report after the choice, and the line of the summary.
        EXPECT_EQ(count(r, VGA_PASS), c.vga_reports * (c.exit_code == 0 ? 2 : 1)) << c.name << "\n" << r.out;
        EXPECT_EQ(count(r, PRESS_ONE), c.one_prompts) << c.name;
        EXPECT_EQ(r.err.find("No keyboard input left.") != std::string::npos, c.exit_code == 4) << c.name;
    }
}

// Outside the menu the '1' waits are error waits: the parser's, the one
// after a failed run and the exit routine's return at once with `nw`, and
// without it ask once (exit code 4 when no key is left).
TEST_F(MenuE2e, ErrorWaitsFollowNw) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* machine;
    } cases[] = {
        {"parser error", {"-nordfload", "-bogus"}, ""},
        {"start-up failure", {"-nordfload"}, "fault = no_adapter\n"},
        {"failed test", {"-nordfload", "4"}, "fault = stuck_vga 0xB8000 4 0x1 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> nw = c.args;
        nw.insert(nw.begin(), "-nw");
        RunResult r = run("quibran", nw, c.machine);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_EQ(count(r, PRESS_ONE), 0);

        r = run("quibran", c.args, c.machine);
        EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
        r = run("quibran", c.args, std::string(c.machine) + "keys = WAIT 1\n");
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_EQ(count(r, PRESS_ONE), 1);
    }
}

}  // namespace
