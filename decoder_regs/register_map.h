// The decoder chip's register map as rows, with look-ups by name that the
// compiler does: a name that is not a register of the map, or not a field
// of that register, does not compile.
#pragma once
#include <string_view>

#include "decoder_regs/register_map_rows.h"
#include "qrl/regmap.h"

// The row of the register of that name.
consteval const DecoderRegisterRow& decoder_register_row(std::string_view name) {
    for (const DecoderRegisterRow& r : DECODER_REGISTER_ROWS)
        if (name == r.name) return r;
    throw "not a register of the decoder's map";
}

// The byte offset of the register of that name.
consteval u32 decoder_register_offset(std::string_view name) { return decoder_register_row(name).offset; }

// The field of that name of the register of that name, as the library's
// named fields are: the register's byte offset, the field's low bit and
// width.
consteval RegField decoder_field(std::string_view reg, std::string_view name) {
    const DecoderRegisterRow& r = decoder_register_row(reg);
    for (u16 i = r.first_field; i < r.first_field + r.field_count; ++i) {
        const DecoderFieldRow& f = DECODER_FIELD_ROWS[i];
        if (name == f.name) return RegField{r.offset, f.lsb, static_cast<u8>(f.msb - f.lsb + 1)};
    }
    throw "not a field of that register of the decoder's map";
}
