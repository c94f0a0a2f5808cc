// The combiner expression language of the 3D library: the tokenizer and the
// parser that turn a text such as "BLEND(D,TF,Da)" or "T0+T1" into a blend
// unit's arguments, operation and scale; and where each blend unit keeps its
// four instruction words.
#pragma once
#include "inc/qrl_types.h"

namespace PrimLib3D {

// Token kinds.
constexpr int TOK_ERROR = 0;
constexpr int TOK_LPAREN = 1;
constexpr int TOK_RPAREN = 2;
constexpr int TOK_OPERATOR = 3;  // '#', '*', '+', '-': the character is the value
constexpr int TOK_SCALE = 4;     // "2", "4", "8": 1, 2, 3
constexpr int TOK_ARG = 5;       // an argument value; negative when complemented
constexpr int TOK_BLEND = 6;
constexpr int TOK_DOT = 7;
constexpr int TOK_DOT4 = 8;
constexpr int TOK_COMMA = 9;
constexpr int TOK_COND0 = 10;
constexpr int TOK_COND = 11;
constexpr int TOK_DOT2_ADD = 12;
constexpr int TOK_END = 13;  // appended by the parser, never read

// The value slot of a token that carries none.
constexpr i32 TOK_NO_VALUE = static_cast<i32>(0xCDCDCDCD);

// Reads one token at *cursor, moves the cursor past it, stores its value and
// returns its kind; TOK_ERROR after tracing what was wrong.
int next_tok(i32* value, const char** cursor);

// Fills the five results from a zero-terminated expression.  Every error of
// the language is traced and ends the program with an assertion.
void parse_blending(i32* arg_a, i32* arg_b, i32* arg_c, i32* op, i32* scale, const char* expression);

// Whether the kinds equal the form's, up to and including its TOK_END.
bool match_tokens(const int* kinds, const int* form);

}  // namespace PrimLib3D

// The four instruction words of a blend unit, as byte steps from its first.
enum class BlendWord : u32 { C0 = 0, C1 = 4, A0 = 8, A1 = 12 };

// The register of a unit's word: units 0-7 are the pixel-shader
// instructions, 8-15 the address-shader ones; another unit is the
// assertion "0".
u32 blend_unit_register(u32 blendunit, BlendWord word);
