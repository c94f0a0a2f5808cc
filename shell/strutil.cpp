// Text compares, DOS file names on the host and bounded line reads.
#include "strutil.h"

#include <sys/stat.h>

#include <cstdio>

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

FILE* shell_open_file(const char* name, const char* mode) {
    FILE* f = std::fopen(shell_host_path(name).c_str(), mode);
    if (f == nullptr) return nullptr;
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int shell_remove_file(const char* name) { return std::remove(shell_host_path(name).c_str()); }

bool LineReader::next(char* buf, int size) {
    ended_ = false;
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
    return n > 0;
}
