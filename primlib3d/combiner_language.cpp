// The combiner expression language: the tokenizer and the parser that match
// an expression's tokens against the 23 forms of a blend-unit operation.
// What is wrong with an expression is traced through Primlib::print and then
// ends the program with the assertion of the form; a message without a
// failing assertion lets the form's results stand.
#include <cstring>

#include "primlib3d/combiner.h"
#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"

namespace PrimLib3D {

namespace {

constexpr int MAX_TOKENS = 15;
constexpr i32 UNSET_ARG = -1000;
constexpr i32 UNSET_OP = 1000;
constexpr i32 ONE = -1;  // the argument "1": the complement of zero
constexpr i32 ZERO = 1;  // the argument "0"

// Operation codes.
constexpr i32 OP_ADD = 0, OP_SUB = 1, OP_COND0 = 2, OP_BLEND = 3, OP_DOT = 4, OP_DOT4 = 5, OP_COND = 6, OP_DOT2_ADD = 7,
              OP_HASH = 9;

// The keywords, tried as prefixes in this order: "COND0" before "COND",
// "DOT4" and "DOT2_ADD" before "DOT".
struct Keyword {
    const char* text;
    int kind;
};
constexpr Keyword KEYWORDS[] = {{"BLEND", TOK_BLEND}, {"COND0", TOK_COND0},       {"COND", TOK_COND},
                                {"DOT4", TOK_DOT4},   {"DOT2_ADD", TOK_DOT2_ADD}, {"DOT", TOK_DOT}};

// An argument with an optional "a" (alpha) after it: value, or value + 1.
int with_alpha(i32* value, const char** cursor, i32 plain) {
    *value = plain;
    if (**cursor == 'a') {
        ++*cursor;
        ++*value;
    }
    return TOK_ARG;
}

// "T" or "R" and the qualifier that picks the texture: 0-5, "a", and after
// "T" only the factor forms "F", "Fa", "F1" and "F1a".
int texture_argument(i32* value, const char** cursor) {
    const char letter = **cursor;
    const char* q = *cursor + 1;
    if (*q == '\0') {
        Primlib::print("PrimLib3D::next_tok(): missing qualifier after '%c' (^%s)\n", letter, *cursor);
        return TOK_ERROR;
    }
    if (*q >= '0' && *q <= '5') {
        *cursor = q + 1;
        return with_alpha(value, cursor, 11 + 2 * (*q - '0'));
    }
    if (*q == 'a') {
        *cursor = q + 1;
        *value = 12;
        return TOK_ARG;
    }
    if (letter == 'T' && *q == 'F') {
        *cursor = q + 1;
        if (**cursor != '1') return with_alpha(value, cursor, 9);
        ++*cursor;
        return with_alpha(value, cursor, 27);
    }
    Primlib::print("PrimLib3D::next_tok(): expecting '0' to '5' or 'F' after '%c' argument. (^%s)\n", letter, q);
    return TOK_ERROR;
}

// "~" complements the argument that follows it; two cancel.
int complemented_argument(i32* value, const char** cursor) {
    ++*cursor;
    if (next_tok(value, cursor) != TOK_ARG) {
        Primlib::print("PrimLib3D::next_tok(): '~' only valid before an argument. (^%s)\n", *cursor - 1);
        return TOK_ERROR;
    }
    *value = -*value;
    return TOK_ARG;
}

// The tokens of one character and their values.
struct OneCharacter {
    char text;
    int kind;
    i32 value;
};
constexpr OneCharacter ONE_CHARACTER[] = {{'(', TOK_LPAREN, TOK_NO_VALUE},
                                          {')', TOK_RPAREN, TOK_NO_VALUE},
                                          {',', TOK_COMMA, TOK_NO_VALUE},
                                          {'#', TOK_OPERATOR, '#'},
                                          {'*', TOK_OPERATOR, '*'},
                                          {'+', TOK_OPERATOR, '+'},
                                          {'-', TOK_OPERATOR, '-'},
                                          {'2', TOK_SCALE, 1},
                                          {'4', TOK_SCALE, 2},
                                          {'8', TOK_SCALE, 3},
                                          {'0', TOK_ARG, ZERO},
                                          {'1', TOK_ARG, ONE},
                                          {'A', TOK_ARG, 6},
                                          {'F', TOK_ARG, 8}};

}  // namespace

int next_tok(i32* value, const char** cursor) {
    *value = TOK_NO_VALUE;
    while (**cursor == ' ' || **cursor == '\t') ++*cursor;
    for (const Keyword& k : KEYWORDS) {
        const size_t length = std::strlen(k.text);
        if (std::strncmp(*cursor, k.text, length) == 0) {
            *cursor += length;
            return k.kind;
        }
    }
    const char c = **cursor;
    for (const OneCharacter& t : ONE_CHARACTER)
        if (c == t.text) {
            ++*cursor;
            *value = t.value;
            return t.kind;
        }
    switch (c) {
        case 'D':
            ++*cursor;
            return with_alpha(value, cursor, 5);
        case 'S':
            ++*cursor;
            return with_alpha(value, cursor, 7);
        case 'T':
        case 'R':
            return texture_argument(value, cursor);
        case '~':
            return complemented_argument(value, cursor);
        default:
            break;
    }
    Primlib::print("PrimLib3D::next_tok(): Unexpected character '%c' in input. (^%s)\n", c, *cursor);
    return TOK_ERROR;
}

bool match_tokens(const int* kinds, const int* form) {
    for (int i = 0;; ++i) {
        if (kinds[i] != form[i]) return false;
        if (form[i] == TOK_END) return true;
    }
}

namespace {

// The expression's tokens, the end marker after the last.
struct Tokens {
    int kind[MAX_TOKENS + 1];
    i32 value[MAX_TOKENS + 1];
    int count;
};

struct Results {
    i32 a = UNSET_ARG, b = UNSET_ARG, c = UNSET_ARG, op = UNSET_OP, scale = UNSET_OP;
};

Tokens read_tokens(const char* expression) {
    Tokens t{};
    const char* cursor = expression;
    int& nTok = t.count;
    int* aTok = t.kind;
    while (*cursor != '\0' && nTok < MAX_TOKENS) {
        aTok[nTok] = next_tok(&t.value[nTok], &cursor);
        plb3d_expect(aTok[nTok] != TOK_ERROR, "aTok[nTok] != TOK_ERROR");
        ++nTok;
    }
    if (nTok == MAX_TOKENS) {
        Primlib::print("PrimLib3D::parse_blending(): Maximum number of tokens exceeded. (%s)\n", expression);
        plb3d_expect(nTok < MAX_TOKENS, "nTok < 15");
    }
    return t;
}

// One pair of parentheses round the whole expression goes with its values.
void drop_outer_parentheses(Tokens& t) {
    if (t.count < 2 || t.kind[0] != TOK_LPAREN || t.kind[t.count - 1] != TOK_RPAREN) return;
    for (int i = 0; i + 2 < t.count; ++i) {
        t.kind[i] = t.kind[i + 1];
        t.value[i] = t.value[i + 1];
    }
    t.count -= 2;
}

// What an operator between B and C (or A and B) makes of the operation.
i32 additive_op(i32 o) {
    switch (o) {
        case '+':
            return OP_ADD;
        case '-':
            return OP_SUB;
        case '#':
            return OP_HASH;
        default:
            plb3d_expect(false, "0");
            return OP_ADD;
    }
}

// A o B: a product, or a sum of A and B with the operator's code.
Results two_arguments(i32 a, i32 o, i32 b, i32 scale) {
    if (o == '*') return {a, b, ZERO, OP_ADD, scale};
    return {a, ONE, b, additive_op(o), scale};
}

constexpr int A = TOK_ARG, O = TOK_OPERATOR, S = TOK_SCALE, L = TOK_LPAREN, R = TOK_RPAREN, E = TOK_END;

// Forms 1 to 8: arguments, operators and a scale.
bool argument_forms(const Tokens& t, const char* expr, Results& r) {
    const i32* vTok = t.value;
    static constexpr int FORM_A[] = {A, E};
    static constexpr int FORM_A_S[] = {A, O, S, E};
    static constexpr int FORM_PA_S[] = {L, A, R, O, S, E};
    static constexpr int FORM_A_B[] = {A, O, A, E};
    static constexpr int FORM_A_B_S[] = {A, O, A, O, S, E};
    static constexpr int FORM_PA_B_S[] = {L, A, O, A, R, O, S, E};
    static constexpr int FORM_A_B_C[] = {A, O, A, O, A, E};
    static constexpr int FORM_PA_B_C_S[] = {L, A, O, A, O, A, R, O, S, E};

    if (match_tokens(t.kind, FORM_A)) {
        r = {vTok[0], ONE, ZERO, OP_ADD, 0};
    } else if (match_tokens(t.kind, FORM_A_S)) {
        if (vTok[1] != '*') Primlib::print("PrimLib3D::parse_blending(): form A%cS invalid. (%s)\n", vTok[1], expr);
        plb3d_expect(vTok[1] == '*', "vTok[1] == '*'");
        r = {vTok[0], ONE, ZERO, OP_ADD, vTok[2]};
    } else if (match_tokens(t.kind, FORM_PA_S)) {
        if (vTok[3] != '*') Primlib::print("PrimLib3D::parse_blending(): form (A)%cS invalid. (%s)\n", vTok[3], expr);
        plb3d_expect(vTok[3] == '*', "vTok[3] == '*'");
        r = {vTok[1], ONE, ZERO, OP_ADD, vTok[4]};
    } else if (match_tokens(t.kind, FORM_A_B)) {
        r = two_arguments(vTok[0], vTok[1], vTok[2], 0);
    } else if (match_tokens(t.kind, FORM_A_B_S)) {
        if (vTok[1] != '*' || vTok[3] != '*')
            Primlib::print("PrimLib3D::parse_blending(): form A%cB%cS invalid. (%s)\n", vTok[1], vTok[3], expr);
        plb3d_expect(vTok[1] == '*' || vTok[3] == '*', "(vTok[1] == '*') || (vTok[3] == '*')");
        r = {vTok[0], vTok[2], ZERO, OP_ADD, vTok[4]};
    } else if (match_tokens(t.kind, FORM_PA_B_S)) {
        if (vTok[5] != '*')
            Primlib::print("PrimLib3D::parse_blending(): form (A%cB)%cS invalid. (%s)\n", vTok[2], vTok[5], expr);
        plb3d_expect(vTok[5] == '*', "vTok[5] == '*'");
        r = two_arguments(vTok[1], vTok[2], vTok[3], vTok[6]);
    } else if (match_tokens(t.kind, FORM_A_B_C)) {
        if (vTok[1] != '*' || vTok[3] == '*')
            Primlib::print("PrimLib3D::parse_blending(): form A%cB%cC invalid. (%s)\n", vTok[1], vTok[3], expr);
        plb3d_expect(vTok[1] == '*', "vTok[1] == '*'");
        plb3d_expect(vTok[3] != '*', "vTok[3] != '*'");
        r = {vTok[0], vTok[2], vTok[4], additive_op(vTok[3]), 0};
    } else if (match_tokens(t.kind, FORM_PA_B_C_S)) {
        if (vTok[2] != '*' || vTok[4] == '*' || vTok[7] != '*')
            Primlib::print("PrimLib3D::parse_blending(): form (A%cB%cC)%cS invalid. (%s)\n", vTok[2], vTok[4], vTok[7],
                           expr);
        plb3d_expect(vTok[2] == '*', "vTok[2] == '*'");
        plb3d_expect(vTok[4] != '*', "vTok[4] != '*'");
        plb3d_expect(vTok[7] == '*', "vTok[7] == '*'");
        r = {vTok[1], vTok[3], vTok[5], additive_op(vTok[4]), vTok[8]};
    } else {
        return false;
    }
    return true;
}

// Forms 9 to 23: a keyword with its arguments in parentheses, alone, with a
// scale, or (three-argument keywords) in parentheses with a scale.
struct Function {
    int keyword;
    int arguments;  // 2 or 3; the third of two is zero
    i32 op;
    const char* shown;  // the message's name of the form; null: no message
    bool wrapped;       // has the form in parentheses with a scale
    const char* scaled_check;
    const char* wrapped_check;
};
constexpr Function FUNCTIONS[] = {
    {TOK_BLEND, 3, OP_BLEND, "BLEND(A, B, C)", true, "vTok[8] == '*'", "vTok[9] == '*'"},
    {TOK_COND, 3, OP_COND, nullptr, true, "vTok[8] == '*'", "vTok[9] == '*'"},
    {TOK_COND0, 3, OP_COND0, nullptr, true, "vTok[8] == '*'", "vTok[9] == '*'"},
    {TOK_DOT, 2, OP_DOT, "DOT(A, B)", false, "vTok[6] == '*'", nullptr},
    {TOK_DOT4, 2, OP_DOT4, "DOT(A, B)", false, "vTok[6] == '*'", nullptr},
    {TOK_DOT2_ADD, 3, OP_DOT2_ADD, "DOT(A, B)", false, "vTok[8] == '*'", nullptr},
};

enum class Shape { plain, scaled, wrapped };

// The form's kinds: [(] keyword ( A , B [, C] ) [)] [o S] end.
int function_form(const Function& f, Shape shape, int* form) {
    int n = 0;
    if (shape == Shape::wrapped) form[n++] = L;
    for (int k : {f.keyword, L, A, TOK_COMMA, A}) form[n++] = k;
    if (f.arguments == 3) {
        form[n++] = TOK_COMMA;
        form[n++] = A;
    }
    form[n++] = R;
    if (shape == Shape::wrapped) form[n++] = R;
    if (shape != Shape::plain) {
        form[n++] = O;
        form[n++] = S;
    }
    form[n] = E;
    return n;
}

bool function_forms(const Tokens& t, const char* expr, Results& r) {
    for (const Function& f : FUNCTIONS) {
        for (Shape shape : {Shape::plain, Shape::scaled, Shape::wrapped}) {
            if (shape == Shape::wrapped && !f.wrapped) continue;
            int form[16];
            const int n = function_form(f, shape, form);
            if (!match_tokens(t.kind, form)) continue;
            const int first = shape == Shape::wrapped ? 3 : 2;  // where A stands
            const i32 c = f.arguments == 3 ? t.value[first + 4] : ZERO;
            r = {t.value[first], t.value[first + 2], c, f.op, 0};
            if (shape == Shape::plain) return true;
            const i32 o = t.value[n - 2];
            if (o != '*' && f.shown != nullptr) {
                if (shape == Shape::wrapped)
                    Primlib::print("PrimLib3D::parse_blending(): form (%s)%cS invalid. (%s)\n", f.shown, o, expr);
                else
                    Primlib::print("PrimLib3D::parse_blending(): form %s%cS invalid. (%s)\n", f.shown, o, expr);
            }
            // The check reads the operator where it stands, also in the
            // wrapped form, whose text names the token before it.
            plb3d_expect(o == '*', shape == Shape::wrapped ? f.wrapped_check : f.scaled_check);
            r.scale = t.value[n - 1];
            return true;
        }
    }
    return false;
}

}  // namespace

void parse_blending(i32* arg_a, i32* arg_b, i32* arg_c, i32* op, i32* scale, const char* expression) {
    Tokens t = read_tokens(expression);
    drop_outer_parentheses(t);
    t.kind[t.count] = TOK_END;
    Results r;
    if (!argument_forms(t, expression, r) && !function_forms(t, expression, r)) {
        Primlib::print("PrimLib3D::parse_blending(): unrecognized form. (%s)\n", expression);
        plb3d_expect(false, "0");
    }
    *arg_a = r.a;
    *arg_b = r.b;
    *arg_c = r.c;
    *op = r.op;
    *scale = r.scale;
    plb3d_expect(*arg_a != UNSET_ARG, "arg_a != -1000");
    plb3d_expect(*arg_b != UNSET_ARG, "arg_b != -1000");
    plb3d_expect(*arg_c != UNSET_ARG, "arg_c != -1000");
    plb3d_expect(*op != UNSET_OP, "op != 1000");
    plb3d_expect(*scale != UNSET_OP, "scale != 1000");
}

}  // namespace PrimLib3D
