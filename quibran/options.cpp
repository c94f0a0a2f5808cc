// quibran's option record: defaults and the option callback of the parser.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "debugger/dbw.h"
#include "quibran/quibran.h"
#include "shell/strutil.h"

namespace {
// The reference points into the parser's own record, so writes through it last. The pointer is
// used unchecked: c must already carry a ProgramOptions record.
ProgramOptions& options_of(SHELL_CL* c) { return *static_cast<ProgramOptions*>(get_program_options(c)); }

// Case-insensitive: does `text` begin with `name`, or is it `name`?
bool has_prefix(const char* text, const char* name) {
    // Only the length of name is compared, so "swap12" matches "swap" and the caller reads its
    // number from just past the name.
    return str_compare_nocase_n(text, name, static_cast<int>(std::strlen(name))) == 0;
}
bool is_whole(const char* text, const char* name) { return str_compare_nocase(text, name) == 0; }

// One number at the start of `text` in the given base.  False when no digit
// is there; a number beyond [lo, hi] is held at the nearer limit.
bool read_number(const char* text, int base, long long lo, long long hi, long long* out) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    // p only looks ahead, past a sign and a 0x prefix. strtoll alone would skip leading blanks and
    // would read a bare "0x" as 0; here both count as no number.
    if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(*p)) : std::isdigit(static_cast<unsigned char>(*p))))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise spoil a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, base);
    if (end == text) return false;
    if (errno == ERANGE) v = text[0] == '-' ? lo : hi;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    *out = v;
    return true;
}
}  // namespace

void set_program_option_defaults(SHELL_CL* c) {
    ProgramOptions& o = options_of(c);
    o.swap_given = 0;
    o.refresh_given = 0;
    o.nobkgd = 0;
    o.tdebug = 0;
    o.fsetcrtc = 0;
    o.fsetpal = 0;
    o.crtc_under_test = 1;
    o.border_crtc = 1;
    o.no_icons = 0;
    o.longmodelist = 0;
    o.swap_value = 0;
    o.refresh_value = 0;
    o.mem_test_size = 0x1000;
    o.mem_offset = 0;
    o.read_passes = 1;
    o.wincr = 2;
    o.offtmode = 0;
    o.rbd = 0;
    o.display_offset = 0;
}

// The first matching name wins. *handled is only ever set to 1; for an unknown or empty option it
// keeps the caller's value.
void parse_program_option_text(SHELL_CL* c, const char* option, i16* handled) {
    if (!option || !*option) return;
    ProgramOptions& o = options_of(c);
    const char* t = option + 1;  // past the '-' or '/'
    long long n;

    if (has_prefix(t, "swap")) {
        o.swap_given = 1;
        // Without a number the option still counts as given and the value stays as it was;
        // "-swap40000" stores 32767.
        if (read_number(t + 4, 10, SHRT_MIN, SHRT_MAX, &n)) o.swap_value = static_cast<i16>(n);
        *handled = 1;
    } else if (has_prefix(t, "refresh")) {
        o.refresh_given = 1;
        // The digits are hexadecimal: "-refresh60" stores 96.
        if (read_number(t + 7, 16, SHRT_MIN, SHRT_MAX, &n)) o.refresh_value = static_cast<i16>(n);
        *handled = 1;
    } else if (has_prefix(t, "wincr")) {
        if (read_number(t + 5, 10, 0, UINT_MAX, &n)) o.wincr = static_cast<u32>(n);
        *handled = 1;
    } else if (is_whole(t, "tdebug")) {
        o.tdebug = 1;
        *handled = 1;
    } else if (is_whole(t, "fsetcrtc")) {
        o.fsetcrtc = 1;
        *handled = 1;
    } else if (is_whole(t, "fsetpal")) {
        o.fsetpal = 1;
        *handled = 1;
    } else if (has_prefix(t, "nobkgd")) {
        o.nobkgd = 1;
        *handled = 1;
    } else if (has_prefix(t, "offtmode")) {
        // Taken only with one number from 0 to 3; otherwise the parser
        // rejects the option.
        if (read_number(t + 8, 10, LLONG_MIN, LLONG_MAX, &n) && n >= 0 && n < 4) {
            // The wide limits let 7 arrive as 7 and be refused; limits of 0 and 3 would have
            // turned it into 3.
            o.offtmode = static_cast<u32>(n);
            *handled = 1;
        }
    } else if (has_prefix(t, "rbd")) {
        if (read_number(t + 3, 10, INT_MIN, INT_MAX, &n)) {
            o.rbd = static_cast<i32>(n);
            *handled = 1;
        }
    } else if (is_whole(t, "reenabledbw")) {
        dbw_disable(0);
        *handled = 1;
    } else if (has_prefix(t, "mem")) {
        // Any option starting with "mem" ends here, so a longer name with that start must be
        // tested earlier. "-mem2000" gives 8192 in decimal.
        if (read_number(t + 3, 16, 0, UINT_MAX, &n)) o.mem_test_size = static_cast<u32>(n);
        *handled = 1;
    } else if (is_whole(t, "longmodelist")) {
        o.longmodelist = 1;
        dbw_disable(0);
        *handled = 1;
    }
}
