// What the vertex-shader assembler's source files share: the tokeniser, the
// number readers, the opcode table and the loads into the 3D library.
#pragma once
#include <string>
#include <string_view>

#include "primlib/pvs/pvs_parser.h"

namespace pvs {

// Space, comma, tab and line feed.
extern const char* const TOKEN_DELIMITERS;

std::string lower(std::string s);

// The next token of a text from `pos` on; `pos` moves past it and the one
// delimiter that ended it.  Empty when none is left.
std::string_view next_token(std::string_view text, size_t& pos, const char* delimiters);
// A signed decimal number at the start of a text; digits beyond the i32
// range give a value outside it.
bool read_decimal(std::string_view text, i64& value);
// "0x" and at most `digits` hexadecimal digits at the start of a text.
bool read_hex(std::string_view text, size_t digits, i64& value);

// The opcode table with the names of set 1 or set 2.
void fill_opcodes(PvsOpcode (&table)[PVS_OPCODES], u8 set);

// The directives' and instructions' loads into the current 3D library.
void load_first_instruction(u16 address);
void load_last_instruction(u16 address);
void load_xform_valid_instruction(u16 address);
void load_constant(u32 address, const u32* words);
void load_instruction(u32 address, const u32* words);

}  // namespace pvs
