// Leaving the register debugger from a test's prompt: `escape` ends the
// program where it stands, and `shell` lends the terminal to the operator's
// command interpreter and takes it back for the keyboard.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/harness.h"

namespace {

class DbwLeave : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (const char* v = std::getenv("SHELL")) saved_shell_ = v;
    }
    void TearDown() override {
        if (saved_shell_)
            ::setenv("SHELL", saved_shell_->c_str(), 1);
        else
            ::unsetenv("SHELL");
        ProgramTest::TearDown();
    }

  private:
    std::optional<std::string> saved_shell_;
};

// `escape` at the prompt of a production run: the program ends at once,
// exit code 0, and the status file keeps the test's hang marker.
TEST_F(DbwLeave, EscapeEndsTheRunLeavingTheHangMarker) {
    RunResult r = run("quibran", {"-nw", "-p", "-ps", "-reenabledbw", "5"}, "keys = TAB e s c a p e ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(r.has_line("No failures detected.")) << r.out;
    const std::string status = read("ERRORID.TMP");
    ASSERT_GE(status.size(), 2u) << status;
    EXPECT_EQ(status.find('\n'), status.size() - 1) << status;
    EXPECT_EQ(status[status.size() - 2], 'H') << status;

    // The same run left by ESC goes on to its PASS.
    r = run("quibran", {"-nw", "-p", "-ps", "-reenabledbw", "5"}, "keys = TAB ESC 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read("ERRORID.TMP").substr(0, 4), "PASS");
}

// `shell` typed on the terminal: the interpreter SHELL names starts with no
// arguments, finds the terminal as it was when the program started
// (canonical, echo on), and afterwards the keyboard reads single keys
// again: ESC leaves the debugger and '1' goes on with the test.
TEST_F(DbwLeave, ShellLendsTheTerminalInItsStartModeAndTakesItBack) {
    const std::string standin = path("standin");
    write("standin", "#!/bin/sh\necho \"args $#\" > '" + path("seen") + "'\nstty -a >> '" + path("seen") +
                         "'\necho STANDIN ENDED >&2\n");
    ASSERT_EQ(::chmod(standin.c_str(), 0755), 0);
    ::setenv("SHELL", standin.c_str(), 1);
    auto step = std::make_shared<int>(0);
    const TerminalKeys operator_keys = [step](const std::string& err) -> std::string {
        switch (*step) {
            case 0:
                ++*step;
                return "\tshell\r";
            case 1:
                if (err.find("STANDIN ENDED") == std::string::npos) return "";
                ++*step;
                return "\x1b";
            case 2:
                ++*step;
                return "1";
            default:
                return "";
        }
    };
    RunResult r = run("quibran", {"-nw", "-p", "-reenabledbw", "5"}, "", operator_keys);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    const std::string seen = read("seen");
    EXPECT_EQ(seen.rfind("args 0\n", 0), 0u) << seen;
    EXPECT_NE(seen.find(" icanon"), std::string::npos) << seen;
    EXPECT_NE(seen.find(" echo "), std::string::npos) << seen;
}

}  // namespace
