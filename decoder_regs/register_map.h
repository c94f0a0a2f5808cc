// The decoder chip's register map as rows, with look-ups by name that the
// compiler does: a name that is not a register of the map does not compile.
#pragma once
#include <string_view>

#include "decoder_regs/register_map_rows.h"

// The row of the register of that name.
consteval const DecoderRegisterRow& decoder_register_row(std::string_view name) {
    for (const DecoderRegisterRow& r : DECODER_REGISTER_ROWS)
        if (name == r.name) return r;
    throw "not a register of the decoder's map";
}

// The byte offset of the register of that name.
consteval u32 decoder_register_offset(std::string_view name) { return decoder_register_row(name).offset; }
