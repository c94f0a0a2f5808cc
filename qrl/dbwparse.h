// The register debugger's number, expression and mask readers, and its text
// output, which the library's register names, dumps and debugger commands
// share with the debugger.
#pragma once
#include "inc/qrl_types.h"

struct FONT_DESC;
struct QRL_CFG;

// One number: hexadecimal of 1-8 digits, or decimal with a 't' suffix
// (2-11 characters with the suffix).  *ok := 1 when the text was read.
void dbw_parse_number(const char* text, u32* value, i16* ok);
// A number, or numbers joined by + - * / taken left to right without
// precedence.  *ok := 1 when every operand and operation was good.
void dbw_eval(const char* text, u32* value, i16* ok);
// One step of an expression; a zero divisor or an unknown operator gives
// *ok = 0 and 0.
void dbw_math_op(u32 a, u32 b, char op, u32* result, i16* ok);
// A quoted string: 0 and the text without its quotes in destination (which
// holds at least the text's length), or 1 and destination untouched for any
// other text, the empty quoted string too.
int dbw_unquote(char* destination, const char* text);
// The read-modify-write masks: '&' gives the and-mask, '|' or '#' the
// or-mask; 0 to 2 tokens.  1 when the masks are good.
int dbw_parse_masks(u16 count, const char* first, const char* second, u32* and_mask, u32* or_mask);
// One piece of the debugger's text: on the monochrome screen when the
// debugger runs there, nothing while it is silent, else drawn with the font.
void dbw_print(i32 x, i32 y, u32 foreground, u32 background, int transparent, const char* text,
               const FONT_DESC* font, const QRL_CFG* cfg);
