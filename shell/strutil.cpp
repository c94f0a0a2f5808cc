// Text compares, DOS file names on the host and bounded line reads.
#include "shell/strutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
int lower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}
}  // namespace

int str_compare_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = lower(*a), cb = lower(*b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

int str_compare_nocase_n(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i, ++a, ++b) {
        int ca = lower(*a), cb = lower(*b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

std::string shell_host_path(const char* name) {
    std::string host = name ? name : "";
    for (char& ch : host)
        if (ch == '\\') ch = '/';
    return host;
}

std::string shell_host_read_path(const char* name) {
    namespace fs = std::filesystem;
    const std::string host = shell_host_path(name);
    std::error_code ec;
    if (host.empty() || fs::exists(fs::symlink_status(host, ec)) || host.back() == '/') return host;
    const fs::path given(host);
    const std::string wanted = given.filename().string();
    const fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
    std::string found;
    int matches = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (str_compare_nocase(candidate.c_str(), wanted.c_str()) != 0) continue;
        ++matches;
        found = (given.has_parent_path() ? given.parent_path() / candidate : fs::path(candidate)).string();
    }
    return matches == 1 ? found : host;
}

namespace {
// The open(2) flags of an fopen mode ("r", "rb", "w", "a+", "w+b", "wx", ...).
int open_flags(const char* mode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    const int exclusive = std::strchr(mode, 'x') != nullptr ? O_EXCL : 0;
    switch (mode[0]) {
        case 'r':
            return update ? O_RDWR : O_RDONLY;
        case 'w':
            return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | exclusive;
        case 'a':
            return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return -1;
    }
}

// What a named file may be.  A file that is only read may be a regular file
// or a character device (/dev/null); one that is only written may also be a
// FIFO that a reader holds open.  Nothing else: a directory, a socket, and a
// FIFO that would be read or written and read back.
bool may_open(const struct stat& st, int flags) {
    if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) return true;
    return S_ISFIFO(st.st_mode) && (flags & O_ACCMODE) == O_WRONLY;
}
}  // namespace

FILE* shell_open_file(const char* name, const char* mode) {
    const int flags = open_flags(mode);
    if (flags < 0) return nullptr;
    // Without waiting: the open of a FIFO blocks until its other end opens.
    // A FIFO opened to be read is refused below; one opened to be written
    // fails at once (ENXIO) when nothing reads it.
    const int fd = ::open(shell_host_path(name).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !may_open(st, flags)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string stream_mode = mode;  // the 'x' belongs to the open alone
    stream_mode.erase(std::remove(stream_mode.begin(), stream_mode.end(), 'x'), stream_mode.end());
    FILE* f = ::fdopen(fd, stream_mode.c_str());
    if (f == nullptr) ::close(fd);
    return f;
}

int shell_remove_file(const char* name) { return std::remove(shell_host_path(name).c_str()); }

bool LineReader::next(char* buf, int size) {
    ended_ = false;
    length_ = 0;
    if (spent_ || size < 2) return false;
    int n = 0;
    while (n < size - 1) {
        const int ch = std::getc(f_);
        if (ch == EOF) break;
        if (left_ == 0) {
            spent_ = true;
            return false;
        }
        --left_;
        buf[n++] = static_cast<char>(ch);
        if (ch == '\n') {
            ended_ = true;
            break;
        }
    }
    buf[n] = 0;
    length_ = n;
    return n > 0;
}
