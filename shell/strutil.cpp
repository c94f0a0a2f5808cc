#include "strutil.h"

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
