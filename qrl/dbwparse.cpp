// The register debugger's number, expression and mask readers and its text
// output.
#include "qrl/dbwparse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qrl/draw.h"
#include "qrl/monodisp.h"

namespace {
// The cast to unsigned char keeps characters above 127 from reaching tolower as negative values,
// for which its behaviour is undefined.
std::string lower(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }
}  // namespace

// The suffix decides the base, and since 't' is not a hex digit the two forms cannot be confused:
// "10" gives 16 and "10t" gives 10. On failure both *value and *ok stay 0.
void dbw_parse_number(const char* text, u32* value, i16* ok) {
    *value = 0;
    *ok = 0;
    if (text == nullptr || *text == '\0') return;
    const std::string s = lower(text);
    // Decimal: a 't' suffix on 2 to 11 characters, with at least one digit.
    if (s.back() == 't' && s.size() >= 2 && s.size() <= 11) {
        const std::string digits = s.substr(0, s.size() - 1);
        for (char c : digits) {
            if (std::isdigit(static_cast<unsigned char>(c))) {
                // Ten digits reach beyond 32 bits: converted in 64 bits, kept modulo 2^32.
                *value = static_cast<u32>(std::strtoll(digits.c_str(), nullptr, 10));
                *ok = 1;
                return;
            }
        }
    }
    // Eight hex digits fill 32 bits exactly, so the conversion below cannot overflow.
    if (s.size() > 8) return;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return;
    *value = static_cast<u32>(std::strtoul(s.c_str(), nullptr, 16));
    *ok = 1;
}

// The operands arrive by value, so dbw_eval can pass its accumulator both as a and as the result.
// Sums, differences and products wrap modulo 2^32.
void dbw_math_op(u32 a, u32 b, char op, u32* result, i16* ok) {
    *result = 0;
    *ok = 1;
    switch (op) {
        case '+': *result = a + b; return;
        case '-': *result = a - b; return;
        case '*': *result = a * b; return;
        case '/':
            if (b != 0) {
                *result = a / b;
                return;
            }
            break;
        default: break;
    }
    *ok = 0;
}

// Works strictly left to right on operands that are hexadecimal by default: "10+2*3" is 10h + 2 =
// 12h, then 12h * 3 = 36h.
void dbw_eval(const char* text, u32* value, i16* ok) {
    *value = 0;
    *ok = 0;
    if (text == nullptr || *text == '\0') return;
    const std::string s = lower(text);
    // A leading sign belongs to the number reader, not to an expression: "-5t" goes there whole
    // and comes back as FFFFFFFBh.
    if (s.size() < 3 || is_operator(s.front()) || is_operator(s.back())) return dbw_parse_number(text, value, ok);
    u32 acc = 0;
    char pending = 0;  // no operator before the first operand
    size_t start = 0;
    // The index runs one past the last character so that the end of the text closes the final
    // operand just as an operator would.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !is_operator(s[i])) continue;
        u32 operand = 0;
        i16 good = 0;
        dbw_parse_number(s.substr(start, i - start).c_str(), &operand, &good);
        if (good && pending) dbw_math_op(acc, operand, pending, &acc, &good);
        // An empty or unreadable operand, as in "1++2", or a zero divisor hands the whole text to
        // dbw_parse_number, whose verdict becomes the result.
        if (!good) return dbw_parse_number(text, value, ok);
        if (!pending) acc = operand;
        if (i < s.size()) pending = s[i];
        start = i + 1;
    }
    *value = acc;
    *ok = 1;
}

int dbw_unquote(char* destination, const char* text) {
    const size_t n = std::strlen(text);
    // The length test also turns away a lone quote, which would otherwise count as its own closing
    // quote.
    if (n <= 2 || text[0] != '"' || text[n - 1] != '"') return 1;
    std::memcpy(destination, text + 1, n - 2);
    destination[n - 2] = 0;
    return 0;
}

// The masks start neutral, so with no tokens a register would be written back with the value just
// read.
int dbw_parse_masks(u16 count, const char* first, const char* second, u32* and_mask, u32* or_mask) {
    *and_mask = 0xFFFFFFFFu;
    *or_mask = 0;
    auto read = [](const char* token, u32* v) {
        if (token == nullptr || std::strlen(token) < 2) return false;
        i16 good = 0;
        // The prefix character is skipped and the rest may be a full expression, so "&ff00+f"
        // gives the and-mask FF0Fh.
        dbw_eval(token + 1, v, &good);
        return good != 0;
    };
    auto is_or = [](char c) { return c == '|' || c == '#'; };
    if (count == 0) return 1;
    if (count == 1) {
        u32 v = 0;
        if (!read(first, &v)) return 0;
        if (first[0] == '&') *and_mask = v;
        else if (is_or(first[0])) *or_mask = v;
        else return 0;
        return 1;
    }
    if (count != 2) return 0;
    u32 a = 0, b = 0;
    if (!read(first, &a) || !read(second, &b)) return 0;
    // The two masks may come in either order, but two of the same kind are refused.
    if (first[0] == '&' && is_or(second[0])) {
        *and_mask = a;
        *or_mask = b;
        return 1;
    }
    if (is_or(first[0]) && second[0] == '&') {
        *or_mask = a;
        *and_mask = b;
        return 1;
    }
    *and_mask = 0xFFFFFFFFu;
    *or_mask = 0;
    return 0;
}

void dbw_print(i32 x, i32 y, u32 foreground, u32 background, int transparent, const char* text,
               const FONT_DESC* font, const QRL_CFG* cfg) {
    if (dbw_state.silent) return;
    if (dbw_state.mono) {
        // The text goes through "%s" so that a percent sign in it is printed and not taken as a
        // format.
        disp_printf("%s", text);
        return;
    }
    if (font == nullptr || cfg == nullptr) return;
    QRL_draw_text(x, y, foreground, background, transparent, text, font, cfg);
}
