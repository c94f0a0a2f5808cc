// A program that waits for a key typed on a terminal while the simulated
// screen shows a graphics mode: its prompt is drawn on that screen alone, so
// the simulated PC says on standard error that the screen waits for a key;
// at a text prompt it says nothing.  And what an operator sees on the
// terminal: each line of the summary once, each notice on a line of its own.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/e2e/harness.h"

namespace {
using TerminalPrompt = ProgramTest;

const std::string WAITING = "Simulated PC: the simulated screen is waiting for a key";

std::vector<std::string> notices(const std::string& err) {
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = err.find(WAITING, at)) != std::string::npos) {
        const size_t end = err.find('\n', at);
        found.push_back(err.substr(at, end - at));
        at = end;
    }
    return found;
}

// The operator answers '1' to each notice, as soon as it appears.
TerminalKeys answer_each_notice() {
    auto answered = std::make_shared<size_t>(0);
    return [answered](const std::string& err) {
        const size_t seen = notices(err).size();
        const std::string keys(seen - std::min(seen, *answered), '1');
        *answered = seen;
        return keys;
    };
}

// Keys typed at prompts, in turn: each step's keys once its text has shown
// on the terminal after the previous step's.
TerminalKeys at_prompts(std::vector<std::pair<std::string, std::string>> steps) {
    auto next = std::make_shared<size_t>(0);
    auto from = std::make_shared<size_t>(0);
    return [steps, next, from](const std::string& shown) {
        std::string keys;
        while (*next < steps.size()) {
            const size_t at = shown.find(steps[*next].first, *from);
            if (at == std::string::npos) break;
            keys += steps[*next].second;
            *from = at + steps[*next].first.size();
            ++*next;
        }
        return keys;
    };
}

// Test 21's two verdict prompts are each told once, naming the picture that
// prompt left in the monitor directory; the '1' typed then answers it.
TEST_F(TerminalPrompt, EachGraphicsVerdictPromptIsToldOnStandardErrorWithItsPicture) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "21"}, "monitor = .\n", answer_each_notice());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<std::string> told = notices(r.err);
    ASSERT_EQ(told.size(), 2u) << r.err;
    for (const std::string& line : told) {
        const std::string prefix = WAITING + " (picture ./Text-";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        ASSERT_EQ(line.back(), ')') << line;
        EXPECT_TRUE(exists(line.substr(prefix.size() - 7, line.size() - prefix.size() + 6))) << line;
    }
    EXPECT_NE(told[0], told[1]);
    EXPECT_TRUE(r.has_line("Test suite ran 1 of 1 times.")) << r.out;
}

// Without a monitor the line names no picture; a key script, a text-mode
// wait or standard input that is no terminal print nothing.
TEST_F(TerminalPrompt, OnlyAGraphicsWaitOnTheTerminalIsTold) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* machine;
        bool terminal;
        int told;
    } cases[] = {
        {"no monitor", {"-nw", "-nordfload", "21"}, "", true, 2},
        {"a key script", {"-nw", "-nordfload", "21"}, "keys = 1 1\n", true, 0},
        {"not a terminal", {"-nw", "-nordfload", "21"}, "keys = 1 1\n", false, 0},
    };
    for (const Case& c : cases) {
        RunResult r = run("quibran", c.args, c.machine, c.terminal ? answer_each_notice() : nullptr);
        EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(notices(r.err), std::vector<std::string>(c.told, WAITING)) << c.name;
    }
    // The menu waits in text mode: the operator types '0' and ENTER after a
    // second without a word from the program, and then '1' at the exit
    // routine's wait (a session that ran no test ends as a failed run).
    RunResult r = run("quibran", {"-nordfload"}, "",
                      [typed = 0](const std::string&) mutable { return std::string(typed++ == 0 ? "0\r" : "1"); });
    EXPECT_TRUE(r.has_line("Enter selection: 0")) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

// With the program's output on the terminal: a run through the menu tells
// only test 21's two verdict prompts, each on a line of its own, and none of
// the text prompts (the selection typed key by key, "Press '1' key to
// continue", the menu again); neither does the closing prompt of a failed
// run.
TEST_F(TerminalPrompt, TextPromptsAreNotToldAndEachNoticeStandsOnItsOwnLine) {
    const std::string press_1 = "Press '1' key to continue";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> steps;
        int exit_code;
        size_t told;
    } cases[] = {
        {"a menu run of test 21",
         {"-nordfload"},
         {{"Enter selection: ", "2"}, {"2", "1"}, {"1", "\r"}, {WAITING, "1"}, {WAITING, "1"}, {press_1, "1"},
          {"Enter selection: ", "0"}, {"0", "\r"}},
         0,
         2},
        {"the closing prompt of a failed run", {"-nordfload", "9"}, {{press_1, "1"}}, 1, 0},
    };
    output_on_terminal();
    for (const Case& c : cases) {
        RunResult r = run("quibran", c.args, "", at_prompts(c.steps));
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out;
        size_t told = 0;
        for (const std::string& line : r.lines()) {
            if (line.find(WAITING) == std::string::npos) continue;
            ++told;
            EXPECT_EQ(line, WAITING) << c.name;
        }
        EXPECT_EQ(told, c.told) << c.name << "\n" << r.out;
    }
}

// On a terminal the summary's highlighted words and the error lines show
// once, whole, however far the screen's cursor has moved; b6xid's banner,
// written into the screen alone, shows once too.
TEST_F(TerminalPrompt, EachHighlightedLineShowsOnceOnTheTerminal) {
    output_on_terminal();
    const TerminalKeys no_keys = [](const std::string&) { return std::string(); };
    RunResult r = run("quibran", {"-nw", "-nordfload", "9", "10", "11", "12"}, "", no_keys);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(r.out.find("FAILFAIL"), std::string::npos) << r.out;
    for (const char* id : {"0GC011", "0GC038", "0GC041", "0GC044"})
        EXPECT_TRUE(r.has_line(std::string("    Error ID ") + id)) << id << "\n" << r.out;
    EXPECT_TRUE(r.has_line("[9  ] Fog table test                                      : FAIL")) << r.out;

    RunResult banner = run("b6xid", {"-prod", "-nw"}, "", no_keys);
    const std::vector<std::string> lines = banner.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Error ID       - Welkan FAIL"), 1) << banner.out;
}
}  // namespace
