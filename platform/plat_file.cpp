// Opening the files of fixed names that the programs read and write, so
// that a FIFO or a device of that name neither blocks nor is taken for the
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {
// The open(2) access flags of an fopen mode, without O_TRUNC: a file is only
// truncated once it is known to be a regular file.  -1 for a mode fopen
// would not take.
int access_flags(const char* mode, bool* truncate) {
    const bool update = std::strchr(mode, '+') != nullptr;
    *truncate = mode[0] == 'w';
    switch (mode[0]) {
        case 'r': return update ? O_RDWR : O_RDONLY;
        case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT;
        case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default: return -1;
    }
}
}  // namespace

namespace {
// The open of plat_open_regular_file with more open(2) flags.
std::FILE* open_regular(const char* name, const char* mode, int more_flags) {
    bool truncate = false;
    const int flags = access_flags(mode, &truncate);
    if (flags < 0) return nullptr;
    const int fd = ::open(name, flags | more_flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) ::close(fd);
    return f;
}
}  // namespace

std::FILE* plat_open_regular_file(const char* name, const char* mode) { return open_regular(name, mode, 0); }

std::FILE* plat_open_regular_file_nofollow(const char* name, const char* mode) {
    return open_regular(name, mode, O_NOFOLLOW);
}

std::FILE* plat_create_new_file(const char* name, bool* exists) {
    *exists = false;
    const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        *exists = errno == EEXIST;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w+");
    if (f == nullptr) ::close(fd);
    return f;
}

bool plat_empty_file(std::FILE* f) {
    if (std::fflush(f) != 0) return false;
    std::rewind(f);
    return ::ftruncate(::fileno(f), 0) == 0;
}

// ---------------------------------------------------------------------------
// The file a signal removes
// ---------------------------------------------------------------------------
namespace {
constexpr int REMOVAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int REMOVAL_SIGNAL_COUNT = sizeof REMOVAL_SIGNALS / sizeof REMOVAL_SIGNALS[0];

// The name the handler removes (a copy of its own), and the actions it
// stands in for while one is named.
std::atomic<char*> removal_name{nullptr};
struct sigaction replaced_actions[REMOVAL_SIGNAL_COUNT];
bool replaced[REMOVAL_SIGNAL_COUNT] = {};

// Removes the file, puts the signal's own action back and lets the signal
// act on it once the handler returns.
void remove_then_end(int sig) {
    const int saved_errno = errno;
    if (char* name = removal_name.exchange(nullptr)) ::unlink(name);
    for (int i = 0; i < REMOVAL_SIGNAL_COUNT; ++i)
        if (REMOVAL_SIGNALS[i] == sig && replaced[i]) ::sigaction(sig, &replaced_actions[i], nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void take_signals() {
    struct sigaction act {};
    act.sa_handler = remove_then_end;
    ::sigemptyset(&act.sa_mask);
    for (int sig : REMOVAL_SIGNALS) ::sigaddset(&act.sa_mask, sig);
    for (int i = 0; i < REMOVAL_SIGNAL_COUNT; ++i) {
        if (replaced[i]) continue;
        struct sigaction now {};
        // A signal the program ignores (a run under nohup) stays ignored.
        if (::sigaction(REMOVAL_SIGNALS[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        replaced[i] = ::sigaction(REMOVAL_SIGNALS[i], &act, &replaced_actions[i]) == 0;
    }
}

void give_signals_back() {
    for (int i = 0; i < REMOVAL_SIGNAL_COUNT; ++i) {
        if (replaced[i]) ::sigaction(REMOVAL_SIGNALS[i], &replaced_actions[i], nullptr);
        replaced[i] = false;
    }
}
}  // namespace

void plat_remove_on_signal(const char* name) {
    char* copy = name != nullptr ? ::strdup(name) : nullptr;
    if (copy != nullptr) take_signals();
    char* old = removal_name.exchange(copy);
    if (copy == nullptr) give_signals_back();
    std::free(old);
}

void plat_file_reset_state() { plat_remove_on_signal(nullptr); }
