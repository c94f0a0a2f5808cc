// Runs the built programs on a simulated PC of the test's choosing, in a
// fresh working directory, and hands back their exit code, screen and files.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The directory of the built programs: PROGRAM_DIR, or E2E_PROGRAM_DIR when
// it is set (scripts/test runs the tests once more over the programs copied
// into a directory whose path is longer than 200 characters).
std::string program_dir();

struct RunResult {
    int exit_code = -1;
    std::string out;  // stdout
    std::string err;  // stderr
    std::vector<std::string> lines() const;  // stdout split at '\n'
    bool has_line(const std::string& line) const;
};

// What a test types on the terminal a program reads: given the standard
// error seen so far each time more of it arrives (or after a second of
// silence), the keys to type now.  When the program's output goes to the
// terminal too (ProgramTest::output_on_terminal), it is given all the
// terminal showed so far instead.
using TerminalKeys = std::function<std::string(const std::string& err)>;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs program_dir()/<program> (or <program> given as an absolute path)
    // with args in dir(), on a machine described
    // by `machine` (virtual clock added unless it names a clock).  Standard
    // input is /dev/null, or with `terminal` a terminal the test types on.
    RunResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& machine = "", const TerminalKeys& terminal = nullptr);
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;
    // The runs that follow read their machine from this file as it stands
    // (a FIFO, a device), and `machine` is not written.
    void machine_file(const std::string& file) { machine_file_ = file; }
    // The process of the program run() is running, for a `terminal` callback
    // that signals it; 0 between runs.
    int running_pid() const { return running_pid_; }
    // The runs that follow on a terminal write their standard output and
    // error to it as well, as an operator sees them: all of it comes back in
    // `out`, its "\r\n" line ends as "\n", and `err` is empty.
    void output_on_terminal() { output_on_terminal_ = true; }

  private:
    void record(const std::string& program, const std::vector<std::string>& args, const std::string& machine,
                const RunResult& r);

    std::string dir_;
    int runs_ = 0;
    std::string machine_file_;
    int running_pid_ = 0;
    bool output_on_terminal_ = false;
};
