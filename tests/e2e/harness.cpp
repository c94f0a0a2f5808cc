/*
 * Runs a program as a child process inside a temporary directory made for the test, and collects
 * what it prints and how it ends. One poll loop drains the pipes, and the terminal when output is
 * shown there, while an optional callback answers the text seen so far with keystrokes. SetUp has
 * to create the directory first, because the machine description, the child's working directory
 * and the file helpers depend on it. After the child is reaped, the run may also be written out
 * with its paths normalised, for comparison between builds.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

// A variable that is set but empty counts as unset.
std::string program_dir() {
    const char* dir = std::getenv("E2E_PROGRAM_DIR");
    return dir != nullptr && *dir ? dir : PROGRAM_DIR;
}

// Inner blank lines are kept, but a final newline adds no empty element: "a\n\nb\n" gives "a", "",
// "b".
std::vector<std::string> RunResult::lines() const {
    std::vector<std::string> v;
    std::string cur;
    for (char c : out) {
        if (c == '\n') {
            v.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) v.push_back(cur);
    return v;
}

bool RunResult::has_line(const std::string& line) const {
    for (const auto& l : lines())
        if (l == line) return true;
    return false;
}

void ProgramTest::SetUp() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/e2e.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
}

void ProgramTest::TearDown() {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
    else std::fprintf(stderr, "kept %s\n", dir_.c_str());
}

bool ProgramTest::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

// A file that cannot be opened reads as an empty string; exists() tells the two apart.
std::string ProgramTest::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ProgramTest::write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
}

namespace {

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    // An empty pattern matches everywhere, so the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

// If the pipes or the terminal cannot be set up, the result is a default one with exit code -1.
RunResult ProgramTest::run(const std::string& program, const std::vector<std::string>& args,
                           const std::string& machine, const TerminalKeys& terminal) {
    std::string desc = machine;
    // The word "clock" anywhere in the description suppresses the default line.
    if (desc.find("clock") == std::string::npos) desc = "clock = virtual\n" + desc;
    if (machine_file_.empty()) write("machine.txt", desc);
    const std::string machine_path = machine_file_.empty() ? dir_ + "/machine.txt" : machine_file_;
    const std::string exe = program.front() == '/' ? program : program_dir() + "/" + program;

    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
    // The terminal: a pseudo-terminal whose other side the test types on.
    int tty = -1;
    std::string tty_name;
    if (terminal) {
        tty = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (tty < 0 || ::grantpt(tty) != 0 || ::unlockpt(tty) != 0 || ::ptsname(tty) == nullptr) return {};
        // Copied at once, since ptsname may reuse its buffer on a later call.
        tty_name = ::ptsname(tty);
    }
    // With the output on the terminal, the pipes stay open in the program
    // only to mark its end; our own hold on the terminal keeps its output
    // readable whenever the program opens and closes it.
    const bool shown = terminal && output_on_terminal_;
    const int held = shown ? ::open(tty_name.c_str(), O_RDWR | O_NOCTTY) : -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(terminal ? tty_name.c_str() : "/dev/null", terminal ? O_RDWR | O_NOCTTY : O_RDONLY);
        ::dup2(shown ? in : out_pipe[1], 1);
        ::dup2(shown ? in : err_pipe[1], 2);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        if (tty >= 0) ::close(tty);
        if (held >= 0) ::close(held);
        ::dup2(in, 0);
        // _exit leaves the stdio buffers and exit handlers inherited from the test process alone,
        // so nothing buffered there is printed twice.
        if (::chdir(dir_.c_str()) != 0) ::_exit(127);
        ::setenv("SIMPC_MACHINE", machine_path.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // Set before the loop, so that the callback can already signal the process.
    running_pid_ = pid;
    RunResult r;
    const auto type = [tty](const std::string& keys) {
        if (!keys.empty() && ::write(tty, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            ADD_FAILURE() << "cannot type on the terminal";
    };
    // The terminal's side the program writes to is read as its output.
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {shown ? tty : -1, POLLIN, 0}};
    // Counts just the two pipes. The terminal is left out because `held` keeps it open, so waiting
    // for its end would stall the loop.
    int open_fds = 2;
    const auto seen = [&r, shown]() -> const std::string& { return shown ? r.out : r.err; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (open_fds > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << program << " did not end within 120 s";
            break;
        }
        // An interrupted poll is treated like a silent second; the deadline is checked again on
        // the next turn.
        if (::poll(fds, 3, 1000) <= 0) {
            if (terminal) type(terminal(seen()));  // a second without output
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            // A pipe closed with nothing left in it may raise POLLHUP alone; ignoring that would
            // leave its end unnoticed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            // Only polling stops here: the descriptor is still needed for typing and is closed
            // after the loop.
            if (n <= 0 && i == 2) {
                fds[i].fd = -1;
            } else if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 1 ? r.err : r.out).append(buf, static_cast<size_t>(n));
                if ((i == 1 || i == 2) && terminal) type(terminal(seen()));
            }
        }
    }
    // What the terminal still holds after the program's end.
    for (pollfd p{fds[2].fd, POLLIN, 0}; p.fd >= 0 && ::poll(&p, 1, 100) > 0;) {
        char buf[4096];
        const ssize_t n = ::read(p.fd, buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    // This entry shares its descriptor with `tty`, so clearing it prevents a second close below.
    fds[2].fd = -1;
    // Done on the complete text, so a pair split between two reads is still converted.
    if (shown) replace_all(r.out, "\r\n", "\n");
    if (held >= 0) ::close(held);
    if (tty >= 0) ::close(tty);
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    running_pid_ = 0;
    // Death by a signal maps above 128: SIGKILL after the time limit gives 128 + 9 = 137.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    record(program, args, desc, r);
    return r;
}

// With E2E_RECORD_DIR set, each run leaves a record there: what ran, on what
// machine, its exit code, screen and the files of its directory.  Two record
// directories, made over two builds of the programs, tell whether a change of
// the code changed what the programs do (scripts/compare_programs).
void ProgramTest::record(const std::string& program, const std::vector<std::string>& args,
                         const std::string& machine, const RunResult& r) {
    const char* into = std::getenv("E2E_RECORD_DIR");
    if (into == nullptr || *into == '\0') return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ostringstream text;
    text << "program " << program << "\n";
    for (const auto& a : args) text << "arg " << a << "\n";
    text << "machine\n" << machine << "\nexit " << r.exit_code << "\nstdout\n" << r.out << "\nstderr\n" << r.err
         << "\nfiles\n";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
        // Copies of the programs differ between two builds by nature.
        if (e.is_regular_file() && (e.status().permissions() & std::filesystem::perms::owner_exec) ==
                                       std::filesystem::perms::none)
            names.push_back(std::filesystem::relative(e.path(), dir_).string());
    // Directory iteration has no defined order, so sorting keeps records comparable.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        std::string body = read(n);
        // The directory name is random, so it is masked before the size and hash are taken. The
        // full path goes first; masking the bare name first would leave its parent path behind.
        replace_all(body, dir_, "<dir>");
        replace_all(body, std::filesystem::path(dir_).filename().string(), "<dir>");
        text << n << " " << body.size() << " " << std::hash<std::string>{}(body) << "\n";
    }
    std::string s = text.str();
    replace_all(s, dir_, "<dir>");
    replace_all(s, program_dir(), "<bin>");
    replace_all(s, std::filesystem::path(dir_).filename().string(), "<dir>");  // a path relative to <bin>
    // Each test gets a new fixture object, so the counter restarts and a test's second run ends in
    // ".2".
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(++runs_);
    // Parameterised tests have slashes in their names, which would otherwise be taken for
    // directories.
    std::replace(name.begin(), name.end(), '/', '_');
    std::ofstream(std::string(into) + "/" + name, std::ios::binary) << s;
}
