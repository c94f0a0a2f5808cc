// Outside programs started by the platform: the bound the caller chooses,
// the process group a bounded program leads and loses at the bound with all
// it started, the PATH lookup as execvp does it (never through a shell), and
// the interrupt key that belongs to the started program while it runs.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <optional>
#include <string>

#include "platform/plat_process.h"
#include "tests/sim_fixture.h"

namespace {
class PlatProcess : public SimTest {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("plat_process_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        if (const char* p = std::getenv("PATH")) saved_path_ = p;
    }
    void TearDown() override {
        if (saved_path_)
            ::setenv("PATH", saved_path_->c_str(), 1);
        else
            ::unsetenv("PATH");
        std::filesystem::remove_all(dir_);
        SimTest::TearDown();
    }
    // A script file of `text` in the test's directory, executable or not.
    std::string program(const std::string& name, const std::string& text, bool executable = true) {
        const std::string p = (dir_ / name).string();
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p) << text;
        ::chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }
    std::string in_dir(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
    std::optional<std::string> saved_path_;
};

// With a 1-second limit, a bounded run of a 2-second program is ended at
// the bound; an unbounded one waits for its exit code.
TEST_F(PlatProcess, TheCallerChoosesWhetherTheWaitIsBounded) {
    boot("child_time_limit = 1\n");
    const std::string slow = program("slow", "#!/bin/sh\nsleep 2\nexit 5\n");
    PlatRunOptions options;
    const PlatRunResult bounded = plat_run_program({slow}, options);
    EXPECT_EQ(bounded.end, PlatRunResult::End::TimedOut);

    options.bounded = false;
    const PlatRunResult unbounded = plat_run_program({slow}, options);
    EXPECT_EQ(unbounded.end, PlatRunResult::End::Exited);
    EXPECT_EQ(unbounded.status, 5);
}

// A program it started ends with the bounded program at the limit: both
// lead or share one process group, which the limit ends.  (Ended by the
// signal, it may stay a zombie until its new parent reaps it.)
TEST_F(PlatProcess, TheLimitEndsWhatTheBoundedProgramStarted) {
    boot("child_time_limit = 1\n");
    const std::string pid_file = in_dir("started");
    const std::string runner = program("runner", "#!/bin/sh\nsleep 30 &\necho $! > " + pid_file + "\nwait\n");
    const PlatRunResult r = plat_run_program({runner}, PlatRunOptions{});
    EXPECT_EQ(r.end, PlatRunResult::End::TimedOut);
    pid_t started = 0;
    std::ifstream(pid_file) >> started;
    ASSERT_GT(started, 0);
    const auto running = [started] {
        std::ifstream stat("/proc/" + std::to_string(started) + "/stat");
        std::string pid, name, state;
        return static_cast<bool>(stat >> pid >> name >> state) && state != "Z";
    };
    for (int i = 0; i < 200 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running()) << "the program the runner started outlived it";
    if (running()) ::kill(started, SIGKILL);
}

// A bounded program leads a process group of its own; an unbounded one (the
// debuggers' interactive programs) stays in ours, the terminal's.
TEST_F(PlatProcess, OnlyABoundedProgramLeadsAProcessGroup) {
    boot();
    const std::string out = in_dir("group");
    // Its process id and its group's, the fifth field of its stat line.
    const std::string report = program("report", "#!/bin/sh\nread -r pid name state ppid pgrp rest < /proc/$$/stat\n"
                                                 "echo $pid $pgrp > " + out + "\n");
    for (const bool bounded : {true, false}) {
        PlatRunOptions options;
        options.bounded = bounded;
        EXPECT_EQ(plat_run_program({report}, options).end, PlatRunResult::End::Exited) << bounded;
        pid_t pid = 0, group = 0;
        std::ifstream(out) >> pid >> group;
        EXPECT_EQ(group, bounded ? pid : ::getpgrp()) << bounded;
    }
}

// PATH entries are tried in order; an empty entry is the working
// directory; a file that may not be run is passed over and, when nothing
// else is found, reported as EACCES; a name with '/' is taken as it stands.
TEST_F(PlatProcess, ThePathLookupFollowsExecvpRules) {
    boot();
    const std::string first = program("a/tool", "#!/bin/sh\n", false);
    const std::string second = program("b/tool", "#!/bin/sh\n");
    program("b/sub/x", "");
    struct Case {
        const char* what;
        std::string path_var;
        std::string name;
        std::string found;
        int error;
    } cases[] = {
        {"first directory holds no runnable file", in_dir("a") + ":" + in_dir("b"), "tool", second, 0},
        {"only a file that may not be run", in_dir("a"), "tool", "", EACCES},
        {"not there at all", in_dir("a") + ":" + in_dir("b"), "nosuch", "", ENOENT},
        {"a directory of the name is no program", in_dir("b"), "sub", "", EACCES},
        {"an empty entry is the working directory", ":" + in_dir("b"), "tool", second, 0},
        {"a name with a slash is not looked up", in_dir("b"), "./nosuch", "./nosuch", 0},
        {"an empty name", in_dir("b"), "", "", ENOENT},
    };
    for (const Case& c : cases) {
        ::setenv("PATH", c.path_var.c_str(), 1);
        int error = 0;
        EXPECT_EQ(plat_find_program(c.name, &error), c.found) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // The working directory's entry is found from there.
    ::setenv("PATH", (in_dir("a") + "::" + in_dir("b")).c_str(), 1);
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(in_dir("b"));
    EXPECT_EQ(plat_find_program("tool", nullptr), "tool");
    std::filesystem::current_path(here);
}

// The lookup happens only when asked for, and what it finds is started.
TEST_F(PlatProcess, ARunLooksUpItsProgramOnlyWhenAsked) {
    boot();
    program("bin/seven", "#!/bin/sh\nexit 7\n");
    ::setenv("PATH", (in_dir("bin") + ":/bin:/usr/bin").c_str(), 1);
    PlatRunOptions options;
    options.bounded = false;
    PlatRunResult r = plat_run_program({"seven"}, options);
    EXPECT_EQ(r.end, PlatRunResult::End::NotStarted);
    EXPECT_EQ(r.error, ENOENT);

    options.search_path = true;
    r = plat_run_program({"seven"}, options);
    EXPECT_EQ(r.end, PlatRunResult::End::Exited);
    EXPECT_EQ(r.status, 7);

    r = plat_run_program({"nosuch-program"}, options);
    EXPECT_EQ(r.end, PlatRunResult::End::NotStarted);
    EXPECT_EQ(r.error, ENOENT);
}

// While the started program runs this one ignores the interrupt key, and
// the started program has its default action: an interrupt ends it, not us.
TEST_F(PlatProcess, TheInterruptKeyBelongsToTheStartedProgram) {
    boot();
    const std::string self_interrupt = program("int", "#!/bin/sh\nkill -INT $PPID\nkill -INT $$\nexit 0\n");
    PlatRunOptions options;
    options.bounded = false;
    // What this process had before (a run started in the background of a
    // shell inherits the key ignored).
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    const PlatRunResult r = plat_run_program({self_interrupt}, options);
    EXPECT_EQ(r.end, PlatRunResult::End::Signalled);
    EXPECT_EQ(r.status, SIGINT);
    // Our own action is back once it has ended.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}
}  // namespace
