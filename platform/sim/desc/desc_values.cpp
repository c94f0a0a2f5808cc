// The value forms of the machine description.
#include "platform/sim/desc/desc_values.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "inc/zel_product.h"

namespace sim {

std::string lower(std::string s) {
    // The cast keeps a char with its top bit set from reaching tolower as a negative int, which is
    // undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at runs of white space, so no word is empty and a blank string gives an empty list.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

u64 number(const std::string& s, const char* what, u64 max) {
    if (s.empty()) throw DescProblem{std::string("missing ") + what};
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so a stale error would reject a good
    // number.
    errno = 0;
    // Base 0 lets the prefix choose: "0x10" is 16, "16" is 16 and "010" is octal 8.
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    // strtoull accepts a minus sign and wraps the value, hence the test of the first character.
    if (errno || end != s.c_str() + s.size() || s[0] == '-' || v > max)  // a NUL byte ends no number
        throw DescProblem{std::string("bad ") + what + " '" + s + "'"};
    return v;
}

u32 size_value(const std::string& s, const char* what) {
    if (s.empty()) throw DescProblem{std::string("missing ") + what};
    u64 mult = 1;
    std::string body = s;
    char last = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    if (last == 'K' || last == 'M') {
        mult = last == 'K' ? 1024 : 1024 * 1024;
        body = s.substr(0, s.size() - 1);
    }
    const DescProblem bad{std::string("bad ") + what + " '" + s + "'"};
    u64 v = 0;
    try {
        // The product cannot overflow: 0xFFFFFFFF times 1M stays below 2^52. "32M" gives 32 *
        // 1048576 = 0x2000000. A lone "K" leaves an empty body, which number() refuses.
        v = number(body, what, 0xFFFFFFFFull) * mult;
    } catch (const DescProblem&) {
        throw bad;  // the value as written, suffix and all
    }
    if (v == 0 || v > 0x10000000ull) throw bad;
    return static_cast<u32>(v);
}

bool yes_no(const std::string& s) {
    std::string l = lower(s);
    if (l == "yes" || l == "on" || l == "1" || l == "true") return true;
    if (l == "no" || l == "off" || l == "0" || l == "false") return false;
    throw DescProblem{"expected yes or no, got '" + s + "'"};
}

u16 device_id(const std::string& s) {
    // Letters are raised to upper case, so "ba" and "BA" give the same id; "12" falls through to
    // number().
    if (s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
        std::isalpha(static_cast<unsigned char>(s[1])))
        return zel_product::id2(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))),
                                static_cast<char>(std::toupper(static_cast<unsigned char>(s[1]))));
    return static_cast<u16>(number(s, "device id", 0xFFFF));
}

int board_index(const std::string& s) {
    if (s == "board1") return 0;
    if (s == "board2") return 1;
    if (s == "board3") return 2;
    throw DescProblem{"expected board1, board2 or board3, got '" + s + "'"};
}

int FaultWords::board() {
    // Any word starting with "board" is taken as a board name, so "board7" throws here instead of
    // being left as an argument.
    if (more() && w_[i_].rfind("board", 0) == 0) return board_index(w_[i_++]);
    return 0;
}

u32 FaultWords::need(const char* what, u64 max) {
    if (!more()) throw problem(std::string("missing ") + what);
    return static_cast<u32>(number(w_[i_++], what, max));
}

namespace {
std::string plain_number(double v) {
    // Stream formatting drops trailing zeros, so a limit of 0.5 prints as "0.5".
    std::ostringstream o;
    o << v;
    return o.str();
}
}  // namespace

double FaultWords::real(const char* what, double min, double max) {
    if (!more()) throw problem(std::string("missing ") + what);
    const std::string& v = w_[i_++];
    char* end = nullptr;
    const double f = std::strtod(v.c_str(), &end);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (v.empty() || *end != '\0' || !(f >= min && f <= max))
        throw problem(std::string(what) + " must be a number from " + plain_number(min) + " to " +
                      plain_number(max) + ", got '" + v + "'");
    return f;
}

size_t FaultWords::choice(const char* what, const std::vector<std::string>& choices) {
    if (!more()) throw problem(std::string("missing ") + what);
    // Only the input is lowered, so the choices must be given in lower case.
    const std::string w = lower(w_[i_++]);
    for (size_t i = 0; i < choices.size(); ++i)
        if (w == choices[i]) return i;
    std::string all;
    // Three choices join as "a, b or c", two as "a or b".
    for (size_t i = 0; i < choices.size(); ++i) all += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    // i_ has already moved on, so i_ - 1 is the refused word, quoted as written.
    throw problem(std::string(what) + " must be " + all + ", got '" + w_[i_ - 1] + "'");
}

bool FaultWords::take(const char* word) {
    // A word that doesn't match stays unread for the next call.
    if (!more() || lower(w_[i_]) != word) return false;
    ++i_;
    return true;
}

void FaultWords::finish() const {
    if (more()) throw problem("unexpected '" + w_[i_] + "'");
}

}  // namespace sim
