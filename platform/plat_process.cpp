// Outside programs: this program's path, the check that a file can be run,
// the PATH lookup, and a program started from an argument vector and waited
// for, bounded by the machine's `child_time_limit` when the caller asks,
// with the terminal in its start mode meanwhile.  A bounded program runs in
// a process group of its own, so that the limit ends it together with every
// program it started.
#include "platform/plat_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat_channel.h"
#include "platform/sim/pc/keyboard.h"
#include "platform/sim/pc/machine.h"

extern char** environ;

namespace {
constexpr int POLL_MS = 10;  // how often the wait looks at the child

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The environment the child gets: ours without a channel of our own, and
// with the child's end of its channel when it has one.
std::vector<std::string> child_environment(int channel_fd) {
    std::vector<std::string> env;
    const std::string own = std::string(PLAT_CHANNEL_ENV) + "=";
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, own.c_str(), own.size()) != 0) env.emplace_back(*e);
    if (channel_fd >= 0) env.push_back(own + std::to_string(channel_fd));
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

PlatRunResult ended(int status) {
    PlatRunResult r;
    if (WIFEXITED(status)) {
        r.end = PlatRunResult::End::Exited;
        r.status = WEXITSTATUS(status);
    } else {
        r.end = PlatRunResult::End::Signalled;
        r.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return r;
}

// Waits for the child, answering its channel, until it ends or the
// deadline passes; then it is ended, with its process group when it leads
// one, and reaped.
PlatRunResult wait_for(pid_t pid, bool own_group, int& channel, long long deadline_ns) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return ended(status);
        if (done < 0 && errno != EINTR) return PlatRunResult{PlatRunResult::End::NotStarted, 0, errno};
        if (now_ns() >= deadline_ns) {
            // The child is not reaped yet, so its group id is still its own.
            ::kill(own_group ? -pid : pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return PlatRunResult{PlatRunResult::End::TimedOut, 0, 0};
        }
        if (channel < 0) {
            ::usleep(POLL_MS * 1000);
            continue;
        }
        pollfd p{channel, POLLIN, 0};
        if (::poll(&p, 1, POLL_MS) > 0 && !plat_channel_serve(channel, deadline_ns)) {
            ::close(channel);  // the child went or broke the protocol: it gets no more answers
            channel = -1;
        }
    }
}
// While a started program runs, the terminal's interrupt and quit keys are
// its own, as for system(): this program ignores them and the started one
// gets their default action.
class TerminalLent {
  public:
    TerminalLent() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &int_);
        ::sigaction(SIGQUIT, &ignore, &quit_);
        sim::terminal_start_mode();
    }
    ~TerminalLent() {
        sim::terminal_keyboard_mode();
        ::sigaction(SIGINT, &int_, nullptr);
        ::sigaction(SIGQUIT, &quit_, nullptr);
    }
    TerminalLent(const TerminalLent&) = delete;
    TerminalLent& operator=(const TerminalLent&) = delete;

  private:
    struct sigaction int_ {}, quit_ {};
};

// The started program's signal actions: the two keys back to their default;
// and, with `own_group`, a new process group that it leads.
class SpawnAttributes {
  public:
    explicit SpawnAttributes(bool own_group) {
        ok_ = ::posix_spawnattr_init(&attr_) == 0;
        sigset_t keys;
        ::sigemptyset(&keys);
        ::sigaddset(&keys, SIGINT);
        ::sigaddset(&keys, SIGQUIT);
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (own_group) flags |= POSIX_SPAWN_SETPGROUP;
        ok_ = ok_ && ::posix_spawnattr_setsigdefault(&attr_, &keys) == 0 &&
              ::posix_spawnattr_setpgroup(&attr_, 0) == 0 && ::posix_spawnattr_setflags(&attr_, flags) == 0;
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return ok_ ? &attr_ : nullptr; }

  private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};
}  // namespace

std::string plat_find_program(const std::string& name, int* error) {
    int found_error = ENOENT;
    if (name.find('/') != std::string::npos) return name;
    if (!name.empty()) {
        const char* env = std::getenv("PATH");
        const std::string path = env != nullptr ? env : "/bin:/usr/bin";
        size_t start = 0;
        for (;;) {
            const size_t end = std::min(path.find(':', start), path.size());
            const std::string dir = path.substr(start, end - start);
            const std::string candidate = dir.empty() ? name : dir + "/" + name;
            if (plat_is_executable(candidate)) return candidate;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0) found_error = EACCES;
            if (end == path.size()) break;
            start = end + 1;
        }
    }
    if (error != nullptr) *error = found_error;
    return "";
}

std::string plat_program_path() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return "";
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool plat_is_executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

PlatRunResult plat_run_program(const std::vector<std::string>& argv, PlatChannel channel) {
    PlatRunOptions options;
    options.channel = channel;
    return plat_run_program(argv, options);
}

PlatRunResult plat_run_program(const std::vector<std::string>& argv, const PlatRunOptions& options) {
    PlatRunResult r;
    if (argv.empty()) {
        r.error = EINVAL;
        return r;
    }
    const std::string file = options.search_path ? plat_find_program(argv[0], &r.error) : argv[0];
    if (file.empty()) return r;
    const long long deadline =
        options.bounded ? now_ns() + static_cast<long long>(sim::current().desc().child_time_limit) * 1000000000LL
                        : LLONG_MAX;
    int ends[2] = {-1, -1};
    if (options.channel == PlatChannel::Machine) {
        // Our end closes on exec; the child's end is inherited.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
            ::fcntl(ends[1], F_SETFD, 0) != 0) {
            r.error = errno;
            if (ends[0] >= 0) ::close(ends[0]);
            if (ends[1] >= 0) ::close(ends[1]);
            return r;
        }
    }
    std::vector<std::string> args = argv;
    std::vector<std::string> env = child_environment(ends[1]);
    std::vector<char*> arg_ptrs = pointers(args), env_ptrs = pointers(env);
    std::fflush(stdout);
    std::fflush(stderr);
    const TerminalLent lent;
    // A bounded program may be ended, and with it all it started: it leads a
    // group of its own.  An unbounded one is the operator's program on the
    // terminal and stays in ours, the terminal's foreground group, where it
    // may read the terminal.
    const bool own_group = options.bounded;
    const SpawnAttributes attributes(own_group);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, file.c_str(), nullptr, attributes.get(), arg_ptrs.data(), env_ptrs.data());
    if (ends[1] >= 0) ::close(ends[1]);
    if (spawned != 0) {
        if (ends[0] >= 0) ::close(ends[0]);
        r.error = spawned;
        return r;
    }
    r = wait_for(pid, own_group, ends[0], deadline);
    if (ends[0] >= 0) ::close(ends[0]);  // unless wait_for closed it when the child broke it
    return r;
}
